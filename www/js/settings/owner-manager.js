// The Owner manager ("Pächter / Besitzer"): add, rename, delete (their finds lose the Owner).
import { message } from '../i18n/index.js';
import { appState } from '../shell/index.js';
import { deleteOwner, saveOwner } from '../store/index.js';
import { makeUUID, nowIso, sortedOwners } from '../records/index.js';
import { installManager, nameField, rowButton, runRecordOperation, ValidationError } from './record-manager.js';
import { nameTaken } from './settings-rules.js';

const element = (id) => document.getElementById(id);

export function renderOwnerManager(owners = appState.owners) {
  const list = element('owner-list');
  if (!owners.length) {
    const empty = document.createElement('li');
    empty.className = 'settings__empty';
    empty.textContent = message('settings.noOwners');
    list.replaceChildren(empty);
    return;
  }
  list.replaceChildren(...sortedOwners(owners).map((owner) => {
    const row = document.createElement('li');
    row.className = 'settings__row';
    row.dataset.id = owner.id;
    row.append(nameField(owner.name, 'settings.ownerName'), rowButton('settings.saveRow', 'save'), rowButton('settings.deleteRow', 'delete'));
    return row;
  }));
}

function add() {
  const status = element('owner-status');
  return runRecordOperation(element('owner-add-button'), status, 'busy.addOwner', async () => {
    const name = element('owner-add-name').value.trim();
    if (!name) throw new ValidationError(message('settings.ownerNameMissing'));
    if (nameTaken(name, appState.owners)) throw new ValidationError(message('settings.ownerExists'));
    const now = nowIso();
    await saveOwner({ id: makeUUID(), name, createdAt: now, updatedAt: now });
    element('owner-add-name').value = '';
    return message('settings.ownerAdded', { name });
  });
}

export function installOwnerManager() {
  const status = element('owner-status');
  installManager({
    form: element('owner-add'),
    list: element('owner-list'),
    records: () => appState.owners,
    add,
    save: (button, owner, row) => runRecordOperation(button, status, 'busy.saveOwner', async () => {
      const name = row.querySelector('input').value.trim();
      if (!name) throw new ValidationError(message('settings.ownerNameEmpty'));
      await saveOwner({ ...owner, name, updatedAt: nowIso() });
      return message('settings.ownerSaved', { name });
    }),
    remove: (button, owner) => runRecordOperation(button, status, 'busy.deleteOwner', async () => {
      await deleteOwner(owner.id);
      return message('settings.ownerDeleted', { name: owner.name });
    }, { confirmText: message('settings.ownerConfirmDelete', { name: owner.name }) }),
  });
}
