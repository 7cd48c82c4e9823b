// Writing the migration archive: every record, the walk snapshot, the timeline and every picture
// streamed into the file the user chose, one entry after the other. The save dialog needs the
// click that asked for it, so it opens before anything is awaited; the data is read afterwards.
import { message, plural } from '../i18n/index.js';
import { createZipStreamWriter } from '../formats/zip-stream.js';
import { logText } from '../records/index.js';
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
const hasData = (blob) => blob instanceof Blob && blob.size > 0;

// Splits the picture records into those with data (as { kind, entry, blob }) and the file names
// of those without. fetched: the bytes are fetched just before each is written (blob null), so
// every record counts as present.
export function checkPictures(records, kind, { fetched = false } = {}) {
  const present = [];
  const missing = [];
  for (const record of records ?? []) {
    const entry = imageEntry(record, kind);
    if (fetched) present.push({ kind, entry, blob: null });
    else if (hasData(record.blob)) present.push({ kind, entry, blob: record.blob });
    else missing.push(entry.file);
  }
  return { present, missing };
}

// The archive's entries in the order written: { name, data, picture } with data a Blob (null for
// a picture fetched when it is written) and picture { kind, entry } for the pictures. Pictures stay
// the Blobs the store handed out; nothing is copied into one buffer.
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
  const documents = [
    [names.descriptor, compact(migrationDescriptor({ createdAt, fileCount, fundImages: fundPictures, coinImages: coinPictures }))],
    [names.history, compact(history)],
    [names.categories, compact(listDocument('quarnel-categories', categories, createdAt))],
    [names.owners, compact(listDocument('quarnel-owners', owners, createdAt))],
    [names.coinTypes, compact(listDocument('quarnel-coin-types', coinTypes, createdAt))],
    [names.settings, compact(settingsDocument(settings, createdAt))],
    [names.walkSnapshot, snapshot.blob instanceof Blob ? snapshot.blob : new Blob([...compactJsonPieces({ ...snapshot, createdAt })], { type: JSON_TYPE })],
    [names.fundManifest, compact(fundManifestDocument(batches, revision))],
    [names.revision, compact(revisionDocument({
      createdAt, revision, deviceId: syncState?.deviceId, deviceName: syncState?.deviceName, batches, driveMaster,
    }))],
    [names.dataManifest, compact(dataManifestDocument({ createdAt, revision, counts }))],
    [names.imageManifest, compact(imageManifestDocument({
      createdAt, fundImages: fundPictures.map(({ entry }) => entry), coinImages: coinPictures.map(({ entry }) => entry),
    }))],
    ...batches.map(({ file, items }) => [fundBatchEntryName(file), compact(fundBatchDocument(items, { file, updatedAt: createdAt }))]),
  ];
  return [
    ...documents.map(([name, data]) => ({ name, data, picture: null })),
    ...[...fundPictures, ...coinPictures].map(({ kind, entry, blob }) => ({ name: imageEntryName(kind, entry.file), data: blob, picture: { kind, entry } })),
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

// Reads everything the archive holds. io: the store reads (see index.js); walkSnapshot(createdAt)
// gives the snapshot document, or { blob, counts } with it written already; pictureBytes(kind,
// entry), when given, fetches a picture just before it is written and the picture lists are
// index entries without bytes.
async function readDataSet(io, createdAt) {
  const [finds, coinTypes, categories, settings, owners, syncState, snapshot] = await Promise.all([
    io.finds(), io.coinTypes(), io.categories(), io.settings(), io.owners(), io.syncState(), io.walkSnapshot(createdAt),
  ]);
  const [findImages, coinImages] = await Promise.all([io.findImages(), io.coinImages()]);
  const history = await io.history();
  return { finds, coinTypes, categories, settings, owners, syncState, snapshot, findImages, coinImages, history };
}

// A picture's bytes: those read before, or fetched now (one picture in memory at a time). A
// picture whose bytes cannot be had, or not as many as its entry names, ends the export.
async function pictureData(io, { kind, entry }, blob) {
  if (blob) return blob;
  let fetched = null;
  try {
    fetched = await io.pictureBytes(kind, entry);
  } catch (error) {
    console.warn('Quarnel ZIP-Migration: Bild nicht lesbar:', entry.file, logText(error));
  }
  if (!hasData(fetched) || (entry.size > 0 && fetched.size !== entry.size)) {
    throw new Error(message('migration.pictureMissing', { file: entry.file }));
  }
  return fetched;
}

// Writes the archive into the chosen file. handle: the save dialog's file handle; io: the store
// reads; onStatus(text, state): the status line. Resolves to { written, missing } (the bytes written,
// the file names of the pictures left out for want of data) once the file is closed and checked;
// fails (the partial file discarded) otherwise.
export async function writeMigration(handle, { io, onStatus, now = () => new Date() }) {
  onStatus(message('migration.preparing'), 'neutral');
  const writable = await handle.createWritable();
  try {
    // One time for every document, the walk snapshot written while the data is read included.
    const started = now();
    const data = await readDataSet(io, started.toISOString());
    const fetched = typeof io.pictureBytes === 'function';
    const fund = checkPictures(data.findImages, 'fund', { fetched });
    const coin = checkPictures(data.coinImages, 'coin', { fetched });
    const entries = archiveEntries({
      ...data, createdAt: started.toISOString(), now: started.getTime(), fundPictures: fund.present, coinPictures: coin.present,
      driveMaster: io.driveMaster(),
    });
    const zip = createZipStreamWriter(writable);
    for (const [index, { name, data: entryData, picture }] of entries.entries()) {
      await zip.add(name, picture ? await pictureData(io, picture, entryData) : entryData).catch((error) => {
        // The picture's file went away or changed while it was being written.
        const unreadable = READ_FAILURES.includes(error?.name) || error?.message === message('zip.checkFailed', { name });
        throw picture && unreadable ? new Error(message('migration.pictureMissing', { file: picture.entry.file })) : error;
      });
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
