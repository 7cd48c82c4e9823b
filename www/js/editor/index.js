// Changing finds: the editor page, its pictures, and the manual creation form.
import { onFindAction } from '../shell/index.js';
import { closeEdit, installFindEditor, openEdit, relabelFindEditor } from './find-editor.js';
import { EDIT_VIEW, IMPORT_VIEW } from './editor-views.js';
import { fillManualForm, installManualFind, relabelManualFind } from './manual-find.js';

export { closeEdit, fillManualForm, openEdit };

export const views = { import: IMPORT_VIEW, edit: EDIT_VIEW };
export function install() {
  installFindEditor();
  installManualFind();
  onFindAction('edit', (find) => openEdit(find.id));
}

export function relabel() {
  relabelFindEditor();
  relabelManualFind();
}

export function load() {
  fillManualForm();
}
