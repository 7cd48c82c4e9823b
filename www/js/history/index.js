// The historical timeline: the finds on their years with a research question per year, the
// answers kept in the device folder's history document, and a print view of it all.
import { PAGE_EVENTS } from '../page-events.js';
import { currentView, onViewShown } from '../shell/index.js';
import { applyLabels } from '../ui/index.js';
import { HISTORY_VIEW, installTimelineOptions, rebuildTimeline, timelineOptions } from './history-view.js';
import { closePrintView, openPrintView } from './print-view.js';

// The history document for backups and transfers.
export { emptyHistory, validateHistory } from './history-document.js';
export { readHistory, restoreHistory } from './history-store.js';

export const views = { history: HISTORY_VIEW };

function rebuildIfShown() {
  if (currentView() === 'history') rebuildTimeline();
}

export function install() {
  applyLabels(document.getElementById('view-history'));
  installTimelineOptions(rebuildTimeline);
  document.getElementById('history-print-open').addEventListener('click', () => openPrintView(timelineOptions()));
  onViewShown('history', rebuildTimeline);
  globalThis.addEventListener(PAGE_EVENTS.dataChanged, rebuildIfShown);
}

// A language switch restarts the page: the print view goes, the timeline is drawn anew when shown.
export function relabel() {
  closePrintView();
  applyLabels(document.getElementById('view-history'));
  document.getElementById('history-timeline').replaceChildren();
}
