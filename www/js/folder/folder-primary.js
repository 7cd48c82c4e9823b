// The device folder as the primary copy: the storage hooks of the store, the two write queues,
// the refill at start, activation and the reset to the initial state. Every change is first
// recorded as pending in the meta database and cleared only once it is verified in the folder,
// so nothing whose save returned is lost, whatever stops the write.
import { hasDesktopHost, invokeHost } from '../host/host-bridge.js';
import { message } from '../i18n/message.js';
import { DEFAULT_CATEGORIES, DEFAULT_SETTINGS, effectiveSettings, isAbsent, isFixedCategory, makeUUID, nowIso } from '../store/records.js';
import { isDriveMaster, isLocalMaster } from '../store/storage-context.js';
import {
  countRows, putRows, readRow, readRows, readStores, readWorkingSyncState, replaceDataSet, replaceRowIfUnchanged, resetWorkingCopy,
  STORE_NAMES,
} from '../store/working-copy.js';
import { setStorageHooks } from '../store/storage-hooks.js';
import { readDataLists, recordsSetAside, writeDataFiles } from './data-files.js';
import { assertReadable, listJsonFiles, readJson, readText, removeFile, writeText } from './folder-files.js';
import {
  ensureBatchMaster, forgetFundManifest, FUNDS_DIR, readAllFinds, writeAllFinds, writeFindChanges, writeRevision,
} from './fund-batches.js';
import { createImageStore } from './image-store.js';
import { PATHS } from './folder-layout.js';
import { asideNotice, isUsableKey, setAsideInvalidKeys } from './invalid-keys.js';
import { addPending, addPendingMany, dropPending, getMeta, pendingChanges, removePending, setMeta } from './storage-meta.js';
import { createPendingQueue } from '../storage/pending-queue.js';
import { replacingAll } from '../store/write-gate.js';
import { logText } from '../ui/error-text.js';

const STORE_OF = { fund: 'images', coin: 'coinImages' };

let root = null;
let enabled = false;
const images = createImageStore(async () => root, { canWrite: () => canWrite() });
const listeners = new Set();

export function onFolderStateChanged(listener) {
  listeners.add(listener);
}

function announce() {
  for (const listener of listeners) listener();
}

const workingCopy = readStores;
const syncState = readWorkingSyncState;

export async function storedFolderHandle() {
  if (root) return root;
  let handle = await getMeta('folderHandle');
  if (!handle) {
    // Older installations kept the handle in the store's settings.
    const old = await readRow('settings', 'quarnel-folder-handle').catch(() => null);
    if (old?.value) {
      handle = old.value;
      await setMeta('folderHandle', handle);
    }
  }
  return handle;
}

async function hasPermission(handle, mode) {
  try {
    return (await handle?.queryPermission?.({ mode })) === 'granted';
  } catch {
    return false;
  }
}

export async function hasWritePermission(handle = root) {
  return hasPermission(handle, 'readwrite');
}

async function canWrite() {
  return enabled && !linkBlock && isLocalMaster() && !!root && hasWritePermission(root);
}

// A link under Quarnel/ that leads out of the chosen folder would let a write land, or a delete
// happen, outside it. Only the host sees links and knows the folder's path; while one is there,
// the folder is neither read nor written (changes wait as when access is missing).
let linkBlock = '';

// After a grant (granted), the host has seen the folder and must be able to check it; before one
// (a start), it may not know a folder granted by an older version yet, and "Beheben" checks again.
async function linkLeadingOutside(handle, { granted = true } = {}) {
  if (!hasDesktopHost()) return '';
  const result = await invokeHost('device_folder_links', { name: handle.name });
  const entry = Array.isArray(result?.outside) ? result.outside[0] : null;
  if (entry) return message('folder.linkLeadsOutside', { entry: String(entry) });
  return granted && result?.checked !== true ? message('folder.bannerCheckFailed') : '';
}

// Why the folder is neither read nor written now ("" when nothing stops it).
export function folderBlock() {
  return linkBlock;
}

// Writes the finds with these ids as the working copy holds them (absent ones as deleted), in
// one change of the folder.
async function writeFinds(ids) {
  const finds = await readRows('funds', ids);
  const state = await syncState();
  const manifest = await ensureBatchMaster(root, { workingFinds: async () => (await workingCopy(['funds'])).funds, state });
  await writeFindChanges(root, manifest, new Map(ids.map((id, i) => [String(id), finds[i] ?? null])), state);
}

// Runs one pending change against the folder; throws when it cannot be written now.
async function writeChange(change) {
  if (change.type === 'fund') {
    await writeFinds([change.id]);
  } else if (change.type === 'picture') {
    const name = STORE_OF[change.kind];
    const row = await readRow(name, change.id);
    if (!(row?.blob instanceof Blob)) return; // gone, or already in the folder
    await images.storeMany(change.kind, [row]);
    const { blob, ...stripped } = row;
    // Only the row that was written drops its picture; a newer save keeps its own.
    const current = await replaceRowIfUnchanged(name, row, () => ({
      ...stripped, folderFile: images.entries(change.kind).find((e) => e.id === row.id)?.file,
    }));
    // Deleted while its file was written: the file must not bring it back.
    if (!current) await images.remove(change.kind, row.id);
  } else if (change.type === 'deletePicture') {
    await images.remove(change.kind, change.id);
  } else if (change.type === 'data') {
    await writeAllDataFiles();
  }
}

// What the user is told about records of the folder that the working copy could not take
// (empty when there are none, or the folder cannot be read now).
export async function folderNotice() {
  if (!enabled || !root || !(await hasPermission(root, 'read'))) return '';
  try {
    const aside = await recordsSetAside(root);
    await images.load();
    const pictures = (kind) => images.entries(kind).filter((entry) => !isUsableKey(entry?.id)).map((entry) => entry.meta ?? entry);
    return asideNotice({
      coinTypes: { file: 'coin-types.json' }, categories: { file: 'categories.json' }, owners: { file: 'owners.json' },
      fundImages: { file: 'images-manifest.json' }, coinImages: { file: 'images-manifest.json' },
    }, { ...aside, fundImages: pictures('fund'), coinImages: pictures('coin') });
  } catch {
    return '';
  }
}

async function writeAllDataFiles() {
  const data = await workingCopy(['coinTypes', 'categories', 'owners', 'settings']);
  const fundCount = (await countRows(['funds'])).funds;
  const settings = effectiveSettings(data.settings.find((row) => row.key === 'app')?.value);
  // Records the working copy could not take stay in their files as they were.
  const aside = await recordsSetAside(root);
  await writeDataFiles(root, {
    coinTypes: [...data.coinTypes, ...aside.coinTypes],
    categories: [...data.categories, ...aside.categories],
    owners: [...data.owners, ...aside.owners],
    settings,
    syncState: await syncState(), fundCount,
  });
}


// Every change is recorded as pending in the meta database before the caller's save returns, and
// leaves that list only once it is verified in the folder. Finds and pictures go through the
// "find" chain, the data files through the "data" chain; find changes waiting together are
// written as one change of the folder (each affected batch once, the manifest once).
const queue = createPendingQueue({
  list: { add: addPendingMany, remove: removePending, all: pendingChanges },
  canWrite,
  write: writeChange,
  writeGroup: (entries) => writeFinds(entries.map((entry) => entry.id)),
  groupOf: (entry) => (entry.type === 'fund' ? 'finds' : null),
  announce,
  describe: (entry) => (entry.type === 'fund' ? 'Quarnel Fund-Batch konnte nicht gespeichert werden.' : 'Quarnel Geräteordner: Hintergrundspeicherung fehlgeschlagen.'),
});

// Runs work in the find chain and hands its failure to the caller.
async function inFindChain(work) {
  let failure = null;
  await queue.inChain('find', async () => {
    try {
      await work();
    } catch (error) {
      failure = error;
    }
  });
  if (failure) throw failure;
}

// Writes every change that waits for the folder, oldest first. Returns how many remain.
export async function replayPendingChanges() {
  const remaining = await queue.replay('find');
  // Picture changes that a cut-off run left in the journal go into the index now.
  if (await canWrite()) {
    await images.flushIndex().catch((error) => console.error('Quarnel Geräteordner: Bildindex konnte nicht geschrieben werden.', logText(error)));
  }
  return remaining;
}

const hooks = {
  mode: 'folder',
  async storePictures(rows, kind) {
    const withPictures = rows.map((row) => row?.blob instanceof Blob);
    if (!withPictures.some(Boolean)) return rows.map(() => false);
    const pictures = rows.filter((row, i) => withPictures[i]);
    if (await canWrite()) {
      try {
        // The file and the index entry are on disk before the save returns: the working copy
        // alone is no safe place, the engine may drop it after a crash.
        await images.storeMany(kind, pictures);
        for (const row of pictures) await dropPending({ type: 'picture', kind, id: row.id });
        return withPictures;
      } catch (error) {
        console.error('Quarnel Geräteordner: Bild konnte nicht gespeichert werden.', logText(error));
      }
    }
    // The picture stays in the working copy's row until the folder takes it.
    for (const row of pictures) await addPending({ type: 'picture', kind, id: row.id });
    announce();
    return rows.map(() => false);
  },
  async readPictures(rows, kind) {
    if (!root || linkBlock || !(await hasPermission(root, 'read'))) return rows;
    try {
      return await images.readMany(kind, rows);
    } catch {
      return rows;
    }
  },
  async deletePicture(row, kind) {
    if (await canWrite()) {
      try {
        await images.remove(kind, row.id);
        return;
      } catch (error) {
        console.error('Quarnel Geräteordner: Bild konnte nicht entfernt werden.', logText(error));
      }
    }
    await addPending({ type: 'deletePicture', kind, id: row.id });
  },
  // The save returns once its find is in the folder (when the folder can be written now), not
  // only in the working copy: the engine may discard its whole database after a crash.
  async fundChanged(id) {
    await queue.hand('find', [{ type: 'fund', id: String(id) }]);
  },
  async fundsChanged(ids) {
    await queue.hand('find', ids.map((id) => ({ type: 'fund', id: String(id) })));
  },
  // The data write reads the working copy when it starts, so requests made before share it. The
  // change is in the folder (or pending) when this returns: the working copy alone is no safe place.
  async dataChanged(kind) {
    // Pictures reach the folder through the picture hooks; the data files do not hold them.
    if (kind === 'image' || kind === 'coinImage') return;
    await queue.schedule('data', { type: 'data' });
  },
  async waitForPendingFundWrites() {
    await flushFolderWrites();
  },
  async refillAtStart() {
    const result = await refillWorkingCopy();
    if (result.error) console.error('[Geräteordner] Auffüllen fehlgeschlagen:', logText(result.error));
  },
  async canRefillFromPrimary() {
    if (!enabled || !root || (await pendingChanges()).length) return false;
    try {
      await assertReadable(root);
      return (await readJson(root, PATHS.fundManifest)) !== null;
    } catch {
      return false;
    }
  },
  async afterInit() {
    setTimeout(() => {
      queue.inChain('find', async () => {
        if (!(await canWrite())) return;
        try {
          await ensureBatchMaster(root, { workingFinds: async () => (await workingCopy(['funds'])).funds, state: await syncState() });
        } catch (error) {
          console.warn('Quarnel 200er-Fundmigration wird später erneut versucht.', logText(error));
        }
      });
    }, 1200);
  },
};

// Reads the folder's state when the page loads and installs the hooks when it is the primary copy.
export async function loadFolderPrimary() {
  forgetFundManifest();
  root = null;
  enabled = false;
  images.forget();
  setStorageHooks(null);
  if (!isLocalMaster()) return;
  root = await storedFolderHandle();
  enabled = (await getMeta('folderPrimaryEnabled')) === true;
  linkBlock = '';
  if (enabled && root) {
    linkBlock = await linkLeadingOutside(root, { granted: false }).catch((error) => {
      console.error('Quarnel Geräteordner: Verweise im Ordner konnten nicht geprüft werden.', logText(error));
      return '';
    });
    setStorageHooks(hooks);
  }
}

export async function getFolderPrimaryStatus() {
  const handle = root ?? (await storedFolderHandle());
  let permission = 'unknown';
  try {
    permission = handle ? await handle.queryPermission({ mode: 'readwrite' }) : 'none';
  } catch {
    permission = 'unknown';
  }
  return {
    enabled,
    dirty: (await getMeta('folderPrimaryDirty')) === true || (await pendingChanges()).length > 0,
    handleName: handle?.name ?? '',
    permission,
  };
}

export function isFolderPrimaryEnabled() {
  return enabled;
}

// Files whose presence means the folder holds a data set (revision.json may be lost on its own).
const DATA_SET_FILES = [
  PATHS.revision, PATHS.fundManifest, PATHS.dataManifest, PATHS.oldFunds, PATHS.categories, PATHS.owners, PATHS.coinTypes,
  PATHS.settings, PATHS.imageManifest,
];

// Whether the folder holds a data set: any of its data files or a find file. A folder that cannot
// be read throws: it is never "empty".
export async function folderHoldsData(handle = root) {
  await assertReadable(handle);
  for (const path of DATA_SET_FILES) {
    if ((await readJson(handle, path)) !== null) return true;
  }
  return (await listJsonFiles(handle, FUNDS_DIR)).length > 0;
}

// The folder's revision; a lost revision.json is written again from the find manifest's.
async function folderRevision(manifest, state) {
  const stored = await readJson(root, PATHS.revision);
  if (Number.isInteger(stored?.revision)) return stored.revision;
  const revision = Number.isInteger(manifest?.revision) ? manifest.revision : 0;
  if (stored === null && (await canWrite())) await writeRevision(root, { ...state, revision });
  return revision;
}

async function imageRowsFromManifest(kind) {
  return images.entries(kind).map((entry) => ({
    ...(entry.meta ?? {}),
    id: entry.id,
    fundId: kind === 'fund' ? (entry.fundId ?? entry.meta?.fundId ?? null) : null,
    ...(kind === 'coin' ? { coinTypeId: entry.coinTypeId ?? entry.meta?.coinTypeId ?? null } : {}),
    mimeType: entry.mimeType,
    folderFile: entry.file,
  }));
}

// Fills the working copy from the folder unless it is already current. Errors are returned.
export async function refillWorkingCopy() {
  if (!isLocalMaster() || !enabled || !root) return { skipped: true };
  // Without access (after a restart, until "Beheben") there is nothing to read yet.
  if (!(await hasPermission(root, 'read'))) return { skipped: true, permission: false };
  if (linkBlock) return { error: new Error(linkBlock) };
  // No change of the store and no folder write may run between reading the folder and replacing
  // the working copy: the replacement would overwrite it.
  return replacingAll(() => holdingQueues(refillNow));
}

// Runs work with both queues held (nothing else writes to the folder meanwhile).
async function holdingQueues(work) {
  let result;
  await queue.inChainReporting('data', () => queue.inChainReporting('find', async () => {
    result = await work();
  }));
  return result;
}

async function refillNow() {
  try {
    await assertReadable(root);
    forgetFundManifest();
    // Changes that have not reached the folder go there first; a working copy that still holds
    // unsent changes is never replaced.
    await queue.replayNow();
    if ((await pendingChanges()).length > 0) return { kept: true, pending: true };
    const state = await syncState();
    const dbFinds = (await workingCopy(['funds'])).funds;
    const manifest = await ensureBatchMaster(root, { workingFinds: async () => dbFinds, state });
    const revision = await folderRevision(manifest, state);
    await images.load({ force: true });
    const counts = await countRows(['images', 'coinImages']);
    const keep = localStorage.getItem('quarnel.workingCacheMaster') === 'device' && dbFinds.length > 0
      && dbFinds.length === manifest.count && (state.revision ?? 0) >= revision
      && counts.images === images.entries('fund').length && counts.coinImages === images.entries('coin').length;
    if (keep) return { kept: true };

    const finds = await readAllFinds(root, manifest);
    const { coinTypes, categories, owners } = await readDataLists(root);
    const settingsFile = await readJson(root, PATHS.settings);
    if (settingsFile === undefined) throw new Error(message('folder.jsonCheckFailed', { name: 'settings.json' }));
    // One record the working copy cannot hold must not cost the user the whole folder.
    const lists = {
      coinTypes: { file: 'coin-types.json', rows: coinTypes },
      categories: { file: 'categories.json', rows: categories },
      owners: { file: 'owners.json', rows: owners },
      fundImages: { file: 'images-manifest.json', rows: await imageRowsFromManifest('fund') },
      coinImages: { file: 'images-manifest.json', rows: await imageRowsFromManifest('coin') },
    };
    const { usable, aside } = setAsideInvalidKeys(lists);
    const notice = asideNotice(lists, aside);
    if (notice) console.warn('Quarnel Geräteordner:', notice);
    await replaceDataSet({
      funds: finds,
      coinTypes: usable.coinTypes,
      categories: usable.categories.length ? usable.categories : DEFAULT_CATEGORIES.map((c) => ({ ...c })),
      owners: usable.owners,
      images: usable.fundImages,
      coinImages: usable.coinImages,
      settings: { ...effectiveSettings(settingsFile?.value), storageMode: 'local' },
    }, revision, { lastCacheMaster: 'device', lastCacheAt: nowIso() });
    localStorage.setItem('quarnel.workingCacheMaster', 'device');
    return { refilled: true, finds: finds.length };
  } catch (error) {
    return { error };
  }
}

function isInitialState(data, state) {
  const categories = [...data.categories].sort((a, b) => a.id.localeCompare(b.id));
  const defaults = DEFAULT_CATEGORIES.map((c) => ({ ...c })).sort((a, b) => a.id.localeCompare(b.id));
  const settings = data.settings.find((row) => row.key === 'app')?.value;
  return ['funds', 'images', 'owners', 'coinTypes', 'coinImages', 'changes'].every((name) => data[name].length === 0)
    && JSON.stringify(categories) === JSON.stringify(defaults)
    && JSON.stringify(settings) === JSON.stringify({ ...DEFAULT_SETTINGS, storageMode: 'folder' })
    && (state?.revision ?? 0) === 0 && (state?.lastSyncRevision ?? 0) === 0 && !state?.lastSyncAt && !state?.lastSyncSource;
}

// Empties the working copy to the initial state of a new folder. Reports whether anything changed;
// a working copy already in that state keeps even its device id.
export async function resetToInitialState() {
  const data = await workingCopy(STORE_NAMES.filter((name) => name !== 'syncMeta'));
  const state = await syncState();
  if (isInitialState(data, state)) {
    localStorage.setItem('quarnel.workingCacheMaster', 'device');
    return false;
  }
  await resetWorkingCopy({
    categories: DEFAULT_CATEGORIES,
    settings: { ...DEFAULT_SETTINGS, storageMode: 'folder' },
    syncState: {
      deviceId: makeUUID(), deviceName: '', role: 'windows', primaryDeviceId: '', revision: 0, lastSyncRevision: 0,
      lastSyncAt: null, lastSyncSource: null, lastExportAt: null,
    },
  });
  localStorage.setItem('quarnel.workingCacheMaster', 'device');
  return true;
}

// The working copy's pictures with their data, read through the folder active so far (rows of
// a previous folder keep no picture themselves). A picture that cannot be read stops the switch.
async function picturesWithData(kind, rows) {
  const read = root ? await images.readMany(kind, rows) : rows;
  for (const row of read) {
    if (!(row.blob instanceof Blob)) throw new Error(message('folder.readFailed', { path: row.folderFile ?? row.id, reason: row.id }));
  }
  return read;
}

// Writes finds and their pictures (and, for a whole working copy, the data files) into the folder.
async function copyIntoFolder(finds, pictures, { allData }) {
  const state = await syncState();
  if (allData) {
    await writeAllFinds(root, finds, state);
  } else if (finds.length) {
    const manifest = await ensureBatchMaster(root, { state });
    await writeAllFinds(root, [...(await readAllFinds(root, manifest)), ...finds], state);
  }
  for (const [kind, rows] of Object.entries(pictures)) {
    if (!rows.length) continue;
    await images.storeMany(kind, rows);
    await putRows(STORE_OF[kind], rows.map(({ blob, ...stripped }) => ({
      ...stripped, folderFile: images.entries(kind).find((e) => e.id === stripped.id)?.file,
    })));
  }
  if (allData) await writeAllDataFiles();
}

// The working copy's records that finds moving into a folder with data point at and that the
// folder lacks: without them the refill would leave those finds pointing at nothing. For ids
// both have, the folder's version stays.
async function recordsToCarry(handle, finds, data) {
  const lists = await readDataLists(handle);
  const wanted = (field) => new Set(finds.map((find) => find[field]).filter((id) => !isAbsent(id)));
  const absent = (rows, ids, inFolder) => {
    const present = new Set(inFolder.map((row) => row.id));
    return rows.filter((row) => ids.has(row.id) && !present.has(row.id));
  };
  const categoryIds = wanted('categoryId');
  const carried = {
    categories: absent(data.categories.filter((category) => !isFixedCategory(category.id)), categoryIds, lists.categories),
    owners: absent(data.owners, wanted('ownerId'), lists.owners),
    coinTypes: absent(data.coinTypes, wanted('coinTypeId'), lists.coinTypes),
  };
  const typeIds = new Set(carried.coinTypes.map((type) => type.id));
  return { lists, carried, coinPictures: data.coinImages.filter((row) => typeIds.has(row.coinTypeId)) };
}

// Adds carried records to the folder's data files, keeping its settings and revision.
async function writeCarriedRecords({ lists, carried }) {
  if (!Object.values(carried).some((rows) => rows.length)) return;
  const settingsFile = await readJson(root, PATHS.settings);
  const revision = await readJson(root, PATHS.revision);
  const manifest = await ensureBatchMaster(root, { state: await syncState() });
  await writeDataFiles(root, {
    coinTypes: [...lists.coinTypes, ...carried.coinTypes],
    categories: [...(lists.categories.length ? lists.categories : DEFAULT_CATEGORIES.map((c) => ({ ...c }))), ...carried.categories],
    owners: [...lists.owners, ...carried.owners],
    settings: effectiveSettings(settingsFile?.value),
    syncState: revision ?? (await syncState()),
    fundCount: manifest.count,
  });
}

// Whether the working copy holds anything a new folder must not lose: records, categories of the
// user's own, or settings other than the defaults.
function hasOwnData(data) {
  const defaults = new Set(DEFAULT_CATEGORIES.map((category) => category.id));
  const settings = data.settings.find((row) => row.key === 'app')?.value ?? {};
  const ownSettings = Object.entries(settings).some(([key, value]) => key !== 'storageMode'
    && JSON.stringify(value) !== JSON.stringify(DEFAULT_SETTINGS[key]));
  return ['funds', 'images', 'owners', 'coinTypes', 'coinImages'].some((name) => data[name].length)
    || data.categories.some((category) => !defaults.has(category.id)) || ownSettings;
}

function refuseInDriveMaster() {
  if (isDriveMaster()) throw new Error(message('folder.driveLocked'));
}

// Makes a folder (the one just chosen, else the stored one) the primary copy and stores it.
// Returns whether the page must start anew. Nothing of the working copy is lost: finds (with
// their pictures and the records they point at) that the new folder lacks are written into it
// first. When activation fails, the folder active before stays active and stored.
export async function activateFolder(chosen = null) {
  refuseInDriveMaster();
  const handle = chosen ?? (await getMeta('folderHandle'));
  if (!handle) throw new Error(message('folder.noFolderChosen'));
  if ((await handle.requestPermission({ mode: 'readwrite' })) !== 'granted') throw new Error(message('folder.writeRefused'));
  const block = await linkLeadingOutside(handle);
  if (block) throw new Error(block);
  const holdsData = await folderHoldsData(handle);
  // Changes that still wait for the folder used so far go there before it is left.
  if (root && enabled && root !== handle) await replayPendingChanges();
  const data = await workingCopy(['funds', 'images', 'owners', 'coinTypes', 'coinImages', 'categories', 'settings']);

  let missing = data.funds;
  let carry = null;
  if (holdsData) {
    forgetFundManifest();
    const manifest = await ensureBatchMaster(handle, { state: await syncState() });
    const inFolder = new Set(manifest.batches.flatMap((entry) => entry.ids));
    missing = data.funds.filter((find) => !inFolder.has(String(find.id)));
    carry = await recordsToCarry(handle, missing, data);
  }
  const missingIds = new Set(missing.map((find) => find.id));
  // Pictures are read through the folder used so far, before the switch.
  const pictures = {
    fund: await picturesWithData('fund', data.images.filter((row) => !holdsData || missingIds.has(row.fundId))),
    coin: await picturesWithData('coin', holdsData ? carry.coinPictures : data.coinImages),
  };

  const previous = {
    root, enabled, linkBlock, cacheMaster: localStorage.getItem('quarnel.workingCacheMaster'), pending: await pendingChanges(), pictures,
  };
  root = handle;
  enabled = true;
  // The new folder's own check has passed; a block of the folder left behind does not apply.
  linkBlock = '';
  images.forget();
  forgetFundManifest();
  setStorageHooks(hooks);
  try {
    await setMeta('folderPrimaryEnabled', true);
    let mustRestart;
    if (holdsData) {
      await copyIntoFolder(missing, pictures, { allData: false });
      await writeCarriedRecords(carry);
      localStorage.removeItem('quarnel.workingCacheMaster');
      const result = await refillWorkingCopy();
      if (result.error) throw result.error;
      mustRestart = true;
    } else if (hasOwnData(data)) {
      await copyIntoFolder(data.funds, pictures, { allData: true });
      localStorage.setItem('quarnel.workingCacheMaster', 'device');
      mustRestart = true;
    } else {
      mustRestart = await resetToInitialState();
    }
    if (chosen) await setMeta('folderHandle', handle);
    return mustRestart;
  } catch (error) {
    await returnTo(previous);
    throw error;
  }
}

// Undoes a failed activation: the folder active before (or none) is active again, with the
// changes that were waiting for it.
async function returnTo(previous) {
  root = previous.root;
  enabled = previous.enabled && !!previous.root;
  linkBlock = previous.linkBlock;
  images.forget();
  forgetFundManifest();
  setStorageHooks(enabled ? hooks : null);
  if (previous.cacheMaster === null) localStorage.removeItem('quarnel.workingCacheMaster');
  else localStorage.setItem('quarnel.workingCacheMaster', previous.cacheMaster);
  await setMeta('folderPrimaryEnabled', enabled).catch((error) => console.error('Quarnel Geräteordner:', logText(error)));
  for (const { seq, ...change } of previous.pending) await addPending(change).catch(() => {});
  // Picture rows that gave their data to the new folder get it back.
  for (const [kind, rows] of Object.entries(previous.pictures)) {
    if (rows.length) await putRows(STORE_OF[kind], rows).catch((error) => console.error('Quarnel Geräteordner:', logText(error)));
  }
  announce();
}

/** The name of the folder that is the primary copy now, or "" when there is none. */
export function activeFolderName() {
  return enabled && root ? root.name : '';
}

export async function disableFolderPrimary() {
  enabled = false;
  await setMeta('folderPrimaryEnabled', false);
  await setMeta('folderPrimaryDirty', false);
  setStorageHooks(null);
  const settings = await readRow('settings', 'app');
  await putRows('settings', [{ key: 'app', value: { ...effectiveSettings(settings?.value), storageMode: 'local' } }]);
}

// Restores (backups, mirror): all finds as fresh batches, reported as they go.
export async function folderReplaceAllFundFiles(finds, progress) {
  refuseInDriveMaster();
  if (!enabled || !root) throw new Error(message('folder.noFolderChosen'));
  return writeAllFinds(root, finds, await syncState(), progress);
}

// Write access check for the banner: asks for permission, proves a write, replays what waits.
export async function fixWriteAccess() {
  refuseInDriveMaster();
  const handle = root ?? (await storedFolderHandle());
  if (!handle) throw new Error(message('folder.noStoredFolder'));
  if ((await handle.requestPermission({ mode: 'readwrite' })) !== 'granted') throw new Error(message('folder.writeRefused'));
  root = handle;
  linkBlock = await linkLeadingOutside(handle);
  if (linkBlock) {
    announce();
    throw new Error(linkBlock);
  }
  const probe = PATHS.writeTest;
  const text = `Quarnel write test ${Date.now()}`;
  await writeText(handle, probe, text);
  if ((await readText(handle, probe)) !== text) throw new Error(message('folder.writeCheckFailed'));
  await removeFile(handle, probe);
  // An emptied folder means a fresh start, unless changes still wait for it.
  if (enabled && !(await folderHoldsData(handle)) && !(await pendingChanges()).length) {
    return { reset: await resetToInitialState() };
  }
  // Through the find queue, so that it never races a queued find write.
  await inFindChain(async () => {
    await ensureBatchMaster(root, { workingFinds: async () => (await workingCopy(['funds'])).funds, state: await syncState() });
  });
  await replayPendingChanges();
  if (!enabled) return { reset: false };
  // A start without access could not read the folder: it may hold finds the working copy lacks,
  // or newer versions of them.
  const result = await refillWorkingCopy();
  return { reset: false, refilled: !!result.refilled, refillError: result.error ?? null };
}

// Runs a scheduled data write now and waits for both queues (restores and tests).
export async function flushFolderWrites() {
  // A picture index that cannot be written now keeps its journal; the find writes still finish.
  if (await canWrite()) {
    await images.flushIndex().catch((error) => console.error('Quarnel Geräteordner: Bildindex konnte nicht geschrieben werden.', logText(error)));
  }
  await queue.flush();
}

// Tests only: a folder handle that cannot be stored in IndexedDB (an in-memory one).
export function useFolderForTests(handle, { enable = true } = {}) {
  forgetFundManifest();
  linkBlock = '';
  root = handle;
  enabled = enable;
  images.forget();
  setStorageHooks(enable ? hooks : null);
}

// Tests only.
export function resetFolderPrimaryForTests() {
  forgetFundManifest();
  linkBlock = '';
  root = null;
  enabled = false;
  images.forget();
  queue.reset();
}

