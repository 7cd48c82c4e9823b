// What a migration archive must hold before the user is asked to restore it: the descriptor, every
// data document, the fund manifest and each of its batches, every listed picture and a valid
// timeline and walk snapshot. Pure over the archive's index: has(name) tells whether an entry
// exists, readJson(name) resolves to its parsed content (or throws the reader's message). No
// picture bytes are read here; they are checked as each one is copied.
import { message } from '../i18n/index.js';
import { BATCH_SIZE, isValidFundManifest } from '../folder/fund-batches.js';
import { FORMATS } from '../folder/folder-layout.js';
import { isPlainFileName } from '../formats/zip-records.js';
import { validateHistory } from '../history/index.js';
import { inParallel } from '../storage/index.js';
import { readSnapshot } from '../walks/walk-snapshot.js';
import { fundBatchEntryName, imageEntryName, MIGRATION_FORMAT, MIGRATION_VERSION, migrationEntryNames } from './migration-documents.js';

// Batches read at the same time; each is at most 200 finds.
const BATCH_READS_AT_ONCE = 6;

const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const fail = (key, values) => new Error(message(key, values));
const itemsOf = (document) => (Array.isArray(document?.items) ? document.items : []);
const isRevision = (value) => Number.isInteger(value) && value >= 0;

// Reads the named entries at once; the first failing one in list order is reported, so the
// message does not depend on which read happens to end first.
async function readAll({ readJson }, names) {
  const settled = await Promise.allSettled(names.map((name) => readJson(name)));
  const failed = settled.find((result) => result.status === 'rejected');
  if (failed) throw failed.reason;
  return settled.map((result) => result.value);
}

// A batch's finds, or the batch message naming its file. seen holds the ids of the batches before.
function batchFinds(batch, file, seen) {
  if (!isRecord(batch) || batch.format !== FORMATS.fundBatch.format || !Array.isArray(batch.items)) {
    throw fail('migration.invalidBatch', { file });
  }
  if (batch.items.length > BATCH_SIZE) throw fail('migration.batchTooLarge', { file });
  for (const find of batch.items) {
    const id = find?.id === undefined || find?.id === null ? '' : String(find.id);
    if (!id) throw fail('migration.batchFindWithoutId', { file });
    if (seen.has(id)) throw fail('migration.batchDuplicateId', { id, file });
    seen.add(id);
  }
  return batch.items;
}

async function readFinds(archive, manifest) {
  if (!isValidFundManifest(manifest) || !manifest.batches.every((entry) => isPlainFileName(entry.file))) {
    throw fail('migration.fundManifestInvalid');
  }
  const batches = await inParallel(manifest.batches, BATCH_READS_AT_ONCE, (entry) => archive.readJson(fundBatchEntryName(entry.file)));
  const seen = new Set();
  return manifest.batches.flatMap((entry, n) => batchFinds(batches[n], entry.file, seen));
}

const IMAGE_LISTS = [['fund', 'fundImages'], ['coin', 'coinImages']];

// Find pictures first, then coin pictures, each with the entry its bytes lie in.
function pictureList({ has }, manifest) {
  if (!isRecord(manifest) || manifest.format !== FORMATS.imageManifest.format
    || IMAGE_LISTS.some(([, list]) => manifest[list] !== undefined && !Array.isArray(manifest[list]))) {
    throw fail('migration.invalid');
  }
  return IMAGE_LISTS.flatMap(([kind, list]) => (manifest[list] ?? []).map((entry) => {
    const file = entry?.file;
    if (!isPlainFileName(file)) throw fail('migration.unsafePictureName', { file: String(file ?? '') });
    const entryName = imageEntryName(kind, file);
    if (!has(entryName)) throw fail('migration.pictureMissingInZip', { file });
    return {
      kind, file, entryName, size: entry.size, id: entry.id, fundId: entry.fundId ?? null,
      coinTypeId: entry.coinTypeId ?? null, mimeType: entry.mimeType ?? '', meta: entry.meta ?? {},
    };
  }));
}

// The checked content of the archive; throws the message of the first problem. history is null
// when the archive has no timeline document (the timeline then restores as empty); snapshot is
// the walk snapshot document as read, walks the same read and normalised, walkCount its number
// of walks.
export async function checkMigrationArchive(archive) {
  const names = migrationEntryNames;
  const [descriptor] = await readAll(archive, [names.descriptor]);
  if (!isRecord(descriptor) || descriptor.format !== MIGRATION_FORMAT || descriptor.version !== MIGRATION_VERSION) {
    throw fail('migration.invalid');
  }
  const [categoriesDocument, ownersDocument, coinTypesDocument, settingsDocument, snapshot, imageManifest, fundManifest, revisionDocument] = await readAll(archive, [
    names.categories, names.owners, names.coinTypes, names.settings, names.walkSnapshot, names.imageManifest, names.fundManifest, names.revision,
  ]);
  // Checked here rather than when the walks are restored: by then the finds would be replaced.
  const walks = readSnapshot(snapshot);
  if (!walks) throw fail('migration.walkBackupInvalid');
  const finds = await readFinds(archive, fundManifest);
  const images = pictureList(archive, imageManifest);
  const history = archive.has(names.history) ? validateHistory(await archive.readJson(names.history)) : null;
  const revision = [revisionDocument?.revision, fundManifest.revision].find(isRevision) ?? 0;
  return {
    descriptor,
    categories: itemsOf(categoriesDocument),
    owners: itemsOf(ownersDocument),
    coinTypes: itemsOf(coinTypesDocument),
    settings: isRecord(settingsDocument?.value) ? settingsDocument.value : {},
    snapshot,
    walks,
    walkCount: walks.walks.length,
    imageManifest,
    fundManifest,
    finds,
    images,
    history,
    revision,
  };
}

// Saved research answers of a timeline document (one per year).
export function researchAnswerCount(history) {
  const research = history?.settings?.research;
  return isRecord(research) ? Object.keys(research).length : 0;
}

// The question before a restore. When the device has saved timeline answers and the archive's
// timeline has none, the user is told that they would be replaced.
export function restoreQuestion(checked, { localAnswers = 0 } = {}) {
  const question = message('migration.confirm', { v0: checked.finds.length, v1: checked.images.length, v2: checked.walkCount });
  if (localAnswers > 0 && researchAnswerCount(checked.history) === 0) {
    return `${question} ${message('migration.confirmLosesAnswers', { count: localAnswers })}`;
  }
  return question;
}
