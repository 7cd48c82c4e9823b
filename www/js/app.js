// The application: translation, the store, the shared data and the views, started in order.
// The page is never reloaded: operations that replace much data restart it in place.
import { fillManualForm, installEditing, relabelEditing } from './editor/index.js';
import {
  installFolderUi, loadFolderPrimary, renderFolderBox, runFolderStartChecks, updateWriteBanner,
} from './folder/index.js';
import { installExternalLinks } from './host/index.js';
import { message, pageI18n, startPageTranslation } from './i18n/index.js';
import {
  appState, currentView, fillAboutPage, insertLanguageChoice, installChangeLoop, installMoreMenu, installNavigation,
  onRestart, onStateChanged, onViewShown, refreshState, renderAll, restartPage, restoreDriveSession, showView,
} from './shell/index.js';
import { logText } from './records/index.js';
import { installMaps, relabelMaps, renderMap } from './maps/index.js';
import { installOverview, relabelOverview } from './overview/index.js';
import { installSettings, loadSettingsUI, onSettingsSaved, relabelSettings } from './settings/index.js';
import { announceDbReady, closeDatabase, initDB } from './store/index.js';
import { setStatus } from './ui/index.js';
import { PAGE_EVENTS, START_MARKS } from './page-events.js';

let translator = null;

function labelControls() {
  document.documentElement.lang = pageI18n().currentLanguage();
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
    await loadFolderPrimary();
    await initDB();
  } catch (error) {
    showStoreFailure(error);
  }
  showStartStatus();
  const ready = !appState.storeFailure;
  if (ready) {
    announceDbReady();
    performance.mark(START_MARKS.dbReady);
    await step('Daten konnten nicht geladen werden', refreshState);
  }
  await renderAll();
  fillManualForm();
  if (ready) await step('Optionen konnten nicht geladen werden', loadSettingsUI);
  fillAboutPage();
  await step('Geräteordner', renderFolderBox);
  await step('Schreibhinweis', updateWriteBanner);
  return ready;
}

async function restart() {
  document.documentElement.dataset.ready = 'false';
  await closeDatabase();
  translator.translateNow();
  labelControls();
  relabelOverview();
  relabelEditing();
  relabelSettings();
  relabelMaps();
  document.getElementById('language-choice')?.remove();
  insertLanguageChoice(pageI18n());
  const ready = await loadAll();
  showView('dashboard');
  if (ready) await runFolderStartChecks();
  document.documentElement.dataset.ready = 'true';
}

async function start() {
  translator = startPageTranslation({ restart: restartPage });
  labelControls();
  installExternalLinks();
  installOverview();
  installEditing();
  installMaps();
  installSettings();
  onSettingsSaved(() => renderMap());
  showView('dashboard');
  const menu = { choose: null };
  installMoreMenu({
    button: document.getElementById('more-button'),
    menu: document.getElementById('more-menu'),
    onChoose: (name) => menu.choose?.(name),
  });
  installNavigation({ onMoreChoice: (choose) => { menu.choose = choose; } });
  insertLanguageChoice(pageI18n());
  installFolderUi();
  onViewShown('about', () => fillAboutPage());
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

  if (ready) await runFolderStartChecks();
  requestAnimationFrame(() => {
    performance.mark(START_MARKS.firstView);
    document.documentElement.dataset.ready = 'true';
  });
}

start();
