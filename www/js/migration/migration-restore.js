// Restoring a migration archive: the archive checked as a whole and the preconditions of the
// active storage mode met before the user is asked, then the restore of that mode. Nothing is
// changed before the answer; the archive is read by offset, one picture in memory at a time.
import { message } from '../i18n/index.js';
import { indexZip, readZipEntry, readZipJson } from '../formats/zip-read.js';
import { checkMigrationArchive, restoreQuestion } from './migration-checks.js';

// The archive's reads over its central directory: has(name), entry(name) (the index entry, with
// the real uncompressed size), readJson(name), read(name) → the entry's bytes as a Blob after
// its size and CRC-32 were checked.
export async function openArchive(file, { inflate } = {}) {
  const index = await indexZip(file);
  const options = inflate ? { inflate } : {};
  return {
    has: (name) => index.has(name),
    entry: (name) => index.get(name),
    readJson: (name) => readZipJson(file, index, name, options),
    read: (name) => readZipEntry(file, index.get(name), options),
  };
}

// file: the chosen archive; mode: the restore of the active storage mode — { prepare() (throws
// why it cannot run, before the question), localAnswers() → saved timeline answers here,
// restore(archive, checked, { onStatus }) → the closing text }; confirm(text) → the answer.
// Resolves to { declined } or { text }.
export async function restoreMigration(file, { mode, confirm, onStatus, inflate }) {
  onStatus(message('migration.checking'), 'neutral');
  const archive = await openArchive(file, { inflate });
  const checked = await checkMigrationArchive(archive);
  await mode.prepare();
  const question = restoreQuestion(checked, { localAnswers: await mode.localAnswers() });
  if (!(await confirm(question))) return { declined: true };
  const text = await mode.restore(archive, checked, { onStatus: (line) => onStatus(line, 'neutral') });
  return { text };
}

// The archive's pictures as the picture index lists them, with the size the archive really holds.
export function indexEntries(archive, checked, kind) {
  return checked.images.filter((picture) => picture.kind === kind).map((picture) => ({
    id: picture.id, fundId: picture.fundId, coinTypeId: picture.coinTypeId, file: picture.file,
    size: archive.entry(picture.entryName).size, mimeType: picture.mimeType, meta: picture.meta,
  }));
}
