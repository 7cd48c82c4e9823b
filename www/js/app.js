// The application: translation, the store, the shared data and the views, started in order.
import { installExternalLinks } from './host/external-links.js';
import { i18n, startPageTranslation } from './i18n/index.js';
import { message } from './i18n/message.js';
import { fillAboutPage } from './shell/about-page.js';
import { refreshState, renderAll } from './shell/app-state.js';
import { restoreDriveSession } from './shell/drive-start.js';
import { installFindCountLine } from './shell/find-count.js';
import { insertLanguageChoice } from './shell/language-choice.js';
import { installMoreMenu } from './shell/more-menu.js';
import { currentView, installNavigation, onViewShown, showView } from './shell/navigation.js';
import { announceDbReady, initDB } from './store/index.js';

function labelControls() {
  document.getElementById('home-button')?.setAttribute('aria-label', message('header.homeLabel'));
  document.getElementById('app-nav')?.setAttribute('aria-label', message('nav.label'));
}

async function refreshData() {
  await refreshState();
  await renderAll();
  if (currentView() === 'dashboard') showView('dashboard');
}

async function start() {
  startPageTranslation();
  labelControls();
  installExternalLinks();
  installFindCountLine(i18n);
  showView('dashboard');

  await restoreDriveSession();
  try {
    await initDB();
  } catch (error) {
    console.error('[Start] Datenbank konnte nicht vorbereitet werden:', error);
  }
  announceDbReady();
  performance.mark('quarnel:db-ready');

  try {
    await refreshState();
  } catch (error) {
    console.error('[Start] Daten konnten nicht geladen werden:', error);
  }
  const menu = { choose: null };
  installMoreMenu({
    button: document.getElementById('more-button'),
    menu: document.getElementById('more-menu'),
    onChoose: (name) => menu.choose?.(name),
  });
  installNavigation({ onMoreChoice: (choose) => { menu.choose = choose; } });
  insertLanguageChoice(i18n);
  onViewShown('about', () => fillAboutPage());
  await renderAll();
  fillAboutPage();

  globalThis.QuarnelRefreshData = refreshData;
  globalThis.addEventListener('quarnel:data-changed', () => refreshData());
  globalThis.addEventListener('quarnel:shared-cache-changed', () => refreshData());

  // The device folder (folder/) is not switched on yet: this engine crashes when a reloaded page
  // restores a folder handle that was granted earlier in the same run, and the folder flows
  // reload the page. Until the start and those flows do without a reload, the store stays local.
  requestAnimationFrame(() => {
    performance.mark('quarnel:first-view');
    document.documentElement.dataset.ready = 'true';
  });
}

start();
