// The list of the overview: the filtered and sorted finds, twenty cards a page, the page bars,
// the favourite toggle and the card actions.
import { message } from '../i18n/message.js';
import { appState, renderAll } from '../shell/app-state.js';
import { getFund, saveFund } from '../store/index.js';
import { isSharedContent, nowIso, ownerDisplayName } from '../store/records.js';
import { escapeHtml } from '../ui/escape.js';
import { setStatus } from '../ui/status-line.js';
import { loadCardPictures, releasePictureAddresses } from './card-pictures.js';
import { favoriteButtonState, findCardHtml } from './find-card.js';
import { categoryLabeller, filterAndSortFunds, prepareSearchTexts } from './fund-filter.js';
import { countLine, emptyLine, PAGE_SIZE, pageLabel, pageSlice } from './list-page.js';
import { overviewCriteria } from './overview-controls.js';

let page = 1;
let generation = 0;
// Card actions that other features offer (edit, map): name → handler(find).
const actions = new Map();

export function onFindAction(name, handler) {
  actions.set(name, handler);
}

function filterContext(controls) {
  return { labelOf: categoryLabeller(appState.categories), controls };
}

// The own finds (read-only shared finds join them with the sharing feature), filtered and
// sorted by the overview's controls. The map shows the same list.
export function filteredFunds() {
  const { criteria, controls } = overviewCriteria();
  return filterAndSortFunds(appState.funds, criteria, filterContext(controls));
}

function pageBar(slice) {
  return `<button type="button" data-page="${slice.page - 1}" aria-label="${escapeHtml(message('pagination.previous'))}"${slice.page <= 1 ? ' disabled' : ''}>←</button>`
    + `<span class="overview-pages__label">${escapeHtml(pageLabel(slice))}</span>`
    + `<button type="button" data-page="${slice.page + 1}" aria-label="${escapeHtml(message('pagination.next'))}"${slice.page >= slice.pages ? ' disabled' : ''}>→</button>`;
}

function showPageBars(slice, count) {
  for (const id of ['overview-pages-top', 'overview-pages-bottom']) {
    const bar = document.getElementById(id);
    bar.hidden = count <= PAGE_SIZE;
    bar.innerHTML = bar.hidden ? '' : pageBar(slice);
  }
}

// Draws the current page. A newer call supersedes this one: its pictures stop loading and
// nothing of it is added afterwards.
export function renderFunds() {
  generation += 1;
  const mine = generation;
  releasePictureAddresses();
  const list = filteredFunds();
  const slice = pageSlice(list.length, page);
  page = slice.page;
  const failure = appState.storeFailure;
  document.getElementById('overview-count').textContent = failure ? '' : countLine(list.length, slice);
  // A store that could not be opened is no empty logbook: the list's place says what failed.
  const empty = document.getElementById('overview-empty');
  const emptyText = failure ?? emptyLine(list.length, appState.funds.length);
  empty.hidden = emptyText === null;
  empty.removeAttribute('data-i18n');
  setStatus(empty, emptyText ?? '', failure ? 'error' : 'neutral');
  showPageBars(slice, list.length);

  const shown = list.slice(slice.start, slice.end);
  const owners = new Map(appState.owners.map((owner) => [owner.id, owner]));
  const context = {
    labelOf: categoryLabeller(appState.categories),
    ownerName: (id) => ownerDisplayName(owners.get(id) ?? {}),
    actions: { edit: actions.has('edit'), map: actions.has('map') },
  };
  const container = document.getElementById('find-list');
  container.innerHTML = shown.map((find) => findCardHtml(find, context)).join('');
  const cards = [...container.children].map((card, index) => ({ card, find: shown[index] }));
  loadCardPictures(cards, () => mine === generation).catch((error) => console.warn('[Übersicht] Bilder:', error));
  return { count: list.length, page: slice.page, pages: slice.pages };
}

// After new data: the search texts are made ready while the page is idle.
let prepared = null;
export function prepareSearch() {
  if (prepared === appState.funds) return;
  prepared = appState.funds;
  prepareSearchTexts(appState.funds, categoryLabeller(appState.categories));
}

export function resetFundPageAndRender() {
  page = 1;
  return renderAll();
}

function replaceInState(find) {
  const index = appState.funds.findIndex((entry) => entry.id === find.id);
  if (index >= 0) appState.funds[index] = find;
  else appState.funds.push(find);
}

async function toggleFavorite(button, id) {
  if (button.disabled || isSharedContent(id)) return;
  button.disabled = true;
  try {
    const stored = await getFund(id);
    if (!stored) throw new Error(message('find.notFound'));
    const saved = await saveFund({ ...stored, favorite: stored.favorite !== true, updatedAt: nowIso() });
    replaceInState(saved);
    const state = favoriteButtonState(saved.favorite === true);
    button.textContent = state.symbol;
    button.title = state.label;
    button.setAttribute('aria-label', state.label);
    button.setAttribute('aria-pressed', String(saved.favorite === true));
    if (overviewCriteria().criteria.sort === 'favorite') renderFunds();
  } catch (error) {
    globalThis.alert(message('find.favoriteFailed', { error: error?.message ?? String(error) }));
  } finally {
    button.disabled = false;
  }
}

export function installFindList() {
  document.getElementById('find-list').addEventListener('click', (event) => {
    const button = event.target instanceof Element ? event.target.closest('button[data-action]') : null;
    const card = button?.closest('[data-fund-id]');
    if (!card) return;
    const id = card.dataset.fundId;
    if (button.dataset.action === 'favorite') {
      toggleFavorite(button, id);
      return;
    }
    const handler = actions.get(button.dataset.action);
    const find = appState.funds.find((entry) => entry.id === id);
    if (handler && find) handler(find);
  });
  for (const id of ['overview-pages-top', 'overview-pages-bottom']) {
    document.getElementById(id).addEventListener('click', (event) => {
      const button = event.target instanceof Element ? event.target.closest('button[data-page]') : null;
      if (!button || button.disabled) return;
      page = Number(button.dataset.page);
      renderFunds();
      document.getElementById('view-overview').scrollIntoView({ behavior: 'smooth', block: 'start' });
    });
  }
}
