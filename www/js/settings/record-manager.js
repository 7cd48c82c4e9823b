// What the category and Owner lists share: rows of a name field with "Speichern" and "Löschen",
// each operation busy on its button and reported in the section's status line once the change is
// shown.
import { errorText, refreshViews, storedText } from '../shell/index.js';
import { message } from '../i18n/index.js';
import { runBusy, setStatus } from '../ui/index.js';

export class ValidationError extends Error {}

// Runs an operation on a button: a validation error or a refusal of the store becomes an error
// status; success waits until the store's announcement of the change is shown and then shows the
// text operation() returns. A failing update of the display still says that the change was stored.
export function runRecordOperation(button, statusLine, busyKey, operation, { confirmText = null } = {}) {
  return runBusy(button, statusLine, message(busyKey), async () => {
    let okText;
    try {
      okText = await operation();
    } catch (error) {
      setStatus(statusLine, errorText(error), 'error');
      return;
    }
    const refreshError = await refreshViews();
    setStatus(statusLine, storedText(okText, refreshError), refreshError ? 'error' : 'ok');
  }, { confirmText });
}

export function rowButton(key, action) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'editor__button';
  button.dataset.action = action;
  button.textContent = message(key);
  return button;
}

export function nameField(value, placeholderKey) {
  const input = document.createElement('input');
  input.className = 'settings__name';
  input.value = value ?? '';
  input.placeholder = message(placeholderKey);
  return input;
}

// Wires a manager: its add form, and the "Speichern" / "Löschen" buttons of its rows, each given
// the record of its row (looked up by records()) and the row itself.
export function installManager({ form, list, records, add, save, remove }) {
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    add();
  });
  list.addEventListener('click', (event) => {
    const button = event.target instanceof Element ? event.target.closest('button[data-action]') : null;
    const row = button?.closest('[data-id]');
    const record = row && records().find((entry) => entry.id === row.dataset.id);
    if (!record) return;
    if (button.dataset.action === 'save') save(button, record, row);
    else if (button.dataset.action === 'delete') remove(button, record);
  });
}
