// The folder's life in the page: reading its state when the page loads, the status the settings
// show, "Beheben" (access granted again), leaving the folder, and the whole-folder write of restores.
import { message } from '../i18n/index.js';
import { effectiveSettings } from '../records/index.js';
import { isLocalMaster, putRows, readRow, readWorkingSyncState } from '../store/index.js';
import { logText } from '../records/index.js';
import { readText, removeFile, writeText } from './folder-files.js';
import { refuseInDriveMaster, resetToInitialState } from './folder-activation.js';
import { installFolderHooks } from './folder-hooks.js';
import { PATHS } from './folder-layout.js';
import { folderHoldsData, refillWorkingCopy } from './folder-refill.js';
import { announce, current, images, linkLeadingOutside, storedFolderHandle, workingFinds } from './folder-state.js';
import { inFindChain, queue, replayPendingChanges } from './folder-writes.js';
import { ensureBatchMaster, forgetFundManifest, writeAllFinds } from './fund-batches.js';
import { readRestoreJournal } from './folder-restore.js';
import { getMeta, pendingChanges, setMeta } from './storage-meta.js';
import { forgetWalkFiles } from './walk-files.js';

// Reads the folder's state when the page loads and installs the hooks when it is the primary copy.
export async function loadFolderPrimary() {
  forgetFundManifest();
  Object.assign(current, { root: null, enabled: false, linkBlock: '' });
  images.forget();
  installFolderHooks(false);
  if (!isLocalMaster()) return;
  const root = await storedFolderHandle();
  const enabled = (await getMeta('folderPrimaryEnabled')) === true;
  Object.assign(current, { root, enabled });
  if (enabled && root) {
    current.linkBlock = await linkLeadingOutside(root, { granted: false }).catch((error) => {
      console.error('Quarnel Geräteordner: Verweise im Ordner konnten nicht geprüft werden.', logText(error));
      return '';
    });
    installFolderHooks(true);
  }
}

export async function getFolderPrimaryStatus() {
  const handle = current.root ?? (await storedFolderHandle());
  let permission = 'unknown';
  try {
    permission = handle ? await handle.queryPermission({ mode: 'readwrite' }) : 'none';
  } catch {
    permission = 'unknown';
  }
  return {
    enabled: current.enabled,
    dirty: (await getMeta('folderPrimaryDirty')) === true || (await pendingChanges()).length > 0,
    handleName: handle?.name ?? '',
    permission,
  };
}

export async function disableFolderPrimary() {
  current.enabled = false;
  await setMeta('folderPrimaryEnabled', false);
  await setMeta('folderPrimaryDirty', false);
  installFolderHooks(false);
  const settings = await readRow('settings', 'app');
  await putRows('settings', [{ key: 'app', value: { ...effectiveSettings(settings?.value), storageMode: 'local' } }]);
}

// Restores (backups, mirror): all finds as fresh batches, reported as they go.
export async function folderReplaceAllFundFiles(finds, progress) {
  refuseInDriveMaster();
  if (!current.enabled || !current.root) throw new Error(message('folder.noFolderChosen'));
  return writeAllFinds(current.root, finds, await readWorkingSyncState(), progress);
}

// Write access check for the banner: asks for permission, proves a write, replays what waits.
export async function fixWriteAccess() {
  refuseInDriveMaster();
  const handle = current.root ?? (await storedFolderHandle());
  if (!handle) throw new Error(message('folder.noStoredFolder'));
  if ((await handle.requestPermission({ mode: 'readwrite' })) !== 'granted') throw new Error(message('folder.writeRefused'));
  current.root = handle;
  current.linkBlock = await linkLeadingOutside(handle);
  if (current.linkBlock) {
    announce();
    throw new Error(current.linkBlock);
  }
  // A restore committed before the last stop is finished before anything else writes the folder:
  // a change replayed now would land between the two data sets.
  if (current.enabled && (await readRestoreJournal(handle).catch(() => null))) {
    const result = await refillWorkingCopy();
    return { reset: false, refilled: !!result.refilled, refillError: result.error ?? null };
  }
  const probe = PATHS.writeTest;
  const text = `Quarnel write test ${Date.now()}`;
  await writeText(handle, probe, text);
  if ((await readText(handle, probe)) !== text) throw new Error(message('folder.writeCheckFailed'));
  await removeFile(handle, probe);
  // An emptied folder means a fresh start, unless changes still wait for it.
  if (current.enabled && !(await folderHoldsData(handle)) && !(await pendingChanges()).length) {
    return { reset: await resetToInitialState() };
  }
  // Through the find queue, so that it never races a queued find write.
  await inFindChain(async () => {
    await ensureBatchMaster(current.root, { workingFinds, state: await readWorkingSyncState() });
  });
  await replayPendingChanges();
  if (!current.enabled) return { reset: false };
  // A start without access could not read the folder: it may hold finds the working copy lacks,
  // or newer versions of them.
  const result = await refillWorkingCopy();
  return { reset: false, refilled: !!result.refilled, refillError: result.error ?? null };
}

// Tests only: a folder handle that cannot be stored in IndexedDB (an in-memory one).
export function useFolderForTests(handle, { enable = true } = {}) {
  forgetFundManifest();
  Object.assign(current, { root: handle, enabled: enable, linkBlock: '' });
  images.forget();
  installFolderHooks(enable);
}

// Tests only.
export function resetFolderPrimaryForTests() {
  forgetFundManifest();
  Object.assign(current, { root: null, enabled: false, linkBlock: '' });
  images.forget();
  forgetWalkFiles();
  queue.reset();
}
