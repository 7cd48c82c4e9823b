// The application: translation, the store, the shared data and the features, started in order.
// The page is never reloaded: operations that replace much data restart it in place.
import * as about from './about/index.js';
import * as drive from './drive/index.js';
import * as editor from './editor/index.js';
import * as folder from './folder/index.js';
import * as history from './history/index.js';
import { installExternalLinks } from './host/index.js';
import { message, pageI18n, startPageTranslation } from './i18n/index.js';
import * as maps from './maps/index.js';
import * as migration from './migration/index.js';
import * as overview from './overview/index.js';
import { PAGE_EVENTS, START_MARKS } from './page-events.js';
import { useInterfaceFont } from './pdf/interface-font.js';
import { logText } from './records/index.js';
import * as settings from './settings/index.js';
import * as share from './share/index.js';
import * as sites from './sites/index.js';
import * as reports from './reports/index.js';
import {
  appState, currentView, drawPageFrame, insertLanguageChoice, installChangeLoop, installMoreMenu, installNavigation, onRestart,
  onStateChanged, refreshState, renderAll, restartPage, restoreDriveSession, showView,
} from './shell/index.js';
import { announceDbReady, closeDatabase, initDB, scheduleCoinTypeRepair } from './store/index.js';
import { setStatus } from './ui/index.js';
import * as walks from './walks/index.js';
import * as walkview from './walkview/index.js';

// The features, each with what it needs of { views, install, relabel, load, started }: views
// maps a view's name to its markup; load runs at every (re)start once the store is open (or could
// not be), started when the page is drawn. The name is for the log.
const FEATURES = [
  ['Übersicht', overview], ['Editor', editor], ['Karte', maps], ['Optionen', settings], ['Info', about], ['Geräteordner', folder],
  ['Google Drive', drive], ['Fundgänge', walks], ['Fundgang-Ansicht', walkview], ['PDF-Export', share], ['Fundstellen', sites], ['Fundmeldungen', reports],
  ['Zeitleiste', history],
  ['ZIP-Migration', migration],
];

let translator = null;

function labelControls() {
  document.documentElement.lang = pageI18n().currentLanguage();
  useInterfaceFont(document.documentElement.lang);
  document.getElementById('home-button')?.setAttribute('aria-label', message('header.homeLabel'));
  document.getElementById('app-nav')?.setAttribute('aria-label', message('nav.label'));
}

async function refreshData() {
  await refreshState();
  await renderAll();
  if (currentView() === 'dashboard') showView('dashboard');
}

// A store that cannot be opened is said in the start status line and where the finds would be
// listed, and the page is not told that the store is ready: an empty logbook would be a lie.
function showStoreFailure(error) {
  console.error('[Start] Datenbank konnte nicht vorbereitet werden:', logText(error));
  appState.storeFailure = message('start.storeFailed', { error: error?.message || String(error) });
  Object.assign(appState, { settings: null, categories: [], owners: [], funds: [] });
}

function showStartStatus() {
  const line = document.getElementById('start-status');
  line.hidden = !appState.storeFailure;
  setStatus(line, appState.storeFailure ?? '', appState.storeFailure ? 'error' : 'neutral');
}

// A failing part of the start is logged; the start goes on with the rest.
async function step(name, work) {
  try {
    await work();
  } catch (error) {
    console.error(`[Start] ${name}:`, logText(error));
  }
}

// Everything that is loaded from the store and the folder; runs at start and at every restart.
// Returns whether the store could be opened.
async function loadAll() {
  globalThis.__quarnelDbReady = false;
  appState.storeFailure = null;
  await restoreDriveSession();
  try {
    await folder.loadFolderPrimary();
    await initDB();
  } catch (error) {
    showStoreFailure(error);
  }
  showStartStatus();
  const ready = !appState.storeFailure;
  if (ready) {
    announceDbReady();
    performance.mark(START_MARKS.dbReady);
    // Older coin data becomes Coin types and links in the background, once the page is up.
    scheduleCoinTypeRepair();
    await step('Daten konnten nicht geladen werden', refreshState);
  }
  await renderAll();
  for (const [name, feature] of FEATURES) {
    if (feature.load) await step(`${name} konnte nicht geladen werden`, () => feature.load({ ready }));
  }
  return ready;
}

async function restart() {
  document.documentElement.dataset.ready = 'false';
  await closeDatabase();
  translator.translateNow();
  labelControls();
  for (const [, feature] of FEATURES) feature.relabel?.();
  document.getElementById('language-choice')?.remove();
  insertLanguageChoice(pageI18n());
  const ready = await loadAll();
  showView('dashboard');
  await started(ready);
  document.documentElement.dataset.ready = 'true';
}

async function started(ready) {
  for (const [name, feature] of FEATURES) {
    if (feature.started) await step(`${name} konnte nicht starten`, () => feature.started({ ready }));
  }
}

async function start() {
  drawPageFrame(Object.assign({}, ...FEATURES.map(([, feature]) => feature.views ?? {})));
  translator = startPageTranslation({ restart: restartPage });
  labelControls();
  installExternalLinks();
  for (const [, feature] of FEATURES) feature.install?.();
  // Saved options may change how the map draws.
  settings.onSettingsSaved(() => maps.renderMap());
  showView('dashboard');
  const menu = { choose: null };
  installMoreMenu({
    button: document.getElementById('more-button'),
    menu: document.getElementById('more-menu'),
    onChoose: (name) => menu.choose?.(name),
  });
  installNavigation({ onMoreChoice: (choose) => { menu.choose = choose; } });
  insertLanguageChoice(pageI18n());
  onRestart(restart);

  const ready = await loadAll();

  // From here on the store's announcements keep the shared data and the views current; the
  // full reload stays for the page-wide refresh.
  onStateChanged((summary) => {
    if (summary.all && currentView() === 'dashboard') showView('dashboard');
  });
  installChangeLoop();
  globalThis.QuarnelRefreshData = refreshData;
  globalThis.addEventListener(PAGE_EVENTS.dataChanged, () => refreshData());
  globalThis.addEventListener(PAGE_EVENTS.sharedCacheChanged, () => refreshData());

  await started(ready);
  requestAnimationFrame(() => {
    performance.mark(START_MARKS.firstView);
    document.documentElement.dataset.ready = 'true';
  });
}

start();
