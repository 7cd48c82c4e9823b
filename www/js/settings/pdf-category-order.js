// The PDF category order of the settings: every category but "Unkategorisiert" with ↑ and ↓,
// saved a moment after the last move; the order of older installations is taken over when the
// view opens.
import { message } from '../i18n/index.js';
import { appState, errorText } from '../shell/index.js';
import { getSettings, saveSettings } from '../store/index.js';
import { categoryLabel } from '../records/index.js';
import { setStatus } from '../ui/index.js';
import {
  createOrderSaver, movesOf, moveInOrder, orderPdfCategories, storedPdfCategoryOrder, withCopiedOlderOrder,
} from './pdf-order-rules.js';

const element = (id) => document.getElementById(id);
const STEPS = { up: -1, down: 1 };
const STATUS_STATES = { saved: 'ok', failed: 'error' };

// The ids in the order the list shows.
let shown = [];
// The copy of the older order while it runs; a save of moves waits for it.
let copying = Promise.resolve();

async function saveOrder(ids) {
  await copying;
  const current = await getSettings();
  appState.settings = await saveSettings({ ...current, pdfCategoryOrder: ids });
}

function report(state, error) {
  const text = state === 'failed' ? message('pdfOrder.failed', { reason: errorText(error) }) : message(`pdfOrder.${state}`);
  setStatus(element('pdf-order-status'), text, STATUS_STATES[state] ?? 'neutral');
}

const saver = createOrderSaver({ save: saveOrder, report });

function moveButton(action, enabled) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'editor__button';
  button.dataset.action = action;
  button.textContent = action === 'up' ? '↑' : '↓';
  button.title = message(`pdfOrder.${action}`);
  button.setAttribute('aria-label', message(`pdfOrder.${action}`));
  button.disabled = !enabled;
  return button;
}

function orderRow(category, index, count) {
  const row = document.createElement('li');
  row.className = 'settings__row';
  row.dataset.id = category.id;
  const label = document.createElement('span');
  label.className = 'settings__name';
  label.textContent = `${category.symbol ?? ''} ${categoryLabel(category.id, category.name)}`.trim();
  const moves = movesOf(index, count);
  row.append(label, moveButton('up', moves.up), moveButton('down', moves.down));
  return row;
}

// Keeps the keyboard on the button of the same row when the list is drawn again (after a move the
// row has moved; at an end the other button takes the focus).
function focusAfterDraw(list, focus) {
  if (!focus) return;
  const row = [...list.children].find((entry) => entry.dataset.id === focus.id);
  const buttons = row ? [...row.querySelectorAll('button')] : [];
  const target = buttons.find((button) => button.dataset.action === focus.action && !button.disabled) ?? buttons.find((button) => !button.disabled);
  target?.focus();
}

// Draws the list from the categories and the saved order, or from the moves not saved yet.
export function renderPdfCategoryOrder(categories = appState.categories, settings = appState.settings) {
  const list = element('pdf-order-list');
  if (!list) return;
  const active = list.contains(document.activeElement) ? document.activeElement : null;
  const focus = active?.dataset.action ? { id: active.closest('[data-id]')?.dataset.id, action: active.dataset.action } : null;
  const rows = orderPdfCategories(categories, saver.pending() ?? storedPdfCategoryOrder(settings));
  shown = rows.map((category) => String(category.id));
  list.replaceChildren(...rows.map((category, index) => orderRow(category, index, rows.length)));
  focusAfterDraw(list, focus);
}

function move(id, action) {
  const next = moveInOrder(shown, shown.indexOf(id), STEPS[action]);
  if (next === shown) return;
  saver.changed(next);
  renderPdfCategoryOrder();
}

// Older installations keep the order as ownerPdfCategoryOrder: it is written as pdfCategoryOrder
// once the settings are opened, unless moves are about to be saved anyway.
export function copyOlderPdfOrder() {
  if (saver.busy() || saver.pending()) return copying;
  copying = (async () => {
    const copied = withCopiedOlderOrder(await getSettings());
    if (!copied) return;
    appState.settings = await saveSettings(copied);
    renderPdfCategoryOrder();
  })().catch((error) => {
    console.error('[Einstellungen] PDF-Kategorie-Reihenfolge nicht übernommen:', errorText(error));
  });
  return copying;
}

export function installPdfCategoryOrder() {
  element('pdf-order-list').addEventListener('click', (event) => {
    const button = event.target instanceof Element ? event.target.closest('button[data-action]') : null;
    const id = button?.closest('[data-id]')?.dataset.id;
    if (id && STEPS[button.dataset.action] && !button.disabled) move(id, button.dataset.action);
  });
  renderPdfCategoryOrder();
}
