// Pictures in the device folder: one file per picture and one index, images-manifest.json,
// kept in memory for the page.
import { message } from '../i18n/index.js';
import { readFile, readJson, removeFile, writeBlobVerified, writeJsonVerified } from './folder-files.js';
import { logText } from '../records/index.js';
import { FORMATS, PATHS } from './folder-layout.js';
import { inParallel } from '../storage/index.js';

const FILE_LOOKUPS_AT_ONCE = 8;

export const IMAGE_MANIFEST = PATHS.imageManifest;
const FOLDERS = { fund: PATHS.fundImages, coin: PATHS.coinImages };
const LISTS = { fund: 'fundImages', coin: 'coinImages' };

export function pictureFileName(id, mimeType) {
  const base = String(id ?? '').replace(/[^A-Za-z0-9._-]+/g, '_').slice(0, 180) || 'image';
  const extension = { 'image/png': '.png', 'image/webp': '.webp', 'image/gif': '.gif' }[mimeType] ?? '.jpg';
  return base + extension;
}

// Lookups beside the index's lists (30,000 entries and more): entries by id, and the ids that
// use each file name, case-blind.
function makeLookup(manifest) {
  const lookup = {};
  for (const [kind, name] of Object.entries(LISTS)) {
    const byId = new Map();
    const files = new Map();
    for (const entry of manifest[name]) {
      byId.set(entry.id, entry);
      addFile(files, entry);
    }
    lookup[kind] = { byId, files };
  }
  return lookup;
}

function addFile(files, entry) {
  const key = String(entry?.file ?? '').toLowerCase();
  if (!files.has(key)) files.set(key, new Set());
  files.get(key).add(entry.id);
}

function dropFile(files, entry) {
  const ids = files.get(String(entry?.file ?? '').toLowerCase());
  ids?.delete(entry.id);
}

// Ids that clean up to the same name (or differ only in case) must not share a file.
function uniqueFileName(files, id, mimeType) {
  const name = pictureFileName(id, mimeType);
  const taken = (candidate) => {
    const ids = files.get(candidate.toLowerCase());
    return !!ids && ids.size > (ids.has(id) ? 1 : 0);
  };
  if (!taken(name)) return name;
  const dot = name.lastIndexOf('.');
  let hash = 2166136261;
  for (const character of String(id)) hash = Math.imul(hash ^ character.charCodeAt(0), 16777619) >>> 0;
  return `${name.slice(0, dot)}-${hash.toString(36)}${name.slice(dot)}`;
}

function emptyManifest() {
  const now = new Date().toISOString();
  return { ...FORMATS.imageManifest, createdAt: now, updatedAt: now, source: 'folder-primary', fundImages: [], coinImages: [] };
}

function withoutPicture(row) {
  const { blob, ...meta } = row;
  return meta;
}

const isPicture = (value) => value instanceof Blob;

// The index holds 30,000 entries and more; writing it for every added picture would make each
// add cost a rewrite of megabytes. A single add is recorded first in a small journal beside the
// index (written and checked before the add returns); the index itself is written a moment later,
// for all the adds in between, and the journal is then emptied. Reading the folder merges the
// journal into the index, so index and journal on disk always hold every returned change.
export const IMAGE_JOURNAL = PATHS.imageJournal;
const JOURNAL_FORMAT = FORMATS.imageJournal.format;
// Calls with more rows (restores, migrations) write the index directly, once.
const JOURNAL_LIMIT = 1;
const INDEX_DELAY_MS = 1000;

function applyChange(manifest, change) {
  const list = manifest[LISTS[change.kind]];
  if (!list) return;
  const id = change.removed ? change.id : change.entry?.id;
  const at = list.findIndex((entry) => entry.id === id);
  if (change.removed) {
    if (at >= 0) list.splice(at, 1);
  } else if (change.entry) {
    if (at >= 0) list[at] = change.entry;
    else list.push(change.entry);
  }
}

// canWrite tells whether the folder can be written now; a folded index waits until it can.
export function createImageStore(getRoot, { canWrite = async () => true } = {}) {
  let manifest = null;
  let lookup = null;
  // Changes that the index file on disk may not hold yet, oldest first; the journal holds them.
  let journal = [];
  let indexTimer = null;
  // Every index and journal write runs in this chain, one after the other.
  let tail = Promise.resolve();
  // A journal or index write queued in the chain but not started: later callers share it.
  const queued = { journal: null, index: null };

  function inChain(name, work) {
    if (queued[name]) return queued[name];
    const run = tail.then(() => {
      queued[name] = null;
      return work();
    });
    queued[name] = run;
    tail = run.catch(() => {});
    return run;
  }

  async function load({ force = false } = {}) {
    if (manifest && !force) return manifest;
    // Writes under way finish first: a forced read must see what they wrote.
    await tail;
    const root = await getRoot();
    const read = await readJson(root, IMAGE_MANIFEST);
    const loaded = read && read.format === FORMATS.imageManifest.format ? { ...emptyManifest(), ...read } : emptyManifest();
    loaded.fundImages ??= [];
    loaded.coinImages ??= [];
    // A journal that cannot be read stops here: taking it for empty would let the next write
    // replace it, and the pictures it records would be lost.
    const recorded = await readJson(root, IMAGE_JOURNAL);
    if (recorded !== null && (recorded?.format !== JOURNAL_FORMAT || !Array.isArray(recorded.changes))) {
      throw new Error(message('folder.jsonCheckFailed', { name: 'images-manifest-journal.json' }));
    }
    const changes = recorded?.changes ?? [];
    for (const change of changes) applyChange(loaded, change);
    manifest = loaded;
    lookup = makeLookup(loaded);
    journal = [...changes];
    if (journal.length) scheduleIndex();
    return manifest;
  }

  async function writeJournal() {
    const root = await getRoot();
    if (!journal.length) {
      await removeFile(root, IMAGE_JOURNAL);
      return;
    }
    await writeJsonVerified(root, IMAGE_JOURNAL, {
      ...FORMATS.imageJournal, updatedAt: new Date().toISOString(), changes: journal,
    });
  }

  // Writes the index with every change made so far, then the journal with those made meanwhile.
  function writeIndex() {
    clearTimeout(indexTimer);
    indexTimer = null;
    return inChain('index', async () => {
      const current = manifest;
      if (!current) return;
      const upTo = journal.length;
      current.updatedAt = new Date().toISOString();
      await writeJsonVerified(await getRoot(), IMAGE_MANIFEST, current);
      journal = journal.slice(upTo);
      await writeJournal();
    });
  }

  function scheduleIndex() {
    clearTimeout(indexTimer);
    indexTimer = setTimeout(async () => {
      indexTimer = null;
      // Without write access the journal keeps the changes until the next flush.
      if (!(await canWrite())) return;
      writeIndex().catch((error) => console.error('Quarnel Geräteordner: Bildindex konnte nicht geschrieben werden.', logText(error)));
    }, INDEX_DELAY_MS);
  }

  // Records changes: a few in the journal, many in the index at once. Resolves once they are on
  // disk, checked.
  async function record(changes) {
    journal.push(...changes);
    if (changes.length > JOURNAL_LIMIT) {
      await writeIndex();
      return;
    }
    await inChain('journal', writeJournal);
    scheduleIndex();
  }

  // Writes the index now when changes wait for it (before the folder is read as a whole).
  async function flushIndex() {
    // Reading the folder folds in a journal that a cut-off run left behind.
    await load();
    if (journal.length || indexTimer) await writeIndex();
    await tail;
  }

  // Applies a change to the index in memory and to its lookups.
  function apply(change) {
    const { byId, files } = lookup[change.kind];
    const id = change.removed ? change.id : change.entry.id;
    const previous = byId.get(id);
    if (change.removed && !previous) return;
    if (previous) {
      dropFile(files, previous);
      const list = manifest[LISTS[change.kind]];
      const at = list.indexOf(previous);
      if (change.removed) list.splice(at, 1);
      else list[at] = change.entry;
    } else {
      manifest[LISTS[change.kind]].push(change.entry);
    }
    if (change.removed) {
      byId.delete(id);
    } else {
      byId.set(id, change.entry);
      addFile(files, change.entry);
    }
  }

  // Writes the pictures of many rows, then records their entries. Returns, per row, whether it
  // is stored.
  async function storeMany(kind, rows) {
    await load();
    const root = await getRoot();
    const results = [];
    const changes = [];
    for (const row of rows) {
      if (!isPicture(row.blob)) {
        throw new Error(message('folder.pictureWithoutData', { id: row.id }));
      }
      const { byId, files } = lookup[kind];
      const existing = byId.get(row.id);
      const file = existing ? existing.file : uniqueFileName(files, row.id, row.mimeType || row.blob.type);
      await writeBlobVerified(root, `${FOLDERS[kind]}/${file}`, row.blob);
      const entry = {
        id: row.id,
        fundId: row.fundId ?? null,
        coinTypeId: row.coinTypeId ?? null,
        file,
        size: row.blob.size,
        mimeType: row.mimeType || row.blob.type || 'image/jpeg',
        meta: { ...withoutPicture(row), folderFile: file },
      };
      const change = { kind, entry };
      apply(change);
      changes.push(change);
      // The row the store keeps (without its picture) names the file it can be found under.
      row.folderFile = file;
      results.push(true);
    }
    if (changes.length) await record(changes);
    return results;
  }

  async function remove(kind, id) {
    await load();
    const entry = lookup[kind].byId.get(id);
    if (!entry) return;
    await removeFile(await getRoot(), `${FOLDERS[kind]}/${entry.file}`);
    const change = { kind, id, removed: true };
    apply(change);
    await record([change]);
  }

  // Fills in pictures from files; any failure returns the row as stored.
  async function readMany(kind, rows) {
    await load();
    const root = await getRoot();
    const { byId } = lookup[kind];
    return Promise.all(rows.map(async (row) => {
      const entry = byId.get(row?.id);
      if (!entry) return row;
      try {
        const file = await readFile(root, `${FOLDERS[kind]}/${entry.file}`);
        if (!file) return row;
        const mimeType = file.type || entry.mimeType || row.mimeType;
        return { ...entry.meta, ...row, blob: new Blob([await file.arrayBuffer()], { type: mimeType }), mimeType };
      } catch {
        return row;
      }
    }));
  }

  // The rows with their files as the folder holds them, not read: a backup of thousands of
  // pictures holds no more than their handles. A row whose file is missing stays as stored.
  async function filesOf(kind, rows) {
    await load();
    const root = await getRoot();
    const { byId } = lookup[kind];
    return inParallel(rows, FILE_LOOKUPS_AT_ONCE, async (row) => {
      const entry = byId.get(row?.id);
      const name = entry?.file ?? row?.folderFile;
      if (!name) return row;
      const file = await readFile(root, `${FOLDERS[kind]}/${name}`).catch(() => null);
      return file ? { ...(entry?.meta ?? {}), ...row, blob: file, mimeType: file.type || entry?.mimeType || row.mimeType } : row;
    });
  }

  return {
    load, storeMany, remove, readMany, filesOf, flushIndex,
    entries: (kind) => manifest?.[LISTS[kind]] ?? [],
    // A journal not yet folded into the index stays on disk and is read with the folder again.
    forget: () => {
      clearTimeout(indexTimer);
      indexTimer = null;
      manifest = null;
      lookup = null;
      journal = [];
    },
  };
}
