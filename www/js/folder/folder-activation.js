// Making a folder the primary copy, and the reset of the working copy to a new folder's initial
// state. Nothing of the working copy is lost on the way: what the new folder lacks is written
// into it first, and a failed switch leaves the folder used before in place.
import { message } from '../i18n/index.js';
import {
  DEFAULT_CATEGORIES, DEFAULT_SETTINGS, effectiveSettings, isAbsent, isFixedCategory, makeUUID,
} from '../records/index.js';
import {
  isDriveMaster, putRows, readStores, readWorkingSyncState, replacingAll, resetWorkingCopy, STORE_NAMES,
} from '../store/index.js';
import { logText } from '../records/index.js';
import { readDataLists, writeDataFiles } from './data-files.js';
import { readJson } from './folder-files.js';
import { installFolderHooks } from './folder-hooks.js';
import { PATHS } from './folder-layout.js';
import { folderHoldsData, refillWorkingCopy } from './folder-refill.js';
import { announce, current, images, linkLeadingOutside, STORE_OF } from './folder-state.js';
import { holdingQueues, replayPendingChanges, writeAllDataFiles } from './folder-writes.js';
import { ensureBatchMaster, forgetFundManifest, readAllFinds, writeAllFinds } from './fund-batches.js';
import { applyRestore, readRestoreJournal } from './folder-restore.js';
import { addPending, addPendingMany, getMeta, pendingChanges, setMeta } from './storage-meta.js';
import { forgetWalkFiles, readFolderWalks } from './walk-files.js';
import { readWalks } from '../walks/walk-db.js';
import { readAllRaw } from '../walks/track-archive-db.js';

export function refuseInDriveMaster() {
  if (isDriveMaster()) throw new Error(message('folder.driveLocked'));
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
  const data = await readStores(STORE_NAMES.filter((name) => name !== 'syncMeta'));
  const state = await readWorkingSyncState();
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
  const read = current.root ? await images.readMany(kind, rows) : rows;
  for (const row of read) {
    if (!(row.blob instanceof Blob)) throw new Error(message('folder.readFailed', { path: row.folderFile ?? row.id, reason: row.id }));
  }
  return read;
}

// Writes finds and their pictures (and, for a whole working copy, the data files) into the folder.
async function copyIntoFolder(finds, pictures, { allData }) {
  const { root } = current;
  const state = await readWorkingSyncState();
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
  const { root } = current;
  const settingsFile = await readJson(root, PATHS.settings);
  const revision = await readJson(root, PATHS.revision);
  const manifest = await ensureBatchMaster(root, { state: await readWorkingSyncState() });
  await writeDataFiles(root, {
    coinTypes: [...lists.coinTypes, ...carried.coinTypes],
    categories: [...(lists.categories.length ? lists.categories : DEFAULT_CATEGORIES.map((c) => ({ ...c }))), ...carried.categories],
    owners: [...lists.owners, ...carried.owners],
    settings: effectiveSettings(settingsFile?.value),
    syncState: revision ?? (await readWorkingSyncState()),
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
  if (current.root && current.enabled && current.root !== handle) await replayPendingChanges();
  // From reading the working copy to the last file copied, no change may commit or reach a
  // folder: it would be in neither the copy nor, after the refill, the working copy.
  const { previous, mustRestart } = await replacingAll(() => holdingQueues(() => switchTo(handle, holdsData)));
  try {
    if (holdsData) {
      const result = await refillWorkingCopy();
      if (result.error) throw result.error;
    }
    if (chosen) await setMeta('folderHandle', handle);
    return mustRestart;
  } catch (error) {
    await returnTo(previous);
    throw error;
  }
}

// Reads the working copy, makes the folder the primary copy and copies into it what it lacks.
// Returns the state to go back to and whether the page must start anew.
async function switchTo(handle, holdsData) {
  const data = await readStores(['funds', 'images', 'owners', 'coinTypes', 'coinImages', 'categories', 'settings']);
  let missing = data.funds;
  let carry = null;
  if (holdsData) {
    // A restore committed in this folder is finished before its finds are read.
    const restore = await readRestoreJournal(handle);
    if (restore) await applyRestore(handle, restore);
    forgetFundManifest();
    const manifest = await ensureBatchMaster(handle, { state: await readWorkingSyncState() });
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

  const previous = { ...current, cacheMaster: localStorage.getItem('quarnel.workingCacheMaster'), pending: await pendingChanges(), pictures };
  // The new folder's own check has passed; a block of the folder left behind does not apply.
  Object.assign(current, { root: handle, enabled: true, linkBlock: '' });
  images.forget();
  forgetWalkFiles();
  forgetFundManifest();
  installFolderHooks(true);
  try {
    await setMeta('folderPrimaryEnabled', true);
    let mustRestart = true;
    if (holdsData) {
      await copyIntoFolder(missing, pictures, { allData: false });
      await writeCarriedRecords(carry);
      localStorage.removeItem('quarnel.workingCacheMaster');
    } else if (hasOwnData(data)) {
      await copyIntoFolder(data.funds, pictures, { allData: true });
      localStorage.setItem('quarnel.workingCacheMaster', 'device');
    } else {
      mustRestart = await resetToInitialState();
    }
    await carryWalks(handle);
    return { previous, mustRestart };
  } catch (error) {
    await returnTo(previous);
    throw error;
  }
}

// Walks of this device that the folder lacks are recorded as pending for it: the next replay
// (before the refill) writes them into its walk journal.
async function carryWalks(handle) {
  const local = await readWalks();
  if (!local.length) return;
  const inFolder = new Set((await readFolderWalks(handle).catch(() => null))?.walks.map((walk) => walk.id) ?? []);
  const missing = local.filter((walk) => !inFolder.has(walk.id));
  const raw = new Set((await readAllRaw()).map((record) => String(record.fundgangId)));
  if (missing.length) await addPendingMany(missing.map((walk) => ({ type: raw.has(walk.id) ? 'walkRaw' : 'walk', id: walk.id })));
}

// Undoes a failed activation: the folder active before (or none) is active again, with the
// changes that were waiting for it.
async function returnTo(previous) {
  Object.assign(current, { root: previous.root, enabled: previous.enabled && !!previous.root, linkBlock: previous.linkBlock });
  images.forget();
  forgetWalkFiles();
  forgetFundManifest();
  installFolderHooks();
  if (previous.cacheMaster === null) localStorage.removeItem('quarnel.workingCacheMaster');
  else localStorage.setItem('quarnel.workingCacheMaster', previous.cacheMaster);
  await setMeta('folderPrimaryEnabled', current.enabled).catch((error) => console.error('Quarnel Geräteordner:', logText(error)));
  for (const { seq, ...change } of previous.pending) await addPending(change).catch(() => {});
  // Picture rows that gave their data to the new folder get it back.
  for (const [kind, rows] of Object.entries(previous.pictures)) {
    if (rows.length) await putRows(STORE_OF[kind], rows).catch((error) => console.error('Quarnel Geräteordner:', logText(error)));
  }
  announce();
}
