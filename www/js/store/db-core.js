// The one place that opens the store database. Every transaction's errors reject; writes use
// strict durability, so a find is on disk when its save returns.
import { message } from '../i18n/index.js';
import { forgetStorageMaster, getActiveDbName } from './storage-context.js';
import { storageHooks } from './storage-hooks.js';

export const SCHEMA_VERSION = 7;

export const STORES = {
  funds: { keyPath: 'id', indexes: [['fundDateTime'], ['categoryId'], ['ownerId'], ['coinTypeId']] },
  images: { keyPath: 'id', indexes: [['fundId']] },
  settings: { keyPath: 'key', indexes: [] },
  categories: { keyPath: 'id', indexes: [] },
  owners: { keyPath: 'id', indexes: [] },
  syncMeta: { keyPath: 'key', indexes: [] },
  changes: { keyPath: 'revision', indexes: [['timestamp']] },
  coinImages: { keyPath: 'id', indexes: [['fundId'], ['coinLegacyId'], ['coinTypeId']] },
  coinTypes: { keyPath: 'id', indexes: [['sourceKey', { unique: true }], ['currency'], ['issuer'], ['ruler']] },
};
export const STORE_NAMES = Object.keys(STORES);

// A request as a promise.
export function request(req) {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

function openRequest(name, version, upgrade) {
  return new Promise((resolve, reject) => {
    const req = version === undefined ? indexedDB.open(name) : indexedDB.open(name, version);
    req.onupgradeneeded = () => upgrade?.(req.result, req.transaction);
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
    req.onblocked = () => reject(new Error(message('storage.repairBlocked')));
  });
}

// Creates what is missing; an upgrade never deletes anything.
function ensureSchema(db, tx) {
  for (const [name, spec] of Object.entries(STORES)) {
    const store = db.objectStoreNames.contains(name)
      ? tx.objectStore(name)
      : db.createObjectStore(name, { keyPath: spec.keyPath });
    for (const [index, options] of spec.indexes) {
      if (!store.indexNames.contains(index)) store.createIndex(index, index, options ?? {});
    }
  }
}

function missingStores(db) {
  return STORE_NAMES.filter((name) => !db.objectStoreNames.contains(name));
}

function deleteDatabase(name) {
  return new Promise((resolve, reject) => {
    const req = indexedDB.deleteDatabase(name);
    req.onsuccess = () => resolve();
    req.onerror = () => reject(req.error);
    req.onblocked = () => reject(new Error(message('storage.repairBlocked')));
  });
}

// Opens the database at the higher of the schema version and its own version. A database that
// lacks a store is repaired by an upgrade that adds it: in the local master this database is
// the only copy of the user's finds. It is deleted and rebuilt only when the primary copy can
// refill it completely right now.
export async function openStoreDatabase(name) {
  const probe = await openRequest(name, undefined, (db, tx) => ensureSchema(db, tx));
  const version = probe.version;
  const missing = missingStores(probe);
  probe.close();
  if (missing.length && version >= SCHEMA_VERSION && (await storageHooks().canRefillFromPrimary())) {
    console.warn('[Store] Datenbank unvollständig, wird neu aufgebaut:', missing.join(', '));
    await deleteDatabase(name);
    return openRequest(name, SCHEMA_VERSION, ensureSchema);
  }
  const target = missing.length && version >= SCHEMA_VERSION ? version + 1 : Math.max(SCHEMA_VERSION, version);
  if (missing.length) console.warn('[Store] fehlende Speicher werden ergänzt:', missing.join(', '));
  const db = await openRequest(name, target, ensureSchema);
  // Another page upgrading the database must not be blocked by this connection.
  db.onversionchange = () => db.close();
  return db;
}

// Runs work(tx) in one transaction and resolves with its result once the transaction has
// committed. work may await requests of this transaction (nothing else). Any error aborts
// the transaction and rejects. Writes are strict (on disk when this resolves) unless the caller
// says a write may be lost harmlessly.
export function transaction(db, storeNames, mode, work, { durability = 'strict' } = {}) {
  return new Promise((resolve, reject) => {
    const tx = mode === 'readwrite'
      ? db.transaction(storeNames, mode, { durability })
      : db.transaction(storeNames, mode);
    let result;
    let failure = null;
    tx.oncomplete = () => resolve(result);
    tx.onerror = (event) => reject(failure ?? event.target?.error ?? tx.error);
    tx.onabort = () => reject(failure ?? tx.error ?? new Error(message('storage.transactionAborted')));
    Promise.resolve()
      .then(() => work(tx))
      .then(
        (value) => {
          result = value;
        },
        (error) => {
          failure = error;
          try {
            tx.abort();
          } catch {
            // already finished
          }
        },
      );
  });
}

// A database of a part's own (Walks, raw tracks): opened on first use and kept; upgrade(db)
// creates what is missing. Another page upgrading it closes this connection. A failed open is
// tried again at the next use.
export function ownDatabase(name, version, upgrade) {
  let connection = null;
  return {
    open() {
      connection ??= openRequest(name, version, (db) => upgrade(db)).then((db) => {
        db.onversionchange = () => db.close();
        return db;
      });
      connection.catch(() => {
        connection = null;
      });
      return connection;
    },
    async close() {
      if (connection) (await connection.catch(() => null))?.close();
      connection = null;
    },
  };
}

export async function getAll(tx, storeName, query) {
  return request(tx.objectStore(storeName).getAll(query));
}

export async function getOne(tx, storeName, key) {
  return request(tx.objectStore(storeName).get(key));
}

let connection = null;

// The page's one connection to its store database, opened (and repaired) on first use.
export function database() {
  connection ??= openStoreDatabase(getActiveDbName());
  return connection;
}

// Closes the connection; the next use opens the database of the storage master read anew
// (a restart of the page in place, and tests).
export async function closeDatabase() {
  if (connection) (await connection.catch(() => null))?.close();
  connection = null;
  forgetStorageMaster();
}

export const closeDatabaseForTests = closeDatabase;
