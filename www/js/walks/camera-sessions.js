// The mobile recorder's camera-session database quarnel-gpscam, read only. This program never
// creates it: opening a database that does not exist would make an empty one, so that open is
// aborted, and every store that is missing yields nothing.
import { request } from '../store/index.js';
import { mergeRawPointLists } from './track-points.js';

const NAME = 'quarnel-gpscam';

async function exists() {
  if (typeof indexedDB.databases !== 'function') return true;
  try {
    return (await indexedDB.databases()).some((entry) => entry.name === NAME);
  } catch {
    return true;
  }
}

// The database, or null when there is none. Opened without a version, as the recorder left it.
async function openExisting() {
  if (!(await exists())) return null;
  return new Promise((resolve) => {
    const req = indexedDB.open(NAME);
    // Only a database that does not exist yet is upgraded here: abort, so none is created.
    req.onupgradeneeded = () => req.transaction.abort();
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => resolve(null);
  });
}

// Rows of a store (by an index value when given); [] when the database or store is missing.
async function rows(storeName, indexName = null, value = undefined) {
  const db = await openExisting();
  if (!db) return [];
  try {
    if (!db.objectStoreNames.contains(storeName)) return [];
    const store = db.transaction(storeName, 'readonly').objectStore(storeName);
    if (indexName && !store.indexNames.contains(indexName)) return [];
    const source = indexName ? store.index(indexName) : store;
    return await request(value === undefined ? source.getAll() : source.getAll(value));
  } catch {
    return [];
  } finally {
    db.close();
  }
}

export async function cameraSessions() {
  return rows('sessions');
}

export async function cameraSession(id) {
  return (await cameraSessions()).find((session) => String(session?.id) === String(id)) ?? null;
}

export async function cameraCandidates(sessionId) {
  return rows('candidates', 'sessionId', sessionId);
}

// The session's raw points, merged into one list (the recorder may keep several).
export async function cameraRawTrack(sessionId) {
  const found = await rows('rawTrack', 'sessionId', sessionId);
  const lists = found.map((row) => (Array.isArray(row?.points) ? row.points : [row]));
  return mergeRawPointLists(...lists);
}

// A Walk built from a session, as the walk store offers it when it has none of that id.
export function walkFromSession(session) {
  if (!session) return null;
  return {
    id: String(session.id), startedAt: session.startedAt ?? null, endedAt: session.endedAt ?? null, ownerId: session.ownerId ?? null,
    trackingEnabled: session.trackingEnabled ?? true, startLatitude: session.startLatitude ?? null, startLongitude: session.startLongitude ?? null,
    endLatitude: session.endLatitude ?? null, endLongitude: session.endLongitude ?? null, importedCount: session.importedCount ?? 0,
    source: 'gpscam-local', updatedAt: session.updatedAt ?? null, trimStartSec: 0, trimEndSec: 0,
  };
}
