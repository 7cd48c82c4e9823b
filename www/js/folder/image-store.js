// Pictures in the device folder: one file per picture and one index, images-manifest.json,
// kept in memory for the page and written once per operation.
import { message } from '../i18n/message.js';
import { readFile, readJson, removeFile, writeBlobVerified, writeJsonVerified } from './folder-files.js';

export const IMAGE_MANIFEST = 'Quarnel/images-manifest.json';
const FOLDERS = { fund: 'Quarnel/fund-images', coin: 'Quarnel/coin-images' };
const LISTS = { fund: 'fundImages', coin: 'coinImages' };

export function pictureFileName(id, mimeType) {
  const base = String(id ?? '').replace(/[^A-Za-z0-9._-]+/g, '_').slice(0, 180) || 'image';
  const extension = { 'image/png': '.png', 'image/webp': '.webp', 'image/gif': '.gif' }[mimeType] ?? '.jpg';
  return base + extension;
}

// Ids that clean up to the same name (or differ only in case) must not share a file.
function uniqueFileName(list, id, mimeType) {
  const name = pictureFileName(id, mimeType);
  const taken = (candidate) => list.some((entry) => entry.id !== id && entry.file.toLowerCase() === candidate.toLowerCase());
  if (!taken(name)) return name;
  const dot = name.lastIndexOf('.');
  let hash = 2166136261;
  for (const character of String(id)) hash = Math.imul(hash ^ character.charCodeAt(0), 16777619) >>> 0;
  return `${name.slice(0, dot)}-${hash.toString(36)}${name.slice(dot)}`;
}

function emptyManifest() {
  const now = new Date().toISOString();
  return { format: 'quarnel-folder-images', version: 2, createdAt: now, updatedAt: now, source: 'folder-primary', fundImages: [], coinImages: [] };
}

function withoutPicture(row) {
  const { blob, ...meta } = row;
  return meta;
}

const isPicture = (value) => value instanceof Blob;

export function createImageStore(getRoot) {
  let manifest = null;

  async function load({ force = false } = {}) {
    if (manifest && !force) return manifest;
    const read = await readJson(await getRoot(), IMAGE_MANIFEST);
    manifest = read && read.format === 'quarnel-folder-images' ? { ...emptyManifest(), ...read } : emptyManifest();
    manifest.fundImages ??= [];
    manifest.coinImages ??= [];
    return manifest;
  }

  // Changes to the in-memory index, and how many of them the file on disk holds: a change made
  // while a write runs is not counted as written.
  let changes = 0;
  let written = 0;
  // One index write at a time. Changes made while one runs share the single write that follows
  // it, so pictures added together cost one index write, and each caller still returns only once
  // a write that holds its entry is verified on disk.
  let running = null;
  let following = null;

  async function writeIndex() {
    const upTo = changes;
    manifest.updatedAt = new Date().toISOString();
    await writeJsonVerified(await getRoot(), IMAGE_MANIFEST, manifest);
    written = Math.max(written, upTo);
  }

  function save() {
    if (following) return following;
    const begin = () => {
      following = null;
      const run = writeIndex();
      running = run;
      run.catch(() => {}).then(() => {
        if (running === run) running = null;
      });
      return run;
    };
    if (!running) return begin();
    following = running.then(begin, begin);
    return following;
  }

  function entries(kind) {
    return manifest[LISTS[kind]];
  }

  // Writes the pictures of many rows, then the index once. Returns, per row, whether it is stored.
  async function storeMany(kind, rows) {
    await load();
    const root = await getRoot();
    const results = [];
    let changed = false;
    for (const row of rows) {
      if (!isPicture(row.blob)) {
        throw new Error(message('folder.pictureWithoutData', { id: row.id }));
      }
      const list = entries(kind);
      const existing = list.findIndex((entry) => entry.id === row.id);
      const file = existing >= 0 ? list[existing].file : uniqueFileName(list, row.id, row.mimeType || row.blob.type);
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
      if (existing >= 0) list[existing] = entry;
      else list.push(entry);
      // The row the store keeps (without its picture) names the file it can be found under.
      row.folderFile = file;
      changes += 1;
      changed = true;
      results.push(true);
    }
    if (changed) await save();
    return results;
  }

  async function remove(kind, id) {
    await load();
    const list = entries(kind);
    const index = list.findIndex((entry) => entry.id === id);
    if (index < 0) return;
    await removeFile(await getRoot(), `${FOLDERS[kind]}/${list[index].file}`);
    list.splice(index, 1);
    changes += 1;
    await save();
  }

  // Fills in pictures from files; any failure returns the row as stored.
  async function readMany(kind, rows) {
    await load();
    const root = await getRoot();
    const byId = new Map(entries(kind).map((entry) => [entry.id, entry]));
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

  return {
    load, storeMany, remove, readMany,
    entries: (kind) => manifest?.[LISTS[kind]] ?? [],
    forget: () => { manifest = null; changes = 0; written = 0; },
  };
}
