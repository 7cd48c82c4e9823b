// The working copy as a primary copy (device folder, later Google Drive) sees it: the only
// transactions a storage mode runs on the store's database. Reads of whole stores and of rows by
// id, the sync state, the replacement of the whole data set by a refill, the reset to the initial
// state, and the few row updates a mode makes.
import { database, getAll, getOne, request, STORE_NAMES, transaction } from './db-core.js';
import { adoptRevision, readSyncState, writeSyncState } from './journal.js';

async function inTransaction(storeNames, mode, work) {
  return transaction(await database(), storeNames, mode, work);
}

// All rows of the given stores: { name: rows }.
export function readStores(storeNames) {
  return inTransaction(storeNames, 'readonly', async (tx) => {
    const out = {};
    for (const name of storeNames) out[name] = await getAll(tx, name);
    return out;
  });
}

// The rows with these keys, in their order (null where there is none).
export function readRows(storeName, keys) {
  return inTransaction([storeName], 'readonly', (tx) => Promise.all(keys.map(async (key) => (await getOne(tx, storeName, key)) ?? null)));
}

// The rows with these keys and the sync state, read together.
export function readRowsWithSyncState(storeName, keys) {
  return inTransaction([storeName, 'syncMeta'], 'readonly', async (tx) => ({
    rows: await Promise.all(keys.map(async (key) => (await getOne(tx, storeName, key)) ?? null)),
    state: await readSyncState(tx),
  }));
}

export async function readRow(storeName, key) {
  return (await readRows(storeName, [key]))[0];
}

// How many rows each store holds: { name: count }.
export function countRows(storeNames) {
  return inTransaction(storeNames, 'readonly', async (tx) => {
    const out = {};
    for (const name of storeNames) out[name] = await request(tx.objectStore(name).count());
    return out;
  });
}

// The sync state as the store keeps it (read only).
export function readWorkingSyncState() {
  return inTransaction(['syncMeta'], 'readonly', (tx) => readSyncState(tx));
}

export function putRows(storeName, rows) {
  return inTransaction([storeName], 'readwrite', (tx) => {
    for (const row of rows) tx.objectStore(storeName).put(row);
  });
}

// Replaces a row with update(row) only while it is still the one the caller read (same content
// version and time); returns the row found, or null when it is gone.
export function replaceRowIfUnchanged(storeName, seen, update) {
  return inTransaction([storeName], 'readwrite', async (tx) => {
    const now = (await getOne(tx, storeName, seen.id)) ?? null;
    if (now && now.shareContentVersion === seen.shareContentVersion && now.updatedAt === seen.updatedAt) {
      tx.objectStore(storeName).put(update(now));
    }
    return now;
  });
}

// Replaces the whole data set at once with one read from a primary copy, and takes its revision.
export function replaceDataSet({ funds, coinTypes, categories, owners, images, coinImages, settings }, revision, stateFields = {}) {
  const lists = { funds, coinTypes, categories, owners, images, coinImages };
  return inTransaction([...Object.keys(lists), 'settings', 'syncMeta', 'changes'], 'readwrite', async (tx) => {
    for (const [name, rows] of Object.entries(lists)) {
      const store = tx.objectStore(name);
      store.clear();
      for (const row of rows) store.put(row);
    }
    tx.objectStore('settings').put({ key: 'app', value: settings });
    await adoptRevision(tx, revision, stateFields);
  });
}

// Replaces the records of a working cache at once (Google Drive as the data store): the six record
// stores and the settings row, and fields added to the sync state. The change journal stays as it
// is: the cache has no revision of its own to adopt.
export function replaceWorkingCache({ funds, coinTypes, categories, owners, images, coinImages, settings }, stateFields = {}) {
  const lists = { funds, coinTypes, categories, owners, images, coinImages };
  return inTransaction([...Object.keys(lists), 'settings', 'syncMeta'], 'readwrite', async (tx) => {
    for (const [name, rows] of Object.entries(lists)) {
      const store = tx.objectStore(name);
      store.clear();
      for (const row of rows) store.put(row);
    }
    tx.objectStore('settings').put({ key: 'app', value: settings });
    const state = { ...(await readSyncState(tx)), ...stateFields };
    writeSyncState(tx, state);
    return state;
  });
}

// Fields merged into the sync state, on disk when this resolves.
export function updateWorkingSyncState(fields) {
  return inTransaction(['syncMeta'], 'readwrite', async (tx) => {
    const state = { ...(await readSyncState(tx)), ...fields };
    writeSyncState(tx, state);
    return state;
  });
}

// Empties every store and fills in the given initial records and sync state.
export function resetWorkingCopy({ categories, settings, syncState }) {
  return inTransaction(STORE_NAMES, 'readwrite', (tx) => {
    for (const name of STORE_NAMES) tx.objectStore(name).clear();
    for (const category of categories) tx.objectStore('categories').put({ ...category });
    tx.objectStore('settings').put({ key: 'app', value: settings });
    writeSyncState(tx, syncState);
  });
}

// The names of every store of the working copy.
export { STORE_NAMES } from './db-core.js';
