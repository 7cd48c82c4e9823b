// The custom field values on the overview's cards: below a card's field list one line per
// visible field that holds a value, the name in bold. Drawn with every card, and drawn again a
// moment after anything in the overview or the editor's save may have changed values or
// definitions.
import { PAGE_EVENTS } from '../page-events.js';
import { customFieldLines, customFieldsOf } from '../records/index.js';
import { appState, fundById } from '../shell/index.js';
import { getSettings } from '../store/index.js';

const REFRESH_DELAYS_MS = [50, 250, 800];
// Clicks, changes and input here may change what the cards show.
const TRIGGERS = '#view-overview, #editor-save, #overview-reset';

// The definitions read last; cards drawn meanwhile are decorated with them at once.
let known = null;
// Counts the renderings of the list, and the refreshes: a refresh that finds either moved on
// after reading the definitions leaves the cards to the newer one.
let renderings = 0;
let refreshes = 0;

function line({ field, value }) {
  const entry = document.createElement('div');
  entry.className = 'find-card__custom-line';
  const name = document.createElement('strong');
  name.textContent = field.name;
  entry.append(name, `: ${value}`);
  return entry;
}

function decorate(list) {
  for (const card of document.querySelectorAll('#find-list [data-fund-id]')) {
    const block = card.querySelector('[data-custom-fields]');
    if (!block) continue;
    const find = fundById(card.dataset.fundId);
    const lines = find ? customFieldLines(find, list) : [];
    block.replaceChildren(...lines.map(line));
    block.hidden = !lines.length;
  }
}

// Reads the definitions as stored now and decorates the cards on the page.
export async function refreshCustomFieldLines() {
  refreshes += 1;
  const mine = refreshes;
  const rendering = renderings;
  let list;
  try {
    list = customFieldsOf(await getSettings());
  } catch (error) {
    console.warn('[Übersicht] Benutzerdefinierte Felder:', error);
    return;
  }
  if (mine !== refreshes || rendering !== renderings) return;
  known = list;
  decorate(list);
}

function scheduleRefresh() {
  for (const delay of REFRESH_DELAYS_MS) setTimeout(() => refreshCustomFieldLines(), delay);
}

// After the list or a card was drawn: the new cards get their lines at once from the definitions
// known, then from the stored ones.
export function cardsDrawn() {
  renderings += 1;
  decorate(known ?? customFieldsOf(appState.settings));
  refreshCustomFieldLines();
}

export function installCustomFieldLines() {
  for (const type of ['click', 'change', 'input']) {
    document.addEventListener(type, (event) => {
      if (event.target instanceof Element && event.target.closest(TRIGGERS)) scheduleRefresh();
    }, true);
  }
  globalThis.addEventListener(PAGE_EVENTS.dbReady, scheduleRefresh);
  globalThis.addEventListener(PAGE_EVENTS.customFieldsChanged, scheduleRefresh);
}
