// Changing finds: the editor page, its pictures, and the manual creation form.
import { onFindAction } from '../shell/index.js';
import { closeEdit, installFindEditor, openEdit, relabelFindEditor } from './find-editor.js';
import { fillManualForm, installManualFind, relabelManualFind } from './manual-find.js';

export { closeEdit, fillManualForm, openEdit };
// What the settings' managers share with the editor: reporting a stored change whose refresh failed.

export function installEditing() {
  installFindEditor();
  installManualFind();
  onFindAction('edit', (find) => openEdit(find.id));
}

export function relabelEditing() {
  relabelFindEditor();
  relabelManualFind();
}
