// Writing the working copy's changes into the device folder. Every change is recorded as pending
// in the meta database before the caller's save returns, and leaves that list only once it is
// verified in the folder. Finds and pictures go through the "find" chain, the data files through
// the "data" chain; find changes waiting together are written as one change of the folder (each
// affected batch once, the manifest once).
import { effectiveSettings } from '../records/index.js';
import {
  countRows, readRow, readRowsWithSyncState, readStores, readWorkingSyncState, replaceRowIfUnchanged,
} from '../store/index.js';
import { createPendingQueue } from '../storage/index.js';
import { logText } from '../records/index.js';
import { recordsSetAside, writeDataFiles } from './data-files.js';
import { ensureBatchMaster, writeFindChanges } from './fund-batches.js';
import { announce, canWrite, current, images, STORE_OF, workingFinds } from './folder-state.js';
import { addPendingMany, pendingChanges, removePending } from './storage-meta.js';
import { foldWalkJournal, journalWalkChanges } from './walk-files.js';

// Writes the finds with these ids as the working copy holds them (absent ones as deleted), in
// one change of the folder.
async function writeFinds(ids) {
  const { rows: finds, state } = await readRowsWithSyncState('funds', ids);
  const manifest = await ensureBatchMaster(current.root, { workingFinds, state });
  await writeFindChanges(current.root, manifest, new Map(ids.map((id, i) => [String(id), finds[i] ?? null])), state);
}

// Writes one picture of the working copy into the folder and drops it from the row.
async function writePicture(kind, id) {
  const name = STORE_OF[kind];
  const row = await readRow(name, id);
  if (!(row?.blob instanceof Blob)) return; // gone, or already in the folder
  await images.storeMany(kind, [row]);
  const { blob, ...stripped } = row;
  // Only the row that was written drops its picture; a newer save keeps its own.
  const kept = await replaceRowIfUnchanged(name, row, () => ({
    ...stripped, folderFile: images.entries(kind).find((e) => e.id === row.id)?.file,
  }));
  // Deleted while its file was written: the file must not bring it back.
  if (!kept) await images.remove(kind, row.id);
}

// The data files as the working copy holds them; records the working copy could not take stay
// in their files as they were.
export async function writeAllDataFiles() {
  const data = await readStores(['coinTypes', 'categories', 'owners', 'settings']);
  const fundCount = (await countRows(['funds'])).funds;
  const settings = effectiveSettings(data.settings.find((row) => row.key === 'app')?.value);
  const aside = await recordsSetAside(current.root);
  await writeDataFiles(current.root, {
    coinTypes: [...data.coinTypes, ...aside.coinTypes],
    categories: [...data.categories, ...aside.categories],
    owners: [...data.owners, ...aside.owners],
    settings,
    syncState: await readWorkingSyncState(), fundCount,
  });
}

// Runs one pending change against the folder; throws when it cannot be written now.
async function writeChange(change) {
  if (change.type === 'fund') await writeFinds([change.id]);
  else if (change.type === 'picture') await writePicture(change.kind, change.id);
  else if (change.type === 'deletePicture') await images.remove(change.kind, change.id);
  else if (change.type === 'data') await writeAllDataFiles();
  else if (change.type === 'walk' || change.type === 'walkRaw') {
    await journalWalkChanges(current.root, [{ id: change.id, raw: change.type === 'walkRaw' }], { fold: foldWalksSoon });
  }
}

export const isWalkChange = (change) => change.type === 'walk' || change.type === 'walkRaw';

// The walk snapshot rewritten beside the walks chain (saves keep writing the journal meanwhile),
// once the folder can be written.
export async function foldWalksSoon() {
  if (!(await canWrite())) return;
  await foldWalkJournal(current.root).catch((error) => console.error('Quarnel Geräteordner: Fundgang-Snapshot nicht geschrieben.', logText(error)));
}

export const queue = createPendingQueue({
  list: { add: addPendingMany, remove: removePending, all: pendingChanges },
  canWrite,
  write: writeChange,
  writeGroup: (entries) => writeFinds(entries.map((entry) => entry.id)),
  groupOf: (entry) => (entry.type === 'fund' ? 'finds' : null),
  announce,
  describe: (entry) => (entry.type === 'fund' ? 'Quarnel Fund-Batch konnte nicht gespeichert werden.'
    : isWalkChange(entry) ? 'Quarnel Geräteordner: Fundgang-Änderung bleibt vorgemerkt.' : 'Quarnel Geräteordner: Hintergrundspeicherung fehlgeschlagen.'),
});

// Runs work in the find chain and hands its failure to the caller.
export async function inFindChain(work) {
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

// Runs work with every queue held (nothing else writes to the folder meanwhile).
export async function holdingQueues(work) {
  let result;
  await queue.inChainReporting('walks', () => queue.inChainReporting('data', () => queue.inChainReporting('find', async () => {
    result = await work();
  })));
  return result;
}

// A picture index that cannot be written now keeps its journal; the find writes still finish.
async function flushPictureIndex() {
  if (!(await canWrite())) return;
  await images.flushIndex().catch((error) => console.error('Quarnel Geräteordner: Bildindex konnte nicht geschrieben werden.', logText(error)));
}

// Writes every change that waits for the folder, oldest first. Returns how many remain.
export async function replayPendingChanges() {
  const remaining = await queue.replay('find');
  // Picture changes that a cut-off run left in the journal go into the index now.
  await flushPictureIndex();
  return remaining;
}

// Runs a scheduled data write now and waits for both queues (restores and tests).
export async function flushFolderWrites() {
  await flushPictureIndex();
  await queue.flush();
}

// The walk snapshot rewritten now (tests, restores, and before a backup reads the folder).
export async function flushWalkFiles() {
  await queue.flush();
  if (await canWrite()) await foldWalkJournal(current.root);
}
