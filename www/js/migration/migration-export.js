// Writing the migration archive: every record, the walk snapshot, the timeline and every picture
// streamed into the file the user chose, one entry after the other. The save dialog needs the
// click that asked for it, so it opens before anything is awaited; the data is read afterwards.
import { message, plural } from '../i18n/index.js';
import { createZipStreamWriter } from '../formats/zip-stream.js';
import {
  dataManifestDocument, fundBatchDocument, fundBatchEntryName, fundManifestDocument, imageEntry, imageEntryName,
  imageManifestDocument, listDocument, migrationDescriptor, migrationEntryNames, migrationFileCount, migrationFileName,
  MIGRATION_FILE_TYPES, revisionDocument, settingsDocument, splitIntoBatches,
} from './migration-documents.js';

const JSON_TYPE = 'application/json';
// Errors of a Blob whose file went away or changed after it was read.
const READ_FAILURES = ['NotFoundError', 'NotReadableError'];

const compact = (document) => new Blob([JSON.stringify(document)], { type: JSON_TYPE });

// A document whose top-level lists may be too long for one string (a long walk history passes
// the engine's string limit), as compact JSON in pieces: one item at a time, joined to pieces of
// about pieceSize characters.
export function* compactJsonPieces(document, pieceSize = 1 << 20) {
  let piece = '{';
  let first = true;
  for (const [key, value] of Object.entries(document)) {
    if (value === undefined) continue;
    piece += `${first ? '' : ','}${JSON.stringify(key)}:`;
    first = false;
    if (!Array.isArray(value)) {
      piece += JSON.stringify(value);
      continue;
    }
    piece += '[';
    for (let i = 0; i < value.length; i += 1) {
      piece += (i ? ',' : '') + (JSON.stringify(value[i]) ?? 'null');
      if (piece.length >= pieceSize) {
        yield piece;
        piece = '';
      }
    }
    piece += ']';
  }
  yield `${piece}}`;
}

// A picture is exported only with data to write.
const hasData = (record) => record?.blob instanceof Blob && record.blob.size > 0;

// Splits the picture records into those with data (as { kind, entry, blob }) and the file names
// of those without.
export function checkPictures(records, kind) {
  const present = [];
  const missing = [];
  for (const record of records ?? []) {
    const entry = imageEntry(record, kind);
    if (hasData(record)) present.push({ kind, entry, blob: record.blob });
    else missing.push(entry.file);
  }
  return { present, missing };
}

// The archive's entries in the order written: [name, data] with data a Blob. Pictures stay the
// Blobs the store handed out; nothing is copied into one buffer.
export function archiveEntries({
  createdAt, now, finds, coinTypes, categories, owners, settings, syncState, snapshot, history, fundPictures, coinPictures,
  driveMaster,
}) {
  const batches = splitIntoBatches(finds, { now });
  const revision = syncState?.revision ?? 0;
  const counts = {
    funds: finds.length, coinTypes: coinTypes.length, categories: categories.length, owners: owners.length,
    fundgaenge: snapshot.counts?.fundgaenge ?? snapshot.fundgaenge?.length ?? 0,
    trackPoints: snapshot.counts?.trackPoints ?? snapshot.optimizedTracks?.length ?? 0,
    rawTrackPoints: snapshot.counts?.rawTrackPoints ?? snapshot.rawTracks?.length ?? 0,
  };
  const fileCount = migrationFileCount({ batches, fundImages: fundPictures, coinImages: coinPictures });
  const names = migrationEntryNames;
  return [
    [names.descriptor, compact(migrationDescriptor({ createdAt, fileCount, fundImages: fundPictures, coinImages: coinPictures }))],
    [names.history, compact(history)],
    [names.categories, compact(listDocument('quarnel-categories', categories, createdAt))],
    [names.owners, compact(listDocument('quarnel-owners', owners, createdAt))],
    [names.coinTypes, compact(listDocument('quarnel-coin-types', coinTypes, createdAt))],
    [names.settings, compact(settingsDocument(settings, createdAt))],
    [names.walkSnapshot, new Blob([...compactJsonPieces({ ...snapshot, createdAt })], { type: JSON_TYPE })],
    [names.fundManifest, compact(fundManifestDocument(batches, revision))],
    [names.revision, compact(revisionDocument({
      createdAt, revision, deviceId: syncState?.deviceId, deviceName: syncState?.deviceName, batches, driveMaster,
    }))],
    [names.dataManifest, compact(dataManifestDocument({ createdAt, revision, counts }))],
    [names.imageManifest, compact(imageManifestDocument({
      createdAt, fundImages: fundPictures.map(({ entry }) => entry), coinImages: coinPictures.map(({ entry }) => entry),
    }))],
    ...batches.map(({ file, items }) => [fundBatchEntryName(file), compact(fundBatchDocument(items, { file, updatedAt: createdAt }))]),
    ...[...fundPictures, ...coinPictures].map(({ kind, entry, blob }) => [imageEntryName(kind, entry.file), blob, entry.file]),
  ];
}

// The save dialog's options for an export starting now.
export function saveDialogOptions(now = new Date()) {
  return { suggestedName: migrationFileName(now), types: MIGRATION_FILE_TYPES };
}

// Opens the save dialog at once (call it from the click) and resolves to the chosen handle, or
// null when the user cancelled it.
export async function chooseTarget(picker = globalThis.showSaveFilePicker, now = new Date()) {
  if (typeof picker !== 'function') throw new Error(message('saveFile.unavailable'));
  try {
    return await picker.call(globalThis, saveDialogOptions(now));
  } catch (error) {
    if (error?.name === 'AbortError') return null;
    throw error;
  }
}

// Reads everything the archive holds. io: the store reads (see pageIo in index.js).
async function readDataSet(io) {
  const [finds, coinTypes, categories, settings, owners, syncState, snapshot] = await Promise.all([
    io.finds(), io.coinTypes(), io.categories(), io.settings(), io.owners(), io.syncState(), io.walkSnapshot(),
  ]);
  const [findImages, coinImages] = await Promise.all([io.findImages(), io.coinImages()]);
  const history = await io.history();
  return { finds, coinTypes, categories, settings, owners, syncState, snapshot, findImages, coinImages, history };
}

// Writes the archive into the chosen file. handle: the save dialog's file handle; io: the store
// reads; onStatus(text, state): the status line. Resolves to { status, missing } once the file is
// closed and checked; fails (the partial file discarded) otherwise.
export async function writeMigration(handle, { io, onStatus, now = () => new Date() }) {
  onStatus(message('migration.preparing'), 'neutral');
  const writable = await handle.createWritable();
  try {
    const data = await readDataSet(io);
    const fund = checkPictures(data.findImages, 'fund');
    const coin = checkPictures(data.coinImages, 'coin');
    const started = now();
    const entries = archiveEntries({
      ...data, createdAt: started.toISOString(), now: started.getTime(), fundPictures: fund.present, coinPictures: coin.present,
      driveMaster: io.driveMaster(),
    });
    const zip = createZipStreamWriter(writable);
    for (const [index, [name, blob, pictureFile]] of entries.entries()) {
      try {
        await zip.add(name, blob);
      } catch (error) {
        // The picture's file went away or changed while it was being written.
        const unreadable = READ_FAILURES.includes(error?.name) || error?.message === message('zip.checkFailed', { name });
        if (pictureFile !== undefined && unreadable) throw new Error(message('migration.pictureMissing', { file: pictureFile }));
        throw error;
      }
      onStatus(message('migration.progress', { done: index + 1, total: entries.length }), 'neutral');
    }
    const written = await zip.finish();
    await writable.close();
    const saved = (await handle.getFile()).size;
    if (saved !== written) throw new Error(message('migration.incomplete'));
    const missing = [...fund.missing, ...coin.missing];
    return { written, missing };
  } catch (error) {
    try {
      await writable.abort();
    } catch { /* closed already, or the stream's own failure is the one to report */ }
    throw error;
  }
}

// The text and state the status line ends with after a finished archive.
export function finishedStatus(missing) {
  if (!missing.length) return { text: message('migration.created'), state: 'ok' };
  return { text: plural('migration.picturesLeftOut', missing.length, { files: missing.join(', ') }), state: 'error' };
}
