// The data all views share, reloaded from the store by refreshState.
import { getCategories, getFunds, getOwners, getSettings } from '../store/index.js';

export const appState = {
  settings: null,
  // The background a map's layer control chose, stored with the next "Optionen speichern".
  mapLayerChoice: null,
  // The text that says why the store could not be opened at start, or null.
  storeFailure: null,
  categories: [],
  owners: [],
  funds: [],
};

const collator = new Intl.Collator('de');
const byName = (a, b) => collator.compare(String(a.name ?? ''), String(b.name ?? ''));

const stateListeners = new Set();
const renderers = new Set();

// Modules that fill choice lists from the shared data register here.
export function onStateRefreshed(listener) {
  stateListeners.add(listener);
}

// Modules that draw from the shared data (the list, the map) register here.
export function onRenderAll(renderer) {
  renderers.add(renderer);
}

export async function refreshState() {
  appState.settings = await getSettings();
  appState.categories = (await getCategories()).sort(byName);
  appState.owners = (await getOwners()).sort(byName);
  appState.funds = await getFunds();
  for (const listener of stateListeners) await listener(appState);
}

export async function renderAll() {
  for (const renderer of renderers) await renderer(appState);
}
