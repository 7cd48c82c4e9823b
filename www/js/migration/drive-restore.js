// A migration archive restored into Google Drive as the data store. Pictures under names Drive
// does not have are uploaded first (nothing points at them yet); the workbook is then written as
// a whole, the Drive state committed and the walks restored. Only after all that are pictures of
// other content replaced and pictures the archive does not name deleted: a failure before the
// commit leaves every Drive picture as it was.
import { FOLDER_MIME } from '../drive/root-binding.js';
import { message } from '../i18n/index.js';
import { indexEntries } from './migration-restore.js';
import { restoredSettings } from './local-restore.js';

const FOLDERS = Object.freeze({ fund: 'fund-images', coin: 'coin-images' });
const KINDS = Object.keys(FOLDERS);

// The archive's picture entries as the workbook's picture rows: the archive's file name is the
// Drive file's.
const workbookRows = (entries) => entries.map(({ meta, ...entry }) => ({ ...meta, ...entry, driveFile: entry.file }));

// pictures: the archive's pictures with entrySize; listed: { fund, coin } each Map name → Drive
// item (its size as text). Returns { fresh, replaced, unchanged, obsolete: Drive items }.
export function planDrivePictures(pictures, listed) {
  const fresh = [];
  const replaced = [];
  let unchanged = 0;
  const named = { fund: new Set(), coin: new Set() };
  for (const picture of pictures) {
    named[picture.kind].add(picture.file);
    const item = listed[picture.kind].get(picture.file);
    // The size of the bytes the archive holds, not what its index claims.
    if (!item) fresh.push(picture);
    else if (Number(item.size) !== picture.entrySize) replaced.push(picture);
    else unchanged += 1;
  }
  const obsolete = KINDS.flatMap((kind) => [...listed[kind].values()].filter((item) => !named[kind].has(item.name)));
  return { fresh, replaced, unchanged, obsolete };
}

// drive: { files (the Drive file layer), workbook (the data workbook), localSettings(),
// hold(work) (no change of the store meanwhile), restoreWalks(document, { onStage }),
// removeOlderLayout(), forgetCaches() }. Resolves to the closing text.
export async function restoreIntoDrive(archive, checked, { drive, onStatus }) {
  const listed = {};
  for (const kind of KINDS) {
    const items = (await drive.files.list(FOLDERS[kind])).filter((item) => item.mimeType !== FOLDER_MIME);
    listed[kind] = new Map(items.map((item) => [item.name, item]));
  }
  const pictures = checked.images.map((picture) => ({ ...picture, entrySize: archive.entry(picture.entryName).size }));
  const plan = planDrivePictures(pictures, listed);
  let done = plan.unchanged;
  const upload = async (picture) => {
    const blob = await archive.read(picture.entryName);
    await drive.files.writeBlob(`${FOLDERS[picture.kind]}/${picture.file}`, blob);
    done += 1;
    onStatus(message('migration.drivePictures', { done, total: pictures.length }));
  };
  for (const picture of plan.fresh) await upload(picture);

  const settings = { ...restoredSettings(checked.settings, await drive.localSettings()), storageMode: 'drive' };
  await drive.hold(async () => {
    const counts = await drive.workbook.restore({
      funds: checked.finds, coinTypes: checked.coinTypes, categories: checked.categories, owners: checked.owners, settings,
      fundImages: workbookRows(indexEntries(archive, checked, 'fund')), coinImages: workbookRows(indexEntries(archive, checked, 'coin')),
    });
    await drive.workbook.commitState({ change: { kind: 'zip-restore', action: 'replace', id: null }, counts });
  });
  await drive.restoreWalks(checked.snapshot, { onStage: () => {} });

  for (const picture of plan.replaced) await upload(picture);
  for (const item of plan.obsolete) await drive.files.deleteListed(item);
  await drive.removeOlderLayout();
  drive.forgetCaches();
  return message('migration.driveRestored');
}
