// The raw-track archive database quarnel-track-archive-v3: each Walk's raw recording (archived
// once, never changed), the track lab's last result and its parameters, all keyed by the Walk.
import { ownDatabase, request, transaction } from '../store/index.js';

const STORES = ['raw', 'results', 'params'];
const database = ownDatabase('quarnel-track-archive-v3', 1, (db) => {
  for (const name of STORES) {
    if (!db.objectStoreNames.contains(name)) db.createObjectStore(name, { keyPath: 'fundgangId' });
  }
});
const open = () => database.open();

async function get(store, id) {
  return transaction(await open(), [store], 'readonly', (tx) => request(tx.objectStore(store).get(String(id))));
}

async function put(store, record) {
  await transaction(await open(), [store], 'readwrite', (tx) => {
    tx.objectStore(store).put(record);
  });
}

export const readRaw = (id) => get('raw', id);
export const writeRaw = (record) => put('raw', record);
export const readResult = (id) => get('results', id);
export const writeResult = (record) => put('results', record);
export const readParams = (id) => get('params', id);
export const writeParams = (record) => put('params', record);

// Every raw record in store order.
export async function readAllRaw() {
  return transaction(await open(), ['raw'], 'readonly', (tx) => request(tx.objectStore('raw').getAll()));
}

export async function readRawIds() {
  return transaction(await open(), ['raw'], 'readonly', (tx) => request(tx.objectStore('raw').getAllKeys()));
}

export async function readAllParams() {
  return transaction(await open(), ['params'], 'readonly', (tx) => request(tx.objectStore('params').getAll()));
}

// Marks a raw record archived in Drive, unless it was replaced meanwhile.
export async function markRawArchived(id, createdAt, driveFileId) {
  await transaction(await open(), ['raw'], 'readwrite', async (tx) => {
    const store = tx.objectStore('raw');
    const record = await request(store.get(String(id)));
    if (record && record.createdAt === createdAt) store.put({ ...record, driveArchived: true, driveFileId });
  });
}

// Replaces every raw record in one transaction.
export async function replaceAllRaw(records) {
  await transaction(await open(), ['raw'], 'readwrite', (tx) => {
    const store = tx.objectStore('raw');
    store.clear();
    for (const record of records) store.put(record);
  });
}

// Tests only.
export const closeTrackArchiveForTests = () => database.close();
