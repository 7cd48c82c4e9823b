// The documents of the migration archive: the device folder's layout under "Quarnel/" plus a
// descriptor at the root, as the desktop and the mobile edition write and read it. Pure: the
// caller reads the stores and streams the entries; here the finds are split into batches and
// every document is built from plain values.
import { message } from '../i18n/index.js';
import { isAbsent } from '../records/index.js';
import { FORMATS, PATHS } from '../folder/folder-layout.js';
import { BATCH_SIZE, batchFileName, makeManifest } from '../folder/fund-batches.js';
import { utcDate } from '../share/index.js';

export const MIGRATION_FORMAT = 'quarnel-zip-migration';
export const MIGRATION_VERSION = 1;
export const MIGRATION_ROOT = PATHS.root;
const MIGRATION_SOURCE = 'windows-migration';
const FUND_STORAGE = 'batches-200';
// The archive's revision document has its own version: the folder writes 2 or 3, an archive 4.
const REVISION_FORMAT = { format: FORMATS.revisionBatches.format, version: 4 };

// The fixed entries in the order they are written; the fund batches and the pictures follow.
export const migrationEntryNames = Object.freeze({
  descriptor: 'migration-manifest.json',
  history: `${PATHS.data}/history.json`,
  categories: PATHS.categories,
  owners: PATHS.owners,
  coinTypes: PATHS.coinTypes,
  settings: PATHS.settings,
  walkSnapshot: PATHS.walkSnapshot,
  fundManifest: PATHS.fundManifest,
  revision: PATHS.revision,
  dataManifest: PATHS.dataManifest,
  imageManifest: PATHS.imageManifest,
});

// The documents after the descriptor.
const DOCUMENT_COUNT = Object.keys(migrationEntryNames).length - 1;

// Data files the data manifest names, relative to the root folder.
const DATA_FILES = Object.freeze([
  PATHS.coinTypes, PATHS.categories, PATHS.owners, PATHS.settings, PATHS.walkSnapshot,
  `${PATHS.funds}/`, PATHS.fundManifest, PATHS.revision,
].map((path) => path.slice(PATHS.root.length + 1)));

const IMAGE_FOLDERS = Object.freeze({ fund: PATHS.fundImages, coin: PATHS.coinImages });

export const fundBatchEntryName = (file) => `${PATHS.funds}/${file}`;

// Where a picture's bytes lie in the archive; kind is 'fund' or 'coin'.
export function imageEntryName(kind, file) {
  const folder = IMAGE_FOLDERS[kind];
  if (!folder) throw new Error(`Unknown picture kind: ${kind}`);
  return `${folder}/${file}`;
}

// Entries after the descriptor: the documents, one per batch, one per picture.
export function migrationFileCount({ batches = 0, fundImages = 0, coinImages = 0 } = {}) {
  return DOCUMENT_COUNT + countOf(batches) + countOf(fundImages) + countOf(coinImages);
}

const countOf = (value) => (Array.isArray(value) ? value.length : Number(value) || 0);

const findId = (find) => (find?.id === undefined || find?.id === null ? '' : String(find.id));

// The finds in store order in batches of 200, each under a name no earlier export used.
export function splitIntoBatches(finds, { now = Date.now() } = {}) {
  const seen = new Set();
  for (const find of finds) {
    const id = findId(find);
    if (!id) throw new Error(message('migration.findWithoutId'));
    if (seen.has(id)) throw new Error(message('migration.duplicateFindId', { id }));
    seen.add(id);
  }
  const batches = [];
  for (let start = 0; start < finds.length; start += BATCH_SIZE) {
    batches.push({ file: batchFileName(batches.length + 1, now), items: finds.slice(start, start + BATCH_SIZE) });
  }
  return batches;
}

// A batch file; file is its own name, as the folder's batch files carry it.
export function fundBatchDocument(items, { file, updatedAt = new Date().toISOString() } = {}) {
  return { ...FORMATS.fundBatch, updatedAt, ...(file === undefined ? {} : { file }), count: items.length, items };
}

// The manifest naming the batches of splitIntoBatches with their find ids.
export function fundManifestDocument(batches, revision) {
  const entries = batches.map(({ file, items }) => ({ file, ids: items.map(findId), count: items.length }));
  return makeManifest(entries, revision);
}

// format: 'quarnel-categories', 'quarnel-owners' or 'quarnel-coin-types'.
export function listDocument(format, items, createdAt) {
  const known = [FORMATS.categories, FORMATS.owners, FORMATS.coinTypes].find((entry) => entry.format === format);
  if (!known) throw new Error(`Unknown list format: ${format}`);
  return { ...known, createdAt, items: items ?? [] };
}

// No backup carries the Numista API key; a restoring device keeps its own.
export function settingsDocument(settings, createdAt) {
  const { numistaApiKey, ...value } = settings ?? {};
  return { ...FORMATS.settings, createdAt, value };
}

export function revisionDocument({ createdAt, revision, deviceId, deviceName, batches, driveMaster = false }) {
  return {
    ...REVISION_FORMAT, createdAt, revision: revision ?? 0, deviceId: deviceId ?? '', deviceName: deviceName ?? '',
    fundStorage: FUND_STORAGE, fundBatchSize: BATCH_SIZE, fundBatches: countOf(batches),
    master: driveMaster ? 'google-drive' : 'local', sourceMaster: driveMaster ? 'google-sheets' : 'windows-local',
  };
}

const COUNT_FIELDS = ['funds', 'coinTypes', 'categories', 'owners', 'fundgaenge', 'trackPoints', 'rawTrackPoints'];

// Informative only: a restore does not read it.
export function dataManifestDocument({ createdAt, revision, counts = {} }) {
  return {
    ...FORMATS.dataManifest, createdAt, source: MIGRATION_SOURCE, fundStorage: FUND_STORAGE, fundBatchSize: BATCH_SIZE,
    revision: revision ?? 0,
    counts: Object.fromEntries(COUNT_FIELDS.map((field) => [field, countOf(counts[field])])),
    files: [...DATA_FILES],
  };
}

const isSize = (value) => typeof value === 'number' && Number.isFinite(value) && value >= 0;

// Byte length of picture data in any of the forms the stores hand out.
function bytesLength(data) {
  if (!data || typeof data !== 'object') return null;
  if (isSize(data.byteLength)) return data.byteLength;
  if (isSize(data.size)) return data.size;
  return null;
}

// A picture record's image manifest entry; kind is 'fund' or 'coin'.
export function imageEntry(record, kind) {
  if (!IMAGE_FOLDERS[kind]) throw new Error(`Unknown picture kind: ${kind}`);
  const { blob, data, ...meta } = record;
  const file = [record.file, record.folderFile].find((name) => !isAbsent(name)) ?? `${record.id}.jpg`;
  const size = [record.size, record.storedSize].find(isSize) ?? bytesLength(blob) ?? bytesLength(data) ?? 0;
  const mimeType = [record.mimeType, blob?.type, data?.type].find((type) => typeof type === 'string' && type) ?? '';
  return {
    id: record.id, fundId: record.fundId ?? null, coinTypeId: record.coinTypeId ?? null,
    file: String(file), size, mimeType, meta,
  };
}

export function imageManifestDocument({ createdAt, fundImages = [], coinImages = [] }) {
  return { ...FORMATS.imageManifest, createdAt, source: MIGRATION_SOURCE, fundImages, coinImages };
}

// fundImages, coinImages: the numbers of pictures (or their lists).
export function migrationDescriptor({ createdAt, fileCount, fundImages = 0, coinImages = 0 }) {
  return {
    format: MIGRATION_FORMAT, version: MIGRATION_VERSION, zip64: true, createdAt, fileCount,
    fundImages: countOf(fundImages), coinImages: countOf(coinImages), sourceRoot: MIGRATION_ROOT,
  };
}

// The name the save dialog proposes: the UTC day of the export.
export function migrationFileName(now = new Date()) {
  return `Quarnel-Migration-${utcDate(new Date(now))}.zip`;
}

// The description is read when the dialog opens, so it follows the current language.
export const MIGRATION_FILE_TYPES = Object.freeze([
  Object.freeze({
    get description() {
      return message('migration.fileType');
    },
    accept: Object.freeze({ 'application/zip': Object.freeze(['.zip']) }),
  }),
]);
