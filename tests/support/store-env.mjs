// A fresh, empty IndexedDB and store connection for each page test of the store.
import './page-env.mjs';
import { IDBFactory } from 'fake-indexeddb';
import { closeDatabaseForTests } from '../../www/js/store/db-core.js';
import { resetStorageContextForTests } from '../../www/js/store/storage-context.js';
import { setStorageHooks } from '../../www/js/store/storage-hooks.js';

export async function freshStore({ master = 'local', hooks = null } = {}) {
  await closeDatabaseForTests();
  globalThis.indexedDB = new IDBFactory();
  globalThis.localStorage.clear();
  if (master === 'drive') globalThis.localStorage.setItem('quarnel.storageMaster', 'drive');
  resetStorageContextForTests();
  setStorageHooks(hooks);
}

// Hooks that record every call, answering like "Local only" unless told otherwise.
export function recordingHooks(overrides = {}) {
  const calls = [];
  const hooks = {
    calls,
    async storePictures(rows) {
      calls.push(['storePictures', rows.map((row) => row.id)]);
      return rows.map(() => false);
    },
    async deletePicture(row) {
      calls.push(['deletePicture', row.id]);
    },
    async fundChanged(id, find) {
      calls.push(['fundChanged', id, find]);
    },
    async fundsChanged(ids) {
      calls.push(['fundsChanged', ids]);
    },
    async dataChanged(kind, id) {
      calls.push(['dataChanged', kind, id]);
    },
    ...overrides,
  };
  return hooks;
}

// Opens a raw database with the given stores at a version, for repair and migration fixtures.
export function createRawDatabase(name, version, stores, rows = {}) {
  return new Promise((resolve, reject) => {
    const open = globalThis.indexedDB.open(name, version);
    open.onupgradeneeded = () => {
      for (const [store, keyPath] of Object.entries(stores)) open.result.createObjectStore(store, { keyPath });
    };
    open.onsuccess = () => {
      const db = open.result;
      const names = Object.keys(rows);
      if (!names.length) {
        db.close();
        resolve();
        return;
      }
      const tx = db.transaction(names, 'readwrite');
      for (const [store, list] of Object.entries(rows)) for (const row of list) tx.objectStore(store).put(row);
      tx.oncomplete = () => {
        db.close();
        resolve();
      };
      tx.onerror = () => reject(tx.error);
    };
    open.onerror = () => reject(open.error);
  });
}
