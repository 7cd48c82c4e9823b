// The Walk picker behind the overview's "Fundgang" button: a dialog with a search field and the
// list of walk-choices.js. Choosing an entry sets the Walk filter; "×", Escape or a click beside
// the panel close it. One picker at a time.
import { message, pageI18n } from '../i18n/index.js';
import { PAGE_EVENTS } from '../page-events.js';
import { logicalWalkList, logText } from '../records/index.js';
import { appState } from '../shell/index.js';
import { closeButton, dialogElement, setStatus, showOverlay } from '../ui/index.js';
import { getFundgaenge } from '../walks/index.js';
import { chooseWalk, chosenWalk, filterState, labelChosenWalk } from './overview-controls.js';
import { chosenWalkTitle, walkChoices } from './walk-choices.js';

// The open picker: { close, search, list, status, walks (the logical list), reads (the newest read) }.
let open = null;

const locale = () => pageI18n().currentLanguage();

// The logical walk list from the stored Walks and the page's finds. Walks that cannot be read
// leave the day groups; failed is then true.
async function readWalkList() {
  try {
    return { list: logicalWalkList(await getFundgaenge(), appState.funds), failed: false };
  } catch (error) {
    console.warn('[Fundgänge] Fundgänge konnten nicht gelesen werden:', logText(error));
    return { list: logicalWalkList([], appState.funds), failed: true };
  }
}

function choiceButton(choice, chosenId) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'walk-picker__choice';
  button.dataset.walkId = choice.id;
  button.setAttribute('aria-pressed', String(choice.id === chosenId));
  const title = document.createElement('span');
  title.className = 'walk-picker__title';
  title.textContent = choice.title;
  button.append(title);
  if (choice.detail) {
    const detail = document.createElement('span');
    detail.className = 'walk-picker__detail';
    detail.textContent = choice.detail;
    button.append(detail);
  }
  return button;
}

function renderChoices() {
  if (!open) return;
  const choices = walkChoices(open.walks, {
    month: filterState().fundMonth, search: open.search.value, owners: appState.owners, locale: locale(),
  });
  const chosenId = chosenWalk().id;
  open.list.replaceChildren(...choices.map((choice) => choiceButton(choice, chosenId)));
}

// Reads the Walks again and redraws the open picker; a read overtaken by a newer one is dropped.
async function reloadChoices() {
  if (!open) return;
  const picker = open;
  picker.reads += 1;
  const mine = picker.reads;
  const { list, failed } = await readWalkList();
  if (open !== picker || picker.reads !== mine) return;
  picker.walks = list;
  picker.status.hidden = !failed;
  setStatus(picker.status, failed ? message('walks.loadFailed') : '', failed ? 'error' : 'neutral');
  renderChoices();
}

export function closeWalkPicker() {
  open?.close();
}

export function openWalkPicker() {
  closeWalkPicker();
  const backdrop = document.createElement('div');
  backdrop.className = 'walk-picker';
  backdrop.id = 'walk-picker';
  const panel = dialogElement('walk-picker__panel', message('overview.walkPickerTitle'));
  const head = document.createElement('div');
  head.className = 'walk-picker__head';
  const title = document.createElement('h3');
  title.textContent = message('overview.walkPickerTitle');
  head.append(title, closeButton('walk-picker__close', closeWalkPicker));
  const search = document.createElement('input');
  search.type = 'search';
  search.className = 'walk-picker__search';
  search.placeholder = message('overview.walkSearchPlaceholder');
  search.setAttribute('aria-label', message('overview.walkSearchPlaceholder'));
  search.autocomplete = 'off';
  const status = document.createElement('p');
  status.className = 'walk-picker__status';
  status.hidden = true;
  const list = document.createElement('div');
  list.className = 'walk-picker__list';
  panel.append(head, search, status, list);
  backdrop.append(panel);

  const picker = { close: null, search, list, status, walks: [], reads: 0 };
  open = picker;
  search.addEventListener('input', renderChoices);
  list.addEventListener('click', (event) => {
    const button = event.target instanceof Element ? event.target.closest('button[data-walk-id]') : null;
    if (!button) return;
    const { walkId } = button.dataset;
    const label = button.querySelector('.walk-picker__title')?.textContent ?? '';
    closeWalkPicker();
    chooseWalk(walkId, walkId ? label : '');
  });
  // Closing gives the focus back to the button.
  picker.close = showOverlay(backdrop, {
    onClose: () => {
      if (open === picker) open = null;
      document.getElementById('overview-walk')?.focus();
    },
  });
  renderChoices();
  search.focus();
  return reloadChoices();
}

// A Walk restored by its id alone gets its title from the Walks once they can be read.
export async function labelRestoredWalk() {
  const { id, label } = chosenWalk();
  if (!id || label) return;
  const { list } = await readWalkList();
  labelChosenWalk(id, chosenWalkTitle(id, list, { locale: locale() }));
}

export function installWalkPicker() {
  document.getElementById('overview-walk').addEventListener('click', () => {
    openWalkPicker().catch((error) => console.warn('[Fundgänge] Auswahl:', logText(error)));
  });
  globalThis.addEventListener(PAGE_EVENTS.walksChanged, () => {
    reloadChoices().catch((error) => console.warn('[Fundgänge] Auswahl:', logText(error)));
    labelRestoredWalk().catch((error) => console.warn('[Fundgänge] Titel:', logText(error)));
  });
}
