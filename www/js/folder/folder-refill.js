// Filling the working copy from the device folder (at start, after "Beheben", after choosing a
// folder with data), and what the folder holds that the working copy could not take.
import { message } from '../i18n/index.js';
import { DEFAULT_CATEGORIES, effectiveSettings, nowIso } from '../records/index.js';
import {
  countRows, isLocalMaster, readWorkingSyncState, replaceDataSet, replacingAll, resetSyncAfterFullRestore,
} from '../store/index.js';
import { readDataLists, recordsSetAside } from './data-files.js';
import { assertReadable, listJsonFiles, readJson } from './folder-files.js';
import { PATHS } from './folder-layout.js';
import { canWrite, current, hasPermission, images, workingFinds } from './folder-state.js';
import { foldWalksSoon, holdingQueues, isWalkChange, queue } from './folder-writes.js';
import { forgetSeenWalkFiles, refillWalks } from './walk-files.js';
import { abandonRestore, applyRestore, closeRestore, readRestoreJournal } from './folder-restore.js';
import { ensureBatchMaster, forgetFundManifest, FUNDS_DIR, readAllFinds, writeRevision } from './fund-batches.js';
import { asideNotice, isUsableKey, setAsideInvalidKeys } from './invalid-keys.js';
import { clearPending, pendingChanges } from './storage-meta.js';

// Files whose presence means the folder holds a data set (revision.json may be lost on its own).
const DATA_SET_FILES = [
  PATHS.revision, PATHS.fundManifest, PATHS.dataManifest, PATHS.oldFunds, PATHS.categories, PATHS.owners, PATHS.coinTypes,
  PATHS.settings, PATHS.imageManifest, PATHS.walkSnapshot,
];

// Whether the folder holds a data set: any of its data files or a find file. A folder that cannot
// be read throws: it is never "empty".
export async function folderHoldsData(handle = current.root) {
  await assertReadable(handle);
  for (const path of DATA_SET_FILES) {
    if ((await readJson(handle, path)) !== null) return true;
  }
  return (await listJsonFiles(handle, FUNDS_DIR)).length > 0;
}

// Whether the start may fill the working copy from the folder: nothing waits for it, and it can
// be read and holds finds.
export async function canRefillFromFolder() {
  if (!current.enabled || !current.root || (await pendingChanges()).length) return false;
  try {
    await assertReadable(current.root);
    return (await readJson(current.root, PATHS.fundManifest)) !== null;
  } catch {
    return false;
  }
}

// The folder's revision; a lost revision.json is written again from the find manifest's.
async function folderRevision(manifest, state) {
  const stored = await readJson(current.root, PATHS.revision);
  if (Number.isInteger(stored?.revision)) return stored.revision;
  const revision = Number.isInteger(manifest?.revision) ? manifest.revision : 0;
  if (stored === null && (await canWrite())) await writeRevision(current.root, { ...state, revision });
  return revision;
}

function imageRowsFromManifest(kind) {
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
  if (!isLocalMaster() || !current.enabled || !current.root) return { skipped: true };
  // Without access (after a restart, until "Beheben") there is nothing to read yet.
  if (!(await hasPermission(current.root, 'read'))) return { skipped: true, permission: false };
  if (current.linkBlock) return { error: new Error(current.linkBlock) };
  // No change of the store and no folder write may run between reading the folder and replacing
  // the working copy: the replacement would overwrite it.
  return replacingAll(() => holdingQueues(() => refillSettled()));
}

// Replaces the folder's whole data set: stage(root) writes the staging folder and commits it,
// with the store and every folder write held; the restore is then finished as a start finishes
// it. Changes that wait for the folder go there first, so that a restore cut off before its
// commit leaves the old data set whole. onObsolete(done, total): after each obsolete picture.
// Resolves to the refill's result; a failure is thrown.
export async function restoreFolderDataSet(stage, { onObsolete } = {}) {
  return replacingAll(() => holdingQueues(async () => {
    await queue.replayNow();
    await images.flushIndex();
    await stage(current.root);
    const result = await refillSettled({ onObsolete });
    if (result.error) throw result.error;
    return result;
  }));
}

// A committed restore is finished (or an abandoned one taken away) before the folder is read;
// after a finished one the working copy and the walk stores are filled from the folder, whatever
// they held, and the sync state is that of a full restore. The journal goes only once all that
// succeeded: a start cut off in between does it again.
async function refillSettled({ onObsolete } = {}) {
  let restore = null;
  try {
    restore = await settleRestore(current.root, { onObsolete });
  } catch (error) {
    return { error };
  }
  const result = await refillNow();
  if (!result.error) result.walks = await refillWalks(current.root, { hasPending: hasPendingWalkChanges, fold: foldWalksSoon });
  if (!restore) return result;
  const failure = result.error ?? result.walks?.error;
  if (failure) return { ...result, error: failure };
  try {
    await resetSyncAfterFullRestore({ revision: restore.revision, sourceLabel: restore.source });
    await closeRestore(current.root);
  } catch (error) {
    return { ...result, error };
  }
  return { ...result, restored: true };
}

// Whether the live picture index uses a name.
async function isLivePicture(kind, file) {
  await images.load();
  return images.entries(kind).some((entry) => entry.file === file);
}

// A restore that failed before its commit takes its staging folder and the pictures it placed
// away; after its commit nothing is taken back (the next start finishes it).
export async function discardRestore() {
  const { root } = current;
  if (!root || (await readRestoreJournal(root))) return;
  await abandonRestore(root, isLivePicture);
}

async function settleRestore(root, { onObsolete } = {}) {
  const journal = await readRestoreJournal(root);
  if (!journal) {
    await abandonRestore(root, isLivePicture);
    return null;
  }
  await applyRestore(root, journal, { onObsolete });
  // What the page kept of the old folder, and every change still waiting for it, goes.
  images.forget();
  forgetFundManifest();
  await forgetSeenWalkFiles();
  await clearPending();
  localStorage.removeItem('quarnel.workingCacheMaster');
  return journal;
}

const hasPendingWalkChanges = async () => (await pendingChanges()).some(isWalkChange);

// Whether the working copy already holds what the folder holds.
async function isCurrent(dbFinds, manifest, state, revision) {
  const counts = await countRows(['images', 'coinImages']);
  return localStorage.getItem('quarnel.workingCacheMaster') === 'device' && dbFinds.length > 0
    && dbFinds.length === manifest.count && (state.revision ?? 0) >= revision
    && counts.images === images.entries('fund').length && counts.coinImages === images.entries('coin').length;
}

async function refillNow() {
  const { root } = current;
  try {
    await assertReadable(root);
    forgetFundManifest();
    // Changes that have not reached the folder go there first; a working copy that still holds
    // unsent changes is never replaced.
    await queue.replayNow();
    if ((await pendingChanges()).length > 0) return { kept: true, pending: true };
    const state = await readWorkingSyncState();
    const dbFinds = await workingFinds();
    const manifest = await ensureBatchMaster(root, { workingFinds: async () => dbFinds, state });
    const revision = await folderRevision(manifest, state);
    await images.load({ force: true });
    if (await isCurrent(dbFinds, manifest, state, revision)) return { kept: true };

    const finds = await readAllFinds(root, manifest);
    const { coinTypes, categories, owners } = await readDataLists(root);
    const settingsFile = await readJson(root, PATHS.settings);
    if (settingsFile === undefined) throw new Error(message('folder.jsonCheckFailed', { name: 'settings.json' }));
    // One record the working copy cannot hold must not cost the user the whole folder.
    const lists = {
      coinTypes: { file: 'coin-types.json', rows: coinTypes },
      categories: { file: 'categories.json', rows: categories },
      owners: { file: 'owners.json', rows: owners },
      fundImages: { file: 'images-manifest.json', rows: imageRowsFromManifest('fund') },
      coinImages: { file: 'images-manifest.json', rows: imageRowsFromManifest('coin') },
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

// What the user is told about records of the folder that the working copy could not take
// (empty when there are none, or the folder cannot be read now).
export async function folderNotice() {
  const { enabled, root } = current;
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
