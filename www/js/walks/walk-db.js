// The walk database quarnel-fundgaenge-v1: Walks and their accepted track points. It is the store
// of the local modes and the cache while Google Drive is the data store. One connection per run.
import { message } from '../i18n/index.js';
import { ownDatabase, request, transaction } from '../store/index.js';
import { normalizeWalk, trackPointRecords } from '../records/index.js';

const database = ownDatabase('quarnel-fundgaenge-v1', 1, (db) => {
  if (!db.objectStoreNames.contains('fundgaenge')) {
    const walks = db.createObjectStore('fundgaenge', { keyPath: 'id' });
    walks.createIndex('startedAt', 'startedAt');
    walks.createIndex('ownerId', 'ownerId');
  }
  if (!db.objectStoreNames.contains('track')) db.createObjectStore('track', { keyPath: 'id' }).createIndex('fundgangId', 'fundgangId');
});
const open = () => database.open();

const bySequence = (a, b) => (a.sequence ?? 0) - (b.sequence ?? 0);

async function pointsOf(tx, id) {
  const rows = await request(tx.objectStore('track').index('fundgangId').getAll(String(id)));
  return rows.sort(bySequence);
}

// Deletes a Walk's points inside a transaction.
async function clearPoints(tx, id) {
  const store = tx.objectStore('track');
  const keys = await request(store.index('fundgangId').getAllKeys(String(id)));
  for (const key of keys) store.delete(key);
}

// Replaces a Walk's points inside a transaction, numbered from 0. A point's key is its Walk and
// position, so the new points overwrite the old ones in place and only the surplus is deleted.
async function replacePoints(tx, id, points) {
  const store = tx.objectStore('track');
  const records = trackPointRecords(id, points);
  const kept = new Set(records.map((record) => record.id));
  const keys = await request(store.index('fundgangId').getAllKeys(String(id)));
  for (const key of keys) if (!kept.has(key)) store.delete(key);
  for (const record of records) store.put(record);
}

export async function readWalks() {
  const rows = await transaction(await open(), ['fundgaenge'], 'readonly', (tx) => request(tx.objectStore('fundgaenge').getAll()));
  return rows.map((row) => normalizeWalk(row));
}

export async function readWalk(id) {
  const row = await transaction(await open(), ['fundgaenge'], 'readonly', (tx) => request(tx.objectStore('fundgaenge').get(String(id))));
  return row ? normalizeWalk(row) : null;
}

export async function readTrack(id) {
  return transaction(await open(), ['track'], 'readonly', (tx) => pointsOf(tx, id));
}

// The points of many Walks in one transaction: Map id → points (Walks without points left out).
export async function readTracks(ids) {
  return transaction(await open(), ['track'], 'readonly', async (tx) => {
    const result = new Map();
    for (const id of ids) {
      const points = await pointsOf(tx, id);
      if (points.length) result.set(String(id), points);
    }
    return result;
  });
}

export async function readAllPoints() {
  return transaction(await open(), ['track'], 'readonly', (tx) => request(tx.objectStore('track').getAll()));
}

// Writes a normalised Walk and, when points are given, replaces its points (numbered from 0), in
// one transaction that is on disk when this resolves.
export async function writeWalk(record, points) {
  await transaction(await open(), ['fundgaenge', 'track'], 'readwrite', async (tx) => {
    tx.objectStore('fundgaenge').put(record);
    if (points !== undefined) await replacePoints(tx, record.id, points);
  });
}

// Several Walks with their points as stored elsewhere (Drive's tabs), in one transaction.
export async function cacheWalks(records, tracks = new Map()) {
  await transaction(await open(), ['fundgaenge', 'track'], 'readwrite', async (tx) => {
    for (const record of records) tx.objectStore('fundgaenge').put(record);
    for (const [id, points] of tracks) await replacePoints(tx, id, points);
  });
}

export async function removeWalk(id) {
  await transaction(await open(), ['fundgaenge', 'track'], 'readwrite', async (tx) => {
    tx.objectStore('fundgaenge').delete(String(id));
    await clearPoints(tx, id);
  });
}

// Replaces every Walk and point in one transaction; points are stored as given (normalised by the
// caller). A failure leaves the old content whole.
export async function replaceAllWalks(records, points) {
  try {
    await transaction(await open(), ['fundgaenge', 'track'], 'readwrite', (tx) => {
      const walks = tx.objectStore('fundgaenge');
      const track = tx.objectStore('track');
      walks.clear();
      track.clear();
      for (const record of records) walks.put(record);
      for (const point of points) track.put(point);
    });
  } catch (error) {
    console.error('Quarnel Fundgänge:', error?.message ?? String(error));
    throw new Error(message('walks.cacheReplaceFailed'));
  }
}

// Tests only.
export const closeWalkDbForTests = () => database.close();
