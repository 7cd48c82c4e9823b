// The category manager: fixed categories shown as they are; own ones renamed, given a symbol or
// deleted (their finds move to "Unkategorisiert").
import { message } from '../i18n/index.js';
import { appState } from '../shell/index.js';
import { deleteCategory, saveCategory } from '../store/index.js';
import { categoryLabel, isFixedCategory, makeUUID } from '../records/index.js';
import { installManager, nameField, rowButton, runRecordOperation, ValidationError } from './record-manager.js';
import { compatibleCategorySymbol, nameTaken } from './settings-rules.js';

const element = (id) => document.getElementById(id);
const collator = new Intl.Collator('de', { numeric: true, sensitivity: 'base' });
let rowCount = 0;

function checkedSymbol(text) {
  const symbol = compatibleCategorySymbol(text);
  if (!symbol.valid) throw new ValidationError(message('settings.symbolInvalid'));
  return symbol.value;
}

// Names as stored and as shown (a fixed category shows the name of the current language).
const knownNames = () => appState.categories.flatMap((category) => [
  { id: category.id, name: category.name }, { id: category.id, name: categoryLabel(category.id, category.name) },
]);

function symbolField(value) {
  const wrap = document.createElement('span');
  wrap.className = 'symbol-field';
  const input = document.createElement('input');
  input.id = `category-symbol-${(rowCount += 1)}`;
  input.maxLength = 2;
  input.value = value ?? '';
  input.placeholder = message('settings.symbol');
  input.dataset.role = 'symbol';
  const pick = document.createElement('button');
  pick.type = 'button';
  pick.className = 'symbol-field__pick';
  pick.dataset.symbolFor = input.id;
  pick.title = message('symbols.choose');
  pick.setAttribute('aria-label', message('symbols.choose'));
  pick.textContent = '▦';
  wrap.append(input, pick);
  return wrap;
}

function categoryRow(category) {
  const row = document.createElement('li');
  row.className = 'settings__row';
  row.dataset.id = category.id;
  if (isFixedCategory(category.id)) {
    const label = document.createElement('span');
    label.textContent = `${category.symbol ?? ''} ${categoryLabel(category.id, category.name)}`.trim();
    const badge = document.createElement('span');
    badge.className = 'settings__badge';
    badge.textContent = message('settings.fixedBadge');
    row.append(label, badge);
    return row;
  }
  const name = nameField(category.name, 'settings.newCategory');
  name.dataset.role = 'name';
  row.append(name, symbolField(category.symbol), rowButton('settings.saveRow', 'save'), rowButton('settings.deleteRow', 'delete'));
  return row;
}

export function renderCategoryManager(categories = appState.categories) {
  const fixedFirst = [...categories].sort((a, b) => (isFixedCategory(b.id) - isFixedCategory(a.id))
    || collator.compare(categoryLabel(a.id, a.name), categoryLabel(b.id, b.name)));
  element('category-list').replaceChildren(...fixedFirst.map(categoryRow));
}

function add() {
  const status = element('category-status');
  return runRecordOperation(element('category-add-button'), status, 'busy.addCategory', async () => {
    const name = element('category-add-name').value.trim();
    if (!name) throw new ValidationError(message('settings.categoryNameMissing'));
    const symbol = checkedSymbol(element('category-add-symbol').value);
    if (nameTaken(name, knownNames())) throw new ValidationError(message('settings.categoryExists'));
    await saveCategory({ id: makeUUID(), name, symbol, parentId: null, fixed: false });
    element('category-add-name').value = '';
    element('category-add-symbol').value = '';
    return message('settings.categoryAdded', { name });
  });
}

export function installCategoryManager() {
  const status = element('category-status');
  installManager({
    form: element('category-add'),
    list: element('category-list'),
    records: () => appState.categories,
    add,
    save: (button, category, row) => runRecordOperation(button, status, 'busy.saveCategory', async () => {
      const name = row.querySelector('[data-role="name"]').value.trim();
      if (!name) throw new ValidationError(message('settings.categoryNameEmpty'));
      const symbol = checkedSymbol(row.querySelector('[data-role="symbol"]').value);
      await saveCategory({ ...category, name, symbol });
      return message('settings.categorySaved', { name });
    }),
    remove: (button, category) => runRecordOperation(button, status, 'busy.deleteCategory', async () => {
      await deleteCategory(category.id);
      return message('settings.categoryDeleted', { name: category.name });
    }, { confirmText: message('settings.categoryConfirmDelete', { name: category.name }) }),
  });
}
