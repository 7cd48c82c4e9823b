// Replacing the device folder's whole data set (a restore from an archive) at one commit point.
// Until the commit the live files stay as they are: every document, and every picture that would
// overwrite a live file, is written into the staging folder, which holds a device-folder layout of
// its own; pictures under names no live file has go straight to their place (nothing points at
// them yet). The commit is the restore journal written beside the data. From then on the new data
// set is the folder's: the staged files are copied over the live ones and what the old set leaves
// behind is removed, right away or, when this run is cut off, at the next start before anything
// reads the folder.
import { message } from '../i18n/index.js';
import { isPlainFileName } from '../formats/zip-records.js';
import { inParallel } from '../storage/index.js';
import {
  FolderReadError, FolderWriteError, folderAt, isSwapFile, readFile, readJson, removeFile, writeBlobVerified, writeJsonVerified,
} from './folder-files.js';
import { FORMATS, PATHS } from './folder-layout.js';
import { current, hasWritePermission, images } from './folder-state.js';
import { forgetFundManifest, readFundManifest, removeUnlisted, writeAllFinds } from './fund-batches.js';
import { writeDataFiles } from './data-files.js';
import { readFolderWalks, writeWalkSnapshotFile } from './walk-files.js';
import { buildSnapshot } from '../walks/walk-snapshot.js';
import { HISTORY_FILE, HISTORY_PREVIOUS_FILE } from '../history/history-store.js';

// Size look-ups of the picture inventory under way at once.
const SIZE_LOOKUPS_AT_ONCE = 8;
export const PICTURE_FOLDERS = Object.freeze({ fund: PATHS.fundImages, coin: PATHS.coinImages });
// The pictures written straight into the picture folders, recorded before the first is written,
// so that a restore abandoned before its commit takes them away again.
const PLACED = 'placed-pictures.json';
// Files of the old data set that the new one has no counterpart for but that must not outlive it:
// a journal replayed over the restored files would bring old changes back.
const LEFT_BEHIND = Object.freeze([PATHS.walkJournal, PATHS.imageJournal, PATHS.oldFunds]);
const STAGING_NAME = PATHS.restoreStaging.split('/').pop();

export const picturePath = (kind, file) => `${PICTURE_FOLDERS[kind]}/${file}`;
// The engine writes a file through a swap file beside it, renamed when the write closes; a write
// cut off by a kill leaves it behind.
const swapOf = (path) => `${path}.crswap`;

// The folder a restore writes into, or the reason it cannot: it must be the primary copy and
// writable now.
export async function restoreTarget() {
  if (!current.enabled || !current.root) throw new Error(message('migration.folderNotPrimary'));
  if (current.linkBlock) throw new Error(current.linkBlock);
  if (!(await hasWritePermission(current.root))) throw new Error(message('migration.folderNotWritable'));
  return current.root;
}

// Picture rows of the working copy with their files from the folder (not read into memory), for
// a backup; kind is 'fund' or 'coin'.
export async function pictureFiles(kind, rows) {
  return images.filesOf(kind, rows);
}

// A picture written into the folder (or the staging folder) and its size checked.
export async function placePicture(target, kind, file, blob) {
  await writeBlobVerified(target, picturePath(kind, file), blob);
}

// File name → size of every file in the picture folder of kind (created when missing).
export async function pictureInventory(root, kind) {
  const path = PICTURE_FOLDERS[kind];
  try {
    const folder = await folderAt(root, path, { create: true });
    const handles = [];
    for await (const [name, entry] of folder.entries()) {
      if (entry.kind === 'file' && !isSwapFile(name)) handles.push([name, entry]);
    }
    const sizes = await inParallel(handles, SIZE_LOOKUPS_AT_ONCE, async ([, handle]) => (await handle.getFile()).size);
    return new Map(handles.map(([name], i) => [name, sizes[i]]));
  } catch (error) {
    if (error instanceof FolderReadError || error instanceof FolderWriteError) throw error;
    throw new FolderReadError(path, error);
  }
}

async function removeStaging(root) {
  const parent = await folderAt(root, PATHS.root).catch((error) => {
    throw new FolderReadError(PATHS.root, error);
  });
  if (!parent) return;
  try {
    await parent.removeEntry(STAGING_NAME, { recursive: true });
  } catch (error) {
    if (error?.name !== 'NotFoundError') throw new FolderWriteError(PATHS.restoreStaging, error);
  }
}

// A fresh staging folder, as a root of its own: below it the device folder's paths hold the
// staged files. placed: the pictures that will go straight to their place ([{ kind, file }]).
export async function openStaging(root, placed) {
  await removeStaging(root);
  let staging;
  try {
    staging = await folderAt(root, PATHS.restoreStaging, { create: true });
  } catch (error) {
    throw new FolderWriteError(PATHS.restoreStaging, error);
  }
  await writeJsonVerified(staging, PLACED, { placed });
  return staging;
}

// Paths of every staged file, as the live files they replace.
async function stagedFiles(staging) {
  const paths = [];
  const walk = async (folder, prefix) => {
    for await (const [name, entry] of folder.entries()) {
      if (entry.kind === 'directory') await walk(entry, `${prefix}/${name}`);
      else if (!isSwapFile(name)) paths.push(`${prefix}/${name}`);
    }
  };
  const top = await folderAt(staging, PATHS.root);
  if (top) await walk(top, PATHS.root);
  // Deeper files first: the batches before the fund manifest that names them, the pictures
  // before the picture index. A cut-off copy then leaves no index naming a file not yet there.
  const depth = (path) => path.split('/').length;
  return paths.sort((a, b) => depth(b) - depth(a) || (a < b ? -1 : a > b ? 1 : 0));
}

// The commit point: the journal names every staged file and every picture the new data set no
// longer has. revision: the data set's revision; source: the last sync source it leaves.
export async function commitRestore(root, staging, { revision, source, obsolete }) {
  const copies = await stagedFiles(staging);
  await writeJsonVerified(root, PATHS.restoreJournal, {
    ...FORMATS.restoreJournal, createdAt: new Date().toISOString(), revision, source, copies,
    obsolete: { fund: [...obsolete.fund], coin: [...obsolete.coin] },
  }, { fresh: true });
}

// Staged paths lie below the data folder and climb nowhere; obsolete pictures are plain names.
function isJournal(journal) {
  const isLivePath = (path) => typeof path === 'string' && path.startsWith(`${PATHS.root}/`)
    && !path.startsWith(`${PATHS.restoreStaging}/`) && path.split('/').every((part) => part && part !== '.' && part !== '..');
  const names = (list) => Array.isArray(list) && list.every(isPlainFileName);
  return journal?.format === FORMATS.restoreJournal.format && journal.version === FORMATS.restoreJournal.version
    && Number.isInteger(journal.revision) && typeof journal.source === 'string'
    && Array.isArray(journal.copies) && journal.copies.every(isLivePath)
    && names(journal.obsolete?.fund) && names(journal.obsolete?.coin);
}

// The committed restore waiting to be finished, or null. A journal that is not JSON was cut off
// while it was written: the commit never happened. One that is JSON but not a journal stops the
// caller: what it would have done is unknown.
export async function readRestoreJournal(root) {
  const journal = await readJson(root, PATHS.restoreJournal);
  if (journal === null || journal === undefined) return null;
  if (!isJournal(journal)) throw new Error(message('migration.restoreJournalInvalid'));
  return journal;
}

// Finishes a committed restore in the folder. Every step may run again after a cut-off run:
// the staged files are copied over the live ones, the old journals and batches go, then the
// obsolete pictures (onObsolete(done, total) after each), and last the staging folder.
export async function applyRestore(root, journal, { onObsolete = () => {} } = {}) {
  const staging = await folderAt(root, PATHS.restoreStaging).catch((error) => {
    throw new FolderReadError(PATHS.restoreStaging, error);
  });
  // Gone only once every copy was made: then there is nothing left to copy.
  if (staging) {
    for (const path of journal.copies) {
      const file = await readFile(staging, path);
      if (!file) continue;
      await writeBlobVerified(root, path, file);
      await removeFile(root, swapOf(path));
    }
  }
  for (const path of LEFT_BEHIND) await removeFile(root, path);
  forgetFundManifest();
  const manifest = await readFundManifest(root);
  if (manifest) await removeUnlisted(root, manifest);
  const obsolete = [
    ...journal.obsolete.fund.map((file) => picturePath('fund', file)),
    ...journal.obsolete.coin.map((file) => picturePath('coin', file)),
  ];
  for (const [index, path] of obsolete.entries()) {
    await removeFile(root, path);
    onObsolete(index + 1, obsolete.length);
  }
  await removeStaging(root);
}

// The restore is finished everywhere: the journal goes last.
export async function closeRestore(root) {
  await removeFile(root, PATHS.restoreJournal);
}

// A restore cut off before its commit: the pictures it placed (unless the live index names them)
// and the staging folder go; the live data set was never touched. isLive(kind, file) resolves to
// whether the live index uses a name. Returns whether there was anything to take away.
export async function abandonRestore(root, isLive) {
  const staging = await folderAt(root, PATHS.restoreStaging).catch((error) => {
    throw new FolderReadError(PATHS.restoreStaging, error);
  });
  if (!staging) {
    // A journal cut off while it was written, after the staging folder went: nothing to finish.
    await removeFile(root, PATHS.restoreJournal);
    return false;
  }
  const placed = (await readJson(staging, PLACED).catch(() => null))?.placed;
  for (const { kind, file } of Array.isArray(placed) ? placed : []) {
    if (!PICTURE_FOLDERS[kind] || !isPlainFileName(file) || (await isLive(kind, file))) continue;
    await removeFile(root, picturePath(kind, file));
    await removeFile(root, swapOf(picturePath(kind, file)));
  }
  await removeStaging(root);
  await removeFile(root, PATHS.restoreJournal);
  return true;
}

// Writes the new data set's documents into the staging folder: the data files, the finds in
// batches of 200 under new names, the picture index, the walk snapshot and the timeline (the
// live one, when readable, as its previous state). data: { finds, coinTypes, categories, owners,
// settings, syncState (revision: the data set's), pictures: { fund, coin } index entries,
// walks (a read walk snapshot), history, previousHistory }. Returns the fund manifest written.
export async function stageDataSet(root, staging, data) {
  const { finds, syncState } = data;
  await writeDataFiles(staging, {
    coinTypes: data.coinTypes, categories: data.categories, owners: data.owners, settings: data.settings, syncState,
    fundCount: finds.length,
  });
  const manifest = await writeAllFinds(staging, finds, syncState);
  if (manifest.count !== finds.length) throw new Error(message('migration.findsNotWritten'));
  const now = new Date().toISOString();
  await writeJsonVerified(staging, PATHS.imageManifest, {
    ...FORMATS.imageManifest, createdAt: now, updatedAt: now, source: 'windows-migration',
    fundImages: data.pictures.fund, coinImages: data.pictures.coin,
  });
  // A snapshot without raw tracks (the oldest version) leaves this device's raw tracks as they are.
  const { walks } = data;
  const raw = walks.version >= 2 ? walks.raw : ((await readFolderWalks(root).catch(() => null))?.raw ?? []);
  await writeWalkSnapshotFile(staging, buildSnapshot({ walks: walks.walks, optimized: walks.optimized, raw, rawReady: true, createdAt: now }));
  if (data.previousHistory) await writeJsonVerified(staging, `${PATHS.data}/${HISTORY_PREVIOUS_FILE}`, data.previousHistory);
  await writeJsonVerified(staging, `${PATHS.data}/${HISTORY_FILE}`, data.history);
  forgetFundManifest();
  return manifest;
}
