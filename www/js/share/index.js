// The PDF export view: a find report for a landowner or the own statistics as an A4 PDF.
import { onStateRefreshed, onViewShown } from '../shell/index.js';
import { startShareExport } from './share-export.js';
import { fillOwners, installShareForm, relabelShareForm, updateShareSummary } from './share-form.js';
import { SHARE_VIEW } from './share-view-markup.js';

export { suggestedPdfName, PDF_FILE_TYPES, utcDate } from './share-file-names.js';

export const views = { share: SHARE_VIEW };

export function install() {
  installShareForm();
  document.getElementById('share-create').addEventListener('click', () => startShareExport());
  onViewShown('share', () => {
    fillOwners();
    updateShareSummary();
  });
  onStateRefreshed((state) => {
    fillOwners(state.owners);
    updateShareSummary();
  });
}

export function relabel() {
  relabelShareForm();
}
