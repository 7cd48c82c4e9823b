// Switching views: one view is active at a time; the navigation marks the button of the active
// view. The find editor and the single-find map are full pages that return to where they were
// opened from.
import { FULL_PAGES, isView } from './views.js';

const viewHooks = new Map();
let activeView = null;
let remembered = null;

function views() {
  return [...document.querySelectorAll('[data-view]')];
}

function markNavigation(name) {
  for (const button of document.querySelectorAll('.app-nav [data-nav-view], .more-menu [data-nav-view]')) {
    button.classList.toggle('is-active', button.dataset.navView === name);
    if (button.dataset.navView === name) button.setAttribute('aria-current', 'page');
    else button.removeAttribute('aria-current');
  }
}

function activate(name) {
  for (const view of views()) view.hidden = view.dataset.view !== name;
  activeView = name;
  document.body.dataset.activeView = name;
}

// Lets a view's modules do their work when the view is shown (draw the map, fill the page, …);
// a view may have several.
export function onViewShown(name, hook) {
  viewHooks.set(name, [...(viewHooks.get(name) ?? []), hook]);
}

function runViewHooks(name) {
  for (const hook of viewHooks.get(name) ?? []) Promise.resolve().then(hook).catch((error) => console.error(`[View] ${name}:`, error));
}

export function currentView() {
  return activeView;
}

export function isFullPageOpen() {
  return FULL_PAGES.includes(activeView);
}

export function showView(name) {
  if (!isView(name)) return;
  if (isFullPageOpen() && !FULL_PAGES.includes(name)) remembered = null;
  activate(name);
  markNavigation(name);
  if (name === 'dashboard') window.scrollTo(0, 0);
  runViewHooks(name);
}

export function openFullPage(name) {
  if (!FULL_PAGES.includes(name)) return;
  if (!isFullPageOpen()) remembered = { scrollY: window.scrollY };
  activate(name);
  markNavigation(null);
  window.scrollTo(0, 0);
  runViewHooks(name);
}

export function closeFullPage() {
  if (!isFullPageOpen()) return;
  const scrollY = remembered?.scrollY ?? 0;
  remembered = null;
  showView('overview');
  requestAnimationFrame(() => window.scrollTo(0, scrollY));
}

export function installNavigation({ onMoreChoice } = {}) {
  for (const button of document.querySelectorAll('.app-nav [data-nav-view]')) {
    button.addEventListener('click', () => showView(button.dataset.navView));
  }
  document.getElementById('home-button')?.addEventListener('click', () => showView('dashboard'));
  document.addEventListener('click', (event) => {
    if (event.target.closest('[data-close-page]')) closeFullPage();
  });
  document.addEventListener('keydown', (event) => {
    // Escape closes the single-find map; in the editor it does nothing.
    if (event.key === 'Escape' && activeView === 'fund-map') closeFullPage();
  });
  onMoreChoice?.((name) => showView(name));
}
