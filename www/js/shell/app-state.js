// The data all views share: loaded whole by refreshState, and kept current from the store's
// change announcements, which read again only the records they name.
import { getCategories, getFund, getFunds, getOwners, getSettings, onStoreChanged } from '../store/index.js';
import { createChangeLoop } from './change-loop.js';
import { applyFundUpdates, indexFunds, mergeChanges } from './fund-index.js';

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
const storeReader = { getSettings, getCategories, getOwners, getFunds, getFund };
// Past this many changed finds one read of all is cheaper than one read each.
const READ_ALL_FROM = 500;

const stateListeners = new Set();
const renderers = new Set();
const changeListeners = new Set();
// Counts every change of the find list, so that a view's derived list knows whether it is current.
let revision = 0;
let indexed = { funds: null, index: null };

// The index of appState.funds, made again when the list was replaced as a whole.
function fundIndex() {
  if (indexed.funds !== appState.funds) indexed = { funds: appState.funds, index: indexFunds(appState.funds) };
  return indexed.index;
}

export function findsRevision() {
  return revision;
}

export function fundById(id) {
  const at = fundIndex().get(String(id));
  return at === undefined ? null : appState.funds[at];
}

// The find's place in appState.funds (the order equal sort keys keep), or -1.
export function fundPosition(id) {
  return fundIndex().get(String(id)) ?? -1;
}

// Modules that fill choice lists from the shared data register here.
export function onStateRefreshed(listener) {
  stateListeners.add(listener);
}

// Modules that draw from the shared data (the list, the map) register here.
export function onRenderAll(renderer) {
  renderers.add(renderer);
}

// Modules that redraw what shows changed records register here: listener(summary) with
// summary { all, findIds (null when all finds were read again), fromRevision, settings,
// categories, owners, pictures (any card's pictures may have changed), pictureFinds (the finds
// whose pictures changed) }.
export function onStateChanged(listener) {
  changeListeners.add(listener);
}

async function readLists(reader, { settings = true, categories = true, owners = true } = {}) {
  if (settings) appState.settings = await reader.getSettings();
  if (categories) appState.categories = (await reader.getCategories()).sort(byName);
  if (owners) appState.owners = (await reader.getOwners()).sort(byName);
}

export async function refreshState(reader = storeReader) {
  await readLists(reader);
  appState.funds = await reader.getFunds();
  revision += 1;
  for (const listener of stateListeners) await listener(appState);
}

export async function renderAll() {
  for (const renderer of renderers) await renderer(appState);
}

async function readChangedFinds(finds, reader) {
  const ids = [...finds.keys()];
  const rows = await Promise.all(ids.map((id) => {
    if (finds.get(id) === 'delete') return null;
    // A known find is read under the id it is stored with (text or number).
    return reader.getFund(fundById(id)?.id ?? id);
  }));
  applyFundUpdates(appState.funds, fundIndex(), new Map(ids.map((id, at) => [id, rows[at] ?? null])));
  return ids;
}

// Applies announced changes to the shared data; returns what changed for the views.
export async function applyStoreChanges(changes, reader = storeReader) {
  const merged = mergeChanges(changes);
  const fromRevision = revision;
  const summary = {
    all: merged.all, findIds: [], fromRevision, settings: merged.settings, categories: merged.categories, owners: merged.owners,
    pictures: merged.pictures, pictureFinds: [...merged.pictureFinds],
  };
  if (merged.all) {
    await refreshState(reader);
    return { ...summary, findIds: null };
  }
  await readLists(reader, merged);
  if (merged.finds.size >= READ_ALL_FROM) {
    appState.funds = await reader.getFunds();
    summary.findIds = null;
    revision += 1;
  } else if (merged.finds.size) {
    summary.findIds = await readChangedFinds(merged.finds, reader);
    revision += 1;
  }
  if (merged.categories || merged.owners) for (const listener of stateListeners) await listener(appState);
  return summary;
}

async function redrawChanged(summary) {
  if (summary.all) await renderAll();
  for (const listener of changeListeners) await listener(summary);
}

const loop = createChangeLoop({ apply: (changes) => applyStoreChanges(changes), redraw: redrawChanged });
let listening = false;

// From now on every change the store announces reaches the shared data and the views.
export function installChangeLoop() {
  if (listening) return;
  listening = true;
  onStoreChanged((change) => loop.take(change));
}

// Resolves once every change announced so far is shown; rejects with a failure to show one.
export function changesSettled() {
  return loop.settled();
}
