// Small page helpers every view shares: escaping, status lines, busy buttons, choice lists,
// labels and overlays.
export { restoreAllBusyButtons, runBusy } from './busy-button.js';
export { fillSelect } from './choices.js';
export { escapeHtml } from './escape.js';
export { applyLabels } from './labels.js';
export { closeButton, dialogElement, showOverlay } from './overlay.js';
export { setStatus } from './status-line.js';
