// What the user sees of Google Drive as the data store: the manual reload in the Google Drive box
// ("Google-Drive-Daten neu laden" with its own status line), the loading texts in the overview's
// empty line while the working cache is checked or rebuilt, and the overview drawn anew after a
// rebuild.
import { message } from '../i18n/index.js';
import { runBusy, setStatus } from '../ui/index.js';
import { HYDRATE_EVENTS } from './master/index.js';
import { PAGE_EVENTS } from '../page-events.js';

export const RELOAD_RESTART_MS = 700;
const RERENDER_DELAY_MS = 100;
const RERENDER_EVERY_MS = 800;

// The reload's outcome on its status line.
export function reloadOutcome(result) {
  if (result?.error) return { text: message('drive.reload.failed', { message: result.error }), tone: 'error' };
  return {
    text: message('drive.reload.done', { generation: result?.driveGeneration ?? 0, funds: result?.funds ?? 0,
      images: result?.images ?? 0, coinImages: result?.coinImages ?? 0 }),
    tone: 'ok',
  };
}

// The loading text of a hydration stage, or null.
export function loadingText(stage) {
  if (stage === 'state') return message('drive.loading.state');
  if (stage === 'retry') return message('drive.loading.retry');
  if (stage === 'sheets' || stage === 'start') return message('drive.loading.sheets');
  return null;
}

const byId = (id) => document.getElementById(id);

// deps: { driveMaster(), connected(), hydrate({ force }), restart(), rerender() }.
export function installDriveMasterUi(deps) {
  // The button sits in the Google Drive box, which the settings draw when first shown.
  function placeReload() {
    const box = byId('drive-box');
    if (!box) return;
    let button = byId('drive-reload');
    if (!button) {
      const row = document.createElement('div');
      row.className = 'folder-box__buttons';
      button = document.createElement('button');
      button.type = 'button';
      button.className = 'editor__button';
      button.id = 'drive-reload';
      button.dataset.label = 'drive.reload.button';
      const line = document.createElement('p');
      line.className = 'status-line';
      line.id = 'drive-reload-status';
      line.setAttribute('aria-live', 'polite');
      row.append(button);
      byId('drive-status').after(row, line);
      button.textContent = message('drive.reload.button');
      button.addEventListener('click', () => reload(button, line));
    }
    button.parentElement.hidden = !deps.driveMaster();
  }

  async function reload(button, line) {
    await runBusy(button, line, message('drive.reload.busy'), async () => {
      try {
        if (!deps.driveMaster()) throw new Error(message('drive.notActiveStore'));
        if (!deps.connected()) throw new Error(message('drive.notConnected'));
        const result = await deps.hydrate({ force: true });
        const outcome = reloadOutcome(result);
        setStatus(line, outcome.text, outcome.tone);
        if (outcome.tone === 'ok') setTimeout(() => deps.restart(), RELOAD_RESTART_MS);
      } catch (error) {
        setStatus(line, message('drive.reload.failed', { message: error?.message ?? String(error) }), 'error');
      }
    });
  }

  // The overview's empty line tells what is being loaded, while Google Drive is the data store
  // and connected.
  function showLoading(stage) {
    const empty = byId('overview-empty');
    const text = loadingText(stage);
    if (!empty || !text || !deps.driveMaster() || !deps.connected()) return;
    empty.hidden = false;
    setStatus(empty, text, 'neutral');
  }

  let lastRender = 0;
  let planned = null;
  function rerenderSoon() {
    if (!deps.driveMaster() || planned) return;
    const wait = Math.max(RERENDER_DELAY_MS, lastRender + RERENDER_EVERY_MS - Date.now());
    planned = setTimeout(() => {
      planned = null;
      if (!globalThis.__quarnelDbReady) return;
      lastRender = Date.now();
      deps.rerender();
    }, wait);
  }

  globalThis.addEventListener(HYDRATE_EVENTS.progress, (event) => showLoading(event.detail?.stage));
  globalThis.addEventListener(PAGE_EVENTS.driveConnected, () => showLoading('start'));
  globalThis.addEventListener(HYDRATE_EVENTS.hydrated, rerenderSoon);
  return { placeReload, showStartLoading: () => showLoading('start') };
}
