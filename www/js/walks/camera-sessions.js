// The mobile recorder's camera-session database quarnel-gpscam. This program reads it and writes
// only the track lab's result into a session that exists; it never creates the database: opening
// one that does not exist would make an empty one, so that open is aborted, and every store that
// is missing yields nothing.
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

// The camera photos of a candidate.
export async function cameraPhotos(candidateId) {
  return rows('photos', 'candidateId', candidateId);
}

// Writes the track lab's optimized track, model version and statistics into the session of that id.
// Only an existing session is changed: nothing is created, a missing database, store or session
// is left as it is. Returns whether the session was written.
export async function writeSessionOptimization(id, { optimizedTrack, trackModelVersion, trackOptimization }) {
  const db = await openExisting();
  if (!db) return false;
  try {
    if (!db.objectStoreNames.contains('sessions')) return false;
    const tx = db.transaction('sessions', 'readwrite');
    const done = new Promise((resolve, reject) => {
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error);
    });
    let written = false;
    // A cursor updates the row in place, whether the recorder keys sessions in or beside the row.
    const cursors = tx.objectStore('sessions').openCursor();
    cursors.onsuccess = () => {
      const cursor = cursors.result;
      if (!cursor) return;
      if (String(cursor.value?.id) === String(id)) {
        cursor.update({ ...cursor.value, optimizedTrack, trackModelVersion, trackOptimization });
        written = true;
        return;
      }
      cursor.continue();
    };
    await done;
    return written;
  } finally {
    db.close();
  }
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
