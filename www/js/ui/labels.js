// Texts of controls written by the page itself: elements marked data-label get the catalogue
// text as content, data-placeholder and data-tooltip as placeholder and tooltip.
import { message } from '../i18n/index.js';

export function applyLabels(root) {
  for (const element of root.querySelectorAll('[data-label]')) element.textContent = message(element.dataset.label);
  for (const element of root.querySelectorAll('[data-placeholder]')) element.placeholder = message(element.dataset.placeholder);
  for (const element of root.querySelectorAll('[data-tooltip]')) element.title = message(element.dataset.tooltip);
}
