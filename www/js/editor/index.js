// Changing finds: the editor page, its pictures, the manual creation form and the camera import card
// the desktop keeps disabled.
import { onFindAction } from '../shell/index.js';
import { closeEdit, installFindEditor, openEdit, relabelFindEditor } from './find-editor.js';
import { EDIT_VIEW, IMPORT_VIEW } from './editor-views.js';
import { fillCameraImportCard, installCameraImportCard, relabelCameraImportCard } from './camera-import-card.js';
import { fillManualForm, installManualFind, relabelManualFind } from './manual-find.js';

export { closeEdit, fillManualForm, openEdit };

export const views = { import: IMPORT_VIEW, edit: EDIT_VIEW };
export function install() {
  installFindEditor();
  installManualFind();
  installCameraImportCard();
  onFindAction('edit', (find) => openEdit(find.id));
}

export function relabel() {
  relabelFindEditor();
  relabelManualFind();
  relabelCameraImportCard();
}

export function load() {
  fillManualForm();
  fillCameraImportCard();
}
