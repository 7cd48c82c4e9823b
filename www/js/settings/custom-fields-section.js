// The settings section of custom find fields: the list of definitions with their name, type and
// values, the add row and the status line. Every change saves the whole settings record and
// tells the overview, which draws the field lines of its cards again.
import { message } from '../i18n/index.js';
import { PAGE_EVENTS } from '../page-events.js';
import { appState, errorText, refreshViews, storedText } from '../shell/index.js';
import { getFunds, getSettings, saveFunds, saveSettings } from '../store/index.js';
import { runBusy, setStatus } from '../ui/index.js';
import { addNameProblem, createCustomFieldOperations, saveNameProblem } from './custom-field-operations.js';

const element = (id) => document.getElementById(id);
const operations = createCustomFieldOperations({ getSettings, saveSettings, getFunds, saveFunds });

// The row actions running now, by field id, so that a row drawn again meanwhile keeps its
// button disabled and a second click does nothing.
const running = new Map();

function announce(action, id) {
  globalThis.dispatchEvent(new CustomEvent(PAGE_EVENTS.customFieldsChanged, { detail: { action, id } }));
}

function typeChoice(value) {
  const select = document.createElement('select');
  select.dataset.role = 'type';
  for (const [type, key] of [['text', 'customFields.typeText'], ['select', 'customFields.typeSelect']]) {
    const option = document.createElement('option');
    option.value = type;
    option.textContent = message(key);
    select.append(option);
  }
  select.value = value === 'select' ? 'select' : 'text';
  return select;
}

function rowButton(action, text, tooltip = null) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'editor__button';
  button.dataset.action = action;
  button.textContent = text;
  if (tooltip) {
    button.title = tooltip;
    button.setAttribute('aria-label', tooltip);
  }
  return button;
}

function fieldRow(field) {
  const row = document.createElement('li');
  row.className = 'settings__row';
  row.dataset.id = field.id;
  if (field.hidden) row.dataset.hidden = 'true';
  const name = document.createElement('input');
  name.className = 'settings__name';
  name.dataset.role = 'name';
  name.value = field.name;
  name.placeholder = message('customFields.namePlaceholder');
  name.setAttribute('aria-label', message('customFields.namePlaceholder'));
  const values = document.createElement('textarea');
  values.dataset.role = 'values';
  values.rows = 2;
  values.value = field.options.join(', ');
  values.placeholder = message('customFields.valuesPlaceholder');
  values.setAttribute('aria-label', message('customFields.valuesPlaceholder'));
  values.hidden = field.type !== 'select';
  const buttons = [
    rowButton('save', message('customFields.save')),
    rowButton('toggle', message(field.hidden ? 'customFields.show' : 'customFields.hide')),
    rowButton('delete', '🗑️', message('customFields.deleteTooltip')),
  ];
  for (const button of buttons) button.disabled = running.get(field.id) === button.dataset.action;
  row.append(name, typeChoice(field.type), values, ...buttons);
  return row;
}

export function renderCustomFields() {
  const list = element('custom-field-list');
  if (!list) return;
  const fields = operations.fields();
  list.replaceChildren(...fields.map(fieldRow));
  element('custom-field-empty').hidden = fields.length > 0;
}

// The list as the settings hold it now (after a refresh of the shared data).
export function showCustomFieldsOf(settings = appState.settings) {
  operations.useSettings(settings);
  renderCustomFields();
}

// Runs one operation on its button: busyText in the status line meanwhile, then the text of
// success once the change is shown, or failedText(error).
function runOperation(button, busyText, work, failedKey, name, options = {}) {
  const status = element('custom-field-status');
  return runBusy(button, status, busyText, async () => {
    let okText;
    try {
      okText = await work(status);
    } catch (error) {
      console.error('[CustomFields]', failedKey, errorText(error));
      setStatus(status, message(failedKey, { name, message: errorText(error) }), 'error');
      renderCustomFields();
      return;
    }
    renderCustomFields();
    const refreshError = await refreshViews();
    setStatus(status, storedText(okText, refreshError), refreshError ? 'error' : 'ok');
  }, options);
}

function afterSave(settings, action, id) {
  appState.settings = settings;
  announce(action, id);
}

function add() {
  const status = element('custom-field-status');
  const input = element('custom-field-add-name');
  const problem = addNameProblem(input.value, operations.fields());
  if (problem) {
    setStatus(status, message(problem), 'error');
    return undefined;
  }
  const name = input.value.trim();
  const type = element('custom-field-add-type').value;
  return runOperation(element('custom-field-add-button'), message('customFields.adding', { name }), async () => {
    const { field, settings } = await operations.add({ name, type });
    input.value = '';
    afterSave(settings, 'add', field.id);
    return message('customFields.added', { name });
  }, 'customFields.addFailed', name);
}

function tracked(id, action, run) {
  if (running.has(id)) return undefined;
  running.set(id, action);
  return Promise.resolve(run()).finally(() => {
    running.delete(id);
    renderCustomFields();
  });
}

function save(button, field, row) {
  const status = element('custom-field-status');
  const nameText = row.querySelector('[data-role="name"]').value;
  const problem = saveNameProblem(nameText, operations.fields(), field.id);
  if (problem) {
    setStatus(status, message(problem), 'error');
    return undefined;
  }
  const name = nameText.trim();
  const type = row.querySelector('[data-role="type"]').value;
  const valuesText = row.querySelector('[data-role="values"]').value;
  return tracked(field.id, 'save', () => runOperation(button, message('customFields.saving', { name }), async () => {
    const { settings } = await operations.save(field.id, { name, type, valuesText });
    afterSave(settings, 'save', field.id);
    return message('customFields.saved', { name });
  }, 'customFields.saveFailed', name));
}

function toggle(button, field) {
  const { name } = field;
  const busyText = message(field.hidden ? 'customFields.showing' : 'customFields.hiding', { name });
  return tracked(field.id, 'toggle', () => runOperation(button, busyText, async () => {
    const { hidden, settings } = await operations.toggleHidden(field.id);
    afterSave(settings, hidden ? 'hide' : 'show', field.id);
    return message(hidden ? 'customFields.hidden' : 'customFields.shown', { name });
  }, 'customFields.changeFailed', name));
}

function remove(button, field) {
  const { name } = field;
  return tracked(field.id, 'delete', () => runOperation(button, message('customFields.deleting', { name }), async (status) => {
    const { settings } = await operations.remove(field.id, {
      onProgress: (done, total) => setStatus(status, message('customFields.deletingProgress', { name, done, total })),
      onDefinition: () => setStatus(status, message('customFields.deletingDefinition', { name })),
    });
    afterSave(settings, 'delete', field.id);
    return message('customFields.deleted', { name });
  }, 'customFields.deleteFailed', name, { confirmText: message('customFields.deleteConfirm', { name }) }));
}

const ACTIONS = { save, toggle, delete: remove };

export function installCustomFields() {
  element('custom-field-add').addEventListener('submit', (event) => {
    event.preventDefault();
    add();
  });
  const list = element('custom-field-list');
  list.addEventListener('click', (event) => {
    const button = event.target instanceof Element ? event.target.closest('button[data-action]') : null;
    const row = button?.closest('[data-id]');
    const field = row && operations.fieldOf(row.dataset.id);
    if (!field || button.disabled || !ACTIONS[button.dataset.action]) return;
    ACTIONS[button.dataset.action](button, field, row);
  });
  // The values field belongs to choice lists only.
  list.addEventListener('change', (event) => {
    const select = event.target instanceof Element ? event.target.closest('select[data-role="type"]') : null;
    const values = select?.closest('[data-id]')?.querySelector('[data-role="values"]');
    if (values) values.hidden = select.value !== 'select';
  });
  showCustomFieldsOf();
}
