// The list of the overview: the filtered and sorted finds, twenty cards a page, the page bars,
// the favourite toggle and the card actions.
import { message } from '../i18n/index.js';
import { appState, findAction, findsRevision, fundById, fundPosition, hasFindAction, provideSharedFilter, renderAll } from '../shell/index.js';
import { getFund, saveFund } from '../store/index.js';
import {
  categoryLabeller, filterAndSortFunds, fundMatcher, isSharedContent, nowIso, ownerDisplayName, prepareSearchTexts,
} from '../records/index.js';
import { escapeHtml, setStatus } from '../ui/index.js';
import { loadCardPictures, releasePictureAddresses } from './card-pictures.js';
import { cardsDrawn } from './custom-field-lines.js';
import { findCardHtml } from './find-card.js';
import { countLine, emptyLine, PAGE_SIZE, pageLabel, pageSlice } from './list-page.js';
import { updateSortedList } from './list-update.js';
import { overviewCriteria } from './overview-controls.js';

let page = 1;
let generation = 0;
// The ids of the cards on the page, in order.
let shownIds = [];
// The last filtered list, with what it was made from: the find list (and its revision), the
// categories (their labels are searched) and the filter.
let cache = null;
function filterContext(controls) {
  return { labelOf: categoryLabeller(appState.categories), controls };
}

function currentFilter() {
  const { criteria, controls } = overviewCriteria();
  return { criteria, controls, signature: JSON.stringify([criteria, controls]) };
}

function cacheFits(filter, revision = findsRevision()) {
  return !!cache && cache.funds === appState.funds && cache.categories === appState.categories
    && cache.signature === filter.signature && cache.revision === revision;
}

// The own finds (read-only shared finds join them with the sharing feature), filtered and
// sorted by the overview's controls. The map shows the same list. Filtered and sorted again
// only when the finds were replaced as a whole, the categories or the filter changed.
export function filteredFunds() {
  return currentList().slice();
}

// The cached list itself, for this module only: callers outside get a copy.
function currentList() {
  const filter = currentFilter();
  if (!cacheFits(filter)) {
    cache = {
      funds: appState.funds, categories: appState.categories, signature: filter.signature, revision: findsRevision(),
      list: filterAndSortFunds(appState.funds, filter.criteria, filterContext(filter.controls)),
    };
  }
  return cache.list;
}

// Whether a find passes the overview's current filter.
export function matchesCurrentFilter(find) {
  const { criteria, controls } = currentFilter();
  return fundMatcher(criteria, filterContext(controls))(find);
}

// Brings the filtered list up to date with a few changed finds: they leave it, and those that
// still match go in at their place in the order.
function updateFilteredList(ids, fromRevision) {
  const filter = currentFilter();
  if (!cacheFits(filter, fromRevision)) {
    cache = null;
    return;
  }
  cache.list = updateSortedList(cache.list, ids, {
    findOf: fundById,
    matches: fundMatcher(filter.criteria, filterContext(filter.controls)),
    sort: filter.criteria.sort,
    positionOf: (find) => fundPosition(find.id),
  });
  cache.revision = findsRevision();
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

// The count line, the empty line and the page bars.
function showLines(list, slice) {
  const failure = appState.storeFailure;
  document.getElementById('overview-count').textContent = failure ? '' : countLine(list.length, slice);
  // A store that could not be opened is no empty logbook: the list's place says what failed.
  const empty = document.getElementById('overview-empty');
  const emptyText = failure ?? emptyLine(list.length, appState.funds.length);
  empty.hidden = emptyText === null;
  empty.removeAttribute('data-i18n');
  setStatus(empty, emptyText ?? '', failure ? 'error' : 'neutral');
  showPageBars(slice, list.length);
}

// Draws the current page. A newer call supersedes this one: its pictures stop loading and
// nothing of it is added afterwards.
export function renderFunds() {
  generation += 1;
  const mine = generation;
  releasePictureAddresses();
  const list = currentList();
  const slice = pageSlice(list.length, page);
  page = slice.page;
  showLines(list, slice);

  const shown = list.slice(slice.start, slice.end);
  shownIds = shown.map((find) => String(find.id));
  const container = document.getElementById('find-list');
  const context = cardContext();
  container.innerHTML = shown.map((find) => findCardHtml(find, context)).join('');
  const cards = [...container.children].map((card, index) => ({ card, find: shown[index] }));
  loadCardPictures(cards, () => mine === generation).catch((error) => console.warn('[Übersicht] Bilder:', error));
  cardsDrawn();
  return { count: list.length, page: slice.page, pages: slice.pages };
}

function cardContext() {
  const owners = new Map(appState.owners.map((owner) => [owner.id, owner]));
  return {
    labelOf: categoryLabeller(appState.categories),
    ownerName: (id) => ownerDisplayName(owners.get(id) ?? {}),
    actions: { edit: hasFindAction('edit'), map: hasFindAction('map') },
  };
}

// Draws one card anew in place, with its pictures.
function replaceCard(find) {
  const container = document.getElementById('find-list');
  const old = [...container.children].find((card) => card.dataset.fundId === String(find.id));
  if (!old) return;
  const template = document.createElement('template');
  template.innerHTML = findCardHtml(find, cardContext());
  const card = template.content.firstElementChild;
  old.replaceWith(card);
  const mine = generation;
  loadCardPictures([{ card, find }], () => mine === generation).catch((error) => console.warn('[Übersicht] Bilder:', error));
  cardsDrawn();
}

// After some finds changed: when the page still lists the same finds in the same order, only
// their cards are drawn anew (and the count line); otherwise the page is drawn again.
export function showChangedFinds(ids, fromRevision) {
  updateFilteredList(ids, fromRevision);
  const list = currentList();
  const slice = pageSlice(list.length, page);
  const shown = list.slice(slice.start, slice.end);
  const same = shown.length === shownIds.length && shown.every((find, at) => String(find.id) === shownIds[at]);
  if (!same) {
    renderFunds();
    return;
  }
  showLines(list, slice);
  const changed = new Set(ids.map(String));
  for (const find of shown) if (changed.has(String(find.id))) replaceCard(find);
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

async function toggleFavorite(button, id) {
  if (button.disabled || isSharedContent(id)) return;
  button.disabled = true;
  try {
    const stored = await getFund(id);
    if (!stored) throw new Error(message('find.notFound'));
    // The store's announcement draws the card anew (and the page when the order changed).
    await saveFund({ ...stored, favorite: stored.favorite !== true, updatedAt: nowIso() });
  } catch (error) {
    globalThis.alert(message('find.favoriteFailed', { error: error?.message ?? String(error) }));
  } finally {
    button.disabled = false;
  }
}

export function installFindList() {
  provideSharedFilter({ filteredFunds, matches: matchesCurrentFilter });
  document.getElementById('find-list').addEventListener('click', (event) => {
    const button = event.target instanceof Element ? event.target.closest('button[data-action]') : null;
    const card = button?.closest('[data-fund-id]');
    if (!card) return;
    const id = card.dataset.fundId;
    if (button.dataset.action === 'favorite') {
      toggleFavorite(button, id);
      return;
    }
    const handler = findAction(button.dataset.action);
    const find = fundById(id);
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
