// The small database quarnel-storage-meta: the chosen folder's handle, whether it is the active
// primary copy, whether changes wait for it, and the list of those changes, kept across restarts.
import { request, transaction } from '../store/index.js';

const NAME = 'quarnel-storage-meta';
let connection = null;

function open() {
  connection ??= new Promise((resolve, reject) => {
    const req = indexedDB.open(NAME, 1);
    req.onupgradeneeded = () => {
      if (!req.result.objectStoreNames.contains('meta')) req.result.createObjectStore('meta', { keyPath: 'key' });
    };
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
  return connection;
}

export async function getMeta(key) {
  const row = await transaction(await open(), ['meta'], 'readonly', (tx) => request(tx.objectStore('meta').get(key)));
  return row?.value ?? null;
}

export async function setMeta(key, value) {
  await transaction(await open(), ['meta'], 'readwrite', (tx) => {
    tx.objectStore('meta').put({ key, value });
  });
}

// Pending changes: {type: "fund" | "picture" | "deletePicture" | "data", kind?, id?}. One entry per
// thing; a newer change of the same thing replaces the older one.
// A picture's store and delete are one thing: the newer one replaces the older.
const thingType = (type) => (type === 'deletePicture' ? 'picture' : type);
const sameThing = (a, b) => thingType(a.type) === thingType(b.type) && (a.kind ?? null) === (b.kind ?? null)
  && (a.id ?? null) === (b.id ?? null);

let sequence = 0;

// Records changes, and that the folder is behind, before they are written to the folder (on disk
// before this resolves); returns the entries to clear afterwards, one per change, in one write.
export async function addPendingMany(changes) {
  const entries = changes.map((change) => ({ ...change, seq: `${Date.now()}-${(sequence += 1)}` }));
  await transaction(await open(), ['meta'], 'readwrite', async (tx) => {
    const store = tx.objectStore('meta');
    const list = (await request(store.get('pendingChanges')))?.value ?? [];
    const kept = list.filter((other) => !entries.some((entry) => sameThing(other, entry)));
    store.put({ key: 'pendingChanges', value: [...kept, ...entries] });
    store.put({ key: 'folderPrimaryDirty', value: true });
  });
  return entries;
}

export async function addPending(change) {
  return (await addPendingMany([change]))[0];
}

// Clears entries once their write has reached the folder; a newer change of the same thing
// (another seq) stays. A clear that is lost only repeats a write, so it need not wait for the disk.
// Returns how many entries remain.
export async function removePending(entries) {
  const done = new Set((Array.isArray(entries) ? entries : [entries]).map((entry) => entry.seq));
  return transaction(await open(), ['meta'], 'readwrite', async (tx) => {
    const store = tx.objectStore('meta');
    const list = ((await request(store.get('pendingChanges')))?.value ?? []).filter((other) => !done.has(other.seq));
    store.put({ key: 'pendingChanges', value: list });
    if (!list.length) store.put({ key: 'folderPrimaryDirty', value: false });
    return list.length;
  }, { durability: 'relaxed' });
}

// Drops whatever is pending for things that have just been written directly. Like a clear, a
// drop that is lost only repeats a write.
export async function dropPending(changes) {
  await transaction(await open(), ['meta'], 'readwrite', async (tx) => {
    const store = tx.objectStore('meta');
    const list = (await request(store.get('pendingChanges')))?.value ?? [];
    const kept = list.filter((other) => !changes.some((change) => sameThing(other, change)));
    if (kept.length !== list.length) store.put({ key: 'pendingChanges', value: kept });
  }, { durability: 'relaxed' });
}

// Drops every pending change: a restore replaced the data set they were changes of, and must not
// see them written over it.
export async function clearPending() {
  await transaction(await open(), ['meta'], 'readwrite', (tx) => {
    const store = tx.objectStore('meta');
    store.put({ key: 'pendingChanges', value: [] });
    store.put({ key: 'folderPrimaryDirty', value: false });
  });
}

export async function pendingChanges() {
  return (await getMeta('pendingChanges')) ?? [];
}

// Tests only.
export async function closeMetaForTests() {
  if (connection) (await connection.catch(() => null))?.close();
  connection = null;
}

// A durable list of its own under key, for changes bound for another primary copy (Walks in the
// workbook): { add(changes) → entries, remove(entries) → how many remain, all() }. A newer entry
// of the same id replaces an older one.
export function createMetaList(key) {
  let counter = 0;
  return {
    async add(changes) {
      const entries = changes.map((change) => ({ ...change, seq: `${Date.now()}-${(counter += 1)}` }));
      await transaction(await open(), ['meta'], 'readwrite', async (tx) => {
        const store = tx.objectStore('meta');
        const list = (await request(store.get(key)))?.value ?? [];
        const kept = list.filter((other) => !entries.some((entry) => entry.id === other.id));
        store.put({ key, value: [...kept, ...entries] });
      });
      return entries;
    },
    async remove(entries) {
      const done = new Set(entries.map((entry) => entry.seq));
      return transaction(await open(), ['meta'], 'readwrite', async (tx) => {
        const store = tx.objectStore('meta');
        const list = ((await request(store.get(key)))?.value ?? []).filter((other) => !done.has(other.seq));
        store.put({ key, value: list });
        return list.length;
      });
    },
    async all() {
      return (await getMeta(key)) ?? [];
    },
  };
}
