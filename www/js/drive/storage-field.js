// The storage-mode field of the settings (local or Google as the data store) with its status line.
// A switch is asked for, stored, announced, and ends with the page started anew: each mode has its
// own database, nothing is copied between them.
import { getStorageMaster } from '../store/index.js';
import { PAGE_EVENTS } from '../page-events.js';
import { restartPage } from '../shell/index.js';
import { setStatus } from '../ui/index.js';
import { MASTER_CHANGED_KEY, MASTER_KEY, RESTART_DELAY_MS, storageFieldState, storageSwitch, writeErrorText } from './storage-choice.js';

const STATUS_ID = 'storage-mode-status';

const field = () => document.getElementById('settings-storage-mode');
// Set between a confirmed switch and the restart: the field stays as the switch left it.
let switching = false;

// The status line right under the field (made on first use).
export function storageStatusLine() {
  let line = document.getElementById(STATUS_ID);
  if (!line) {
    line = document.createElement('p');
    line.className = 'status-line';
    line.id = STATUS_ID;
    line.setAttribute('aria-live', 'polite');
  }
  // Kept right under the field, also when other boxes were put after the field.
  const label = field()?.closest('label');
  if (label && label.nextElementSibling !== line) label.after(line);
  return line;
}

// Draws the field for the active mode and the connection as it is now.
export function renderStorageField({ connected }) {
  const select = field();
  if (!select || switching) return;
  const state = storageFieldState({ master: getStorageMaster(), connected });
  select.replaceChildren(...state.options.map(({ value, label, disabled }) => {
    const option = document.createElement('option');
    option.value = value;
    option.textContent = label;
    option.disabled = disabled;
    return option;
  }));
  select.value = state.value;
  select.disabled = false;
  setStatus(storageStatusLine(), state.status, 'neutral');
}

function keep(storage, key, value) {
  try {
    storage?.setItem(key, value);
  } catch {
    // see the switch
  }
}

// connected() → whether Google is connected now.
export function installStorageField({ connected }) {
  const select = field();
  if (!select) return;
  select.addEventListener('change', () => {
    const from = getStorageMaster();
    const line = storageStatusLine();
    const step = storageSwitch({ from, to: select.value, connected: connected() });
    if (step.kind === 'none') return;
    if (step.kind === 'refused') {
      select.value = from;
      setStatus(line, step.text, 'error');
      return;
    }
    if (!globalThis.confirm(step.question)) {
      select.value = from;
      return;
    }
    // A refused key-value store brings the page back in the old mode, which the field then shows.
    keep(globalThis.localStorage, MASTER_KEY, step.to);
    keep(globalThis.sessionStorage, MASTER_CHANGED_KEY, step.note);
    globalThis.dispatchEvent(new CustomEvent(PAGE_EVENTS.storageMasterChanged, { detail: { from, to: step.to } }));
    switching = true;
    select.disabled = true;
    setStatus(line, step.done, 'ok');
    setTimeout(() => {
      switching = false;
      restartPage().catch((error) => console.error('[Speicher] Neustart der Seite fehlgeschlagen:', error?.message ?? String(error)));
    }, RESTART_DELAY_MS);
  });
  globalThis.addEventListener(PAGE_EVENTS.driveMasterError, (event) => setStatus(storageStatusLine(), writeErrorText(event.detail), 'error'));
}
