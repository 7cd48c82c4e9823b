// A migration archive restored into the device folder. Pictures the folder holds already under
// the same name and size stay; the others are copied one by one, those that would overwrite a
// live file into the staging folder. Then the documents are staged and committed at one point:
// a restore cut off before it leaves the old data set whole, one cut off after it is finished at
// the next start. Obsolete pictures go last, after the data no longer points at them.
import { message } from '../i18n/index.js';
import { emptyHistory } from '../history/index.js';
import { indexEntries } from './migration-restore.js';

const KINDS = ['fund', 'coin'];
export const RESTORE_SOURCE = 'ZIP-Migration';

// pictures: the archive's pictures, each with entrySize (the archive's real size of its bytes);
// inventory: { fund, coin } each Map name → size of the live files. Returns { unchanged, copy
// (each with staged: whether a live file has its name, in any case), obsolete: { fund, coin } }.
export function planPictures(pictures, inventory) {
  const unchanged = [];
  const copy = [];
  const named = { fund: new Set(), coin: new Set() };
  const lower = Object.fromEntries(KINDS.map((kind) => [kind, new Set([...inventory[kind].keys()].map((name) => name.toLowerCase()))]));
  for (const picture of pictures) {
    named[picture.kind].add(picture.file.toLowerCase());
    if (inventory[picture.kind].get(picture.file) === picture.entrySize) unchanged.push(picture);
    else copy.push({ ...picture, staged: lower[picture.kind].has(picture.file.toLowerCase()) });
  }
  // A live file that differs from an archive name only in case may be the same file.
  const obsolete = Object.fromEntries(KINDS.map((kind) => [
    kind, [...inventory[kind].keys()].filter((name) => !named[kind].has(name.toLowerCase())).sort(),
  ]));
  return { unchanged, copy, obsolete };
}

// The settings of the archive with this device's Numista key: no backup carries one.
export function restoredSettings(archived, localSettings) {
  const { numistaApiKey, ...value } = archived ?? {};
  const key = localSettings?.numistaApiKey;
  return key ? { ...value, numistaApiKey: key } : value;
}

// folder: the device folder's restore operations (see the folder module); reads: { syncState(),
// settings(), history() } of this device. Resolves to the closing text. A failure before the
// commit takes away what was staged or placed, and leaves the old data set as it was.
export async function restoreIntoFolder(archive, checked, { folder, reads, onStatus }) {
  const root = await folder.restoreTarget();
  try {
    return await replaceFolderData(root, archive, checked, { folder, reads, onStatus });
  } catch (error) {
    await folder.discardRestore().catch((cleanup) => console.warn('Quarnel ZIP-Restore: Zwischenstand bleibt bis zum nächsten Start.', cleanup?.message ?? cleanup));
    throw error;
  }
}

async function replaceFolderData(root, archive, checked, { folder, reads, onStatus }) {
  onStatus(message('migration.restoreInventory'));
  const inventory = {};
  for (const kind of KINDS) inventory[kind] = await folder.pictureInventory(root, kind);
  const pictures = checked.images.map((picture) => ({ ...picture, entrySize: archive.entry(picture.entryName).size }));
  const plan = planPictures(pictures, inventory);
  const obsoleteCount = plan.obsolete.fund.length + plan.obsolete.coin.length;
  onStatus(message('migration.restorePlan', { v0: plan.unchanged.length, v1: plan.copy.length, v2: obsoleteCount }));

  const staging = await folder.openStaging(root, plan.copy.filter((picture) => !picture.staged).map(({ kind, file }) => ({ kind, file })));
  for (const [index, picture] of plan.copy.entries()) {
    // Size and CRC-32 are checked before a byte is written.
    const blob = await archive.read(picture.entryName);
    await folder.placePicture(picture.staged ? staging : root, picture.kind, picture.file, blob);
    onStatus(message('migration.restoreCopied', { v0: index + 1, v1: plan.copy.length, v2: plan.unchanged.length }));
  }

  onStatus(message('migration.restoreData'));
  const [syncState, settings, previousHistory] = await Promise.all([
    reads.syncState(), reads.settings(), reads.history().catch(() => null),
  ]);
  const data = {
    finds: checked.finds, coinTypes: checked.coinTypes, categories: checked.categories, owners: checked.owners,
    settings: restoredSettings(checked.settings, settings),
    syncState: { deviceId: syncState?.deviceId ?? '', deviceName: syncState?.deviceName ?? '', revision: checked.revision },
    pictures: { fund: indexEntries(archive, checked, 'fund'), coin: indexEntries(archive, checked, 'coin') },
    walks: checked.walks,
    history: checked.history ?? emptyHistory(),
    previousHistory,
  };
  await folder.restoreFolderDataSet(async (liveRoot) => {
    await folder.stageDataSet(liveRoot, staging, data);
    await folder.commitRestore(liveRoot, staging, { revision: checked.revision, source: RESTORE_SOURCE, obsolete: plan.obsolete });
  }, { onObsolete: (done, total) => onStatus(message('migration.restoreObsolete', { v0: done, v1: total })) });
  return message('migration.restoreDone', { v0: plan.unchanged.length, v1: plan.copy.length, v2: obsoleteCount });
}
