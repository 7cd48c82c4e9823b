// The tabs of the data workbook "Quarnel" and their fixed parts: the data kinds in their order,
// the Meta rows, the structured settings (sites, reports and their links in tabs of their own),
// the picture index "Bilder" and the coin-image columns of a coin type's row.
import { message } from '../i18n/index.js';

export const WORKBOOK_NAME = 'Quarnel';
export const SCHEMA_VERSION = 2;
export const STORAGE_NAME = 'google-sheets';
export const META_TAB = 'Meta';
export const IMAGES_TAB = 'Bilder';

// The eight data kinds in their order; the settings are one row under the key "app".
export const DATA_KINDS = Object.freeze([
  { name: 'funds', tab: 'Funde' },
  { name: 'coinTypes', tab: 'Muenzen' },
  { name: 'categories', tab: 'Kategorien' },
  { name: 'owners', tab: 'Paechter' },
  { name: 'settings', tab: 'Einstellungen', fixedKey: 'app' },
  { name: 'sites', tab: 'Fundstellen' },
  { name: 'reports', tab: 'Fundmeldungen' },
  { name: 'reportLinks', tab: 'Fundmeldung_Funde' },
].map((kind) => Object.freeze(kind)));

export const KINDS = Object.freeze(Object.fromEntries(DATA_KINDS.map((kind) => [kind.name, kind])));
export const DATA_TABS = Object.freeze(DATA_KINDS.map((kind) => kind.tab));
// Every tab a prepared workbook has; "Bilder" is added when first needed.
export const REQUIRED_TABS = Object.freeze([...DATA_TABS, META_TAB]);

// The walks' tabs and their fixed headers.
export const WALK_TABS = Object.freeze({
  Fundgaenge: Object.freeze(['id', 'startedAt', 'endedAt', 'ownerId', 'trackingEnabled', 'startLatitude',
    'startLongitude', 'endLatitude', 'endLongitude', 'importedCount', 'source', 'updatedAt', 'trimStartSec', 'trimEndSec']),
  FundgangTrack: Object.freeze(['id', 'fundgangId', 'sequence', 'time', 'latitude', 'longitude', 'accuracy', 'altitude']),
});

// The four Meta rows a schema write puts into Meta!A1:B4; other rows (the Drive state) stay.
export function metaRows(updatedAt) {
  return [
    ['key', 'value'],
    ['schemaVersion', SCHEMA_VERSION],
    ['storage', STORAGE_NAME],
    ['updatedAt', updatedAt],
  ];
}

// The schema a workbook's Meta rows name: "current", or "none" when no version is set. Any other
// version stops before anything is written.
export function metaSchema(values) {
  const row = (values ?? []).find((cells) => String(cells?.[0] ?? '').trim() === 'schemaVersion');
  const version = String(row?.[1] ?? '').trim();
  if (!version) return 'none';
  if (version === String(SCHEMA_VERSION)) return 'current';
  throw new Error(message('sheets.schemaUnknown', { tab: META_TAB }));
}

// What a data tab's A1 asks for: "ok" for "id", "write" when empty; anything else stops.
export function dataTabSchema(tab, a1) {
  const text = String(a1 ?? '').trim();
  if (text === 'id') return 'ok';
  if (!text) return 'write';
  throw new Error(message('sheets.schemaUnknown', { tab }));
}

// Settings as they are stored: sites, reports and report links taken out into their tabs.
export const STRUCTURED_MARKER_FIELD = '__structuredFindReports';
export const STRUCTURED_MARKER = 'sheets-v1';

function hasId(record) {
  return record && typeof record === 'object' && record.id !== undefined && record.id !== null && String(record.id).trim() !== '';
}

export function reportLinkId(reportId, fundId) {
  return `${reportId}::${fundId}`;
}

// The settings split for writing: {settings, sites, reports, reportLinks}. Sites and reports
// without an id are dropped; a find named twice in one report is linked once.
export function splitSettings(settings) {
  const rest = structuredClone(settings ?? {});
  const sites = Array.isArray(rest.siteCatalog?.sites) ? rest.siteCatalog.sites.filter(hasId) : [];
  const reportList = Array.isArray(rest.findReports?.reports) ? rest.findReports.reports.filter(hasId) : [];
  if (rest.siteCatalog && typeof rest.siteCatalog === 'object') delete rest.siteCatalog.sites;
  if (rest.findReports && typeof rest.findReports === 'object') delete rest.findReports.reports;
  rest[STRUCTURED_MARKER_FIELD] = STRUCTURED_MARKER;
  const reports = [];
  const reportLinks = [];
  const linked = new Set();
  for (const report of reportList) {
    const { fundIds, ...stored } = report;
    reports.push(stored);
    const reportId = String(report.id);
    (Array.isArray(fundIds) ? fundIds : []).forEach((fundId, order) => {
      if (fundId === undefined || fundId === null || String(fundId) === '') return;
      const id = reportLinkId(reportId, String(fundId));
      if (linked.has(id)) return;
      linked.add(id);
      reportLinks.push({ id, reportId, fundId: String(fundId), order });
    });
  }
  return { settings: rest, sites, reports, reportLinks };
}

// Whether stored settings are in the split form (or the split tabs hold rows).
export function isStructured({ settings, sites = [], reports = [], reportLinks = [] }) {
  return settings?.[STRUCTURED_MARKER_FIELD] !== undefined || sites.length > 0 || reports.length > 0
    || reportLinks.length > 0;
}

// The settings merged back: the sites from their tab, each report with its finds in link order,
// the marker removed.
export function mergeSettings({ settings, sites = [], reports = [], reportLinks = [] }) {
  const merged = structuredClone(settings ?? {});
  delete merged[STRUCTURED_MARKER_FIELD];
  const byReport = new Map();
  for (const link of reportLinks) {
    const reportId = String(link.reportId ?? '');
    if (!byReport.has(reportId)) byReport.set(reportId, []);
    byReport.get(reportId).push(link);
  }
  const findsOf = (reportId) => (byReport.get(String(reportId)) ?? [])
    .map((link, position) => ({ link, position }))
    .sort((a, b) => (Number(a.link.order) || 0) - (Number(b.link.order) || 0) || a.position - b.position)
    .map(({ link }) => String(link.fundId));
  const object = (value) => (value && typeof value === 'object' && !Array.isArray(value) ? value : {});
  merged.siteCatalog = { ...object(merged.siteCatalog), sites: structuredClone(sites) };
  merged.findReports = {
    ...object(merged.findReports),
    reports: reports.map((report) => ({ ...structuredClone(report), fundIds: findsOf(report.id) })),
  };
  return merged;
}

// The picture index "Bilder": its header, exactly.
export const IMAGE_INDEX_HEADER = Object.freeze(['id', 'fundId', 'order', 'file', 'size', 'mimeType', 'filename',
  'width', 'height', 'originalSize', 'storedSize', 'sourceImage', 'createdAt', 'updatedAt']);

const present = (value) => value !== undefined && value !== null && value !== '';
const firstPresent = (...values) => values.find(present);

// An index entry from a picture record.
export function imageIndexEntry(image) {
  const entry = {};
  for (const field of IMAGE_INDEX_HEADER) {
    if (present(image?.[field])) entry[field] = image[field];
  }
  entry.id = String(image?.id ?? '');
  entry.fundId = String(image?.fundId ?? '');
  entry.order = Number(image?.order) || 0;
  entry.file = String(firstPresent(image?.driveFile, image?.folderFile, image?.fileName, image?.file) ?? '');
  entry.size = Number(firstPresent(image?.driveSize, image?.size, image?.storedSize)) || 0;
  entry.mimeType = String(image?.mimeType ?? '');
  return entry;
}

// An entry must name its picture, its find and its file before it is written.
export function checkImageEntry(entry) {
  if (!present(entry?.id) || !present(entry?.fundId) || !present(entry?.file)) {
    throw new Error(message('sheets.imageEntryIncomplete', { id: String(entry?.id ?? '') }));
  }
  return entry;
}

export function imageIndexRow(entry) {
  return IMAGE_INDEX_HEADER.map((field) => (present(entry[field]) ? entry[field] : ''));
}

// A row of "Bilder" as an entry: id and find as text, order and size as numbers, empty cells left out.
export function readImageIndexRow(row) {
  const entry = {};
  IMAGE_INDEX_HEADER.forEach((field, index) => {
    const cell = row?.[index];
    if (!present(cell)) return;
    if (field === 'id' || field === 'fundId') entry[field] = String(cell);
    else if (field === 'order' || field === 'size') entry[field] = Number(cell);
    else entry[field] = cell;
  });
  return entry;
}

// What the header of "Bilder" asks for: "ok", "write" when empty or a proper beginning of the
// expected header (completed in place); anything else stops.
export function imageHeaderSchema(row) {
  const names = (row ?? []).map((cell) => String(cell ?? '').trim());
  while (names.length && !names[names.length - 1]) names.pop();
  if (names.length > IMAGE_INDEX_HEADER.length || names.some((name, index) => name !== IMAGE_INDEX_HEADER[index])) {
    throw new Error(message('sheets.imagesSchemaUnknown'));
  }
  return names.length === IMAGE_INDEX_HEADER.length ? 'ok' : 'write';
}

// The coin-image columns of a coin type's row, per side.
export const COIN_IMAGE_ROLES = Object.freeze({
  obverse: Object.freeze({ prefix: 'obverseImage', order: 0 }),
  reverse: Object.freeze({ prefix: 'reverseImage', order: 1 }),
});
const COIN_IMAGE_FIELDS = ['Id', 'File', 'Size', 'MimeType', 'Order', 'ContentVersion'];

export function coinImageColumns(role) {
  const { prefix } = COIN_IMAGE_ROLES[role];
  return COIN_IMAGE_FIELDS.map((field) => `${prefix}${field}`);
}

export function coinImageId(coinTypeId, role) {
  return `coin:${coinTypeId}:${role}`;
}

// A coin type with one side's columns set from a picture (or emptied when there is none).
export function withCoinImage(coinType, role, image) {
  const { prefix, order } = COIN_IMAGE_ROLES[role];
  const file = image ? String(firstPresent(image.driveFile, image.folderFile, image.fileName, image.file) ?? '') : '';
  return {
    ...coinType,
    [`${prefix}Id`]: file ? coinImageId(coinType.id, role) : '',
    [`${prefix}File`]: file,
    [`${prefix}Size`]: file ? Number(firstPresent(image.driveSize, image.size, image.storedSize)) || 0 : 0,
    [`${prefix}MimeType`]: file ? String(image.mimeType ?? '') : '',
    [`${prefix}Order`]: file && present(image.order) && Number.isFinite(Number(image.order)) ? Number(image.order) : order,
    [`${prefix}ContentVersion`]: file ? String(image.shareContentVersion ?? '') : '',
  };
}

// The coin pictures a list of coin types holds: one per type and side with a file, by order, then id.
export function coinImagesOfTypes(coinTypes) {
  const images = [];
  for (const type of coinTypes ?? []) {
    for (const [role, { prefix, order }] of Object.entries(COIN_IMAGE_ROLES)) {
      const file = type?.[`${prefix}File`];
      if (!present(file)) continue;
      const stored = type[`${prefix}Order`];
      images.push({
        id: String(firstPresent(type[`${prefix}Id`], coinImageId(type.id, role))),
        coinTypeId: String(type.id),
        fundId: null,
        role,
        order: present(stored) && Number.isFinite(Number(stored)) ? Number(stored) : order,
        file: String(file),
        size: Number(type[`${prefix}Size`]) || 0,
        mimeType: String(type[`${prefix}MimeType`] ?? ''),
        shareContentVersion: String(type[`${prefix}ContentVersion`] ?? ''),
      });
    }
  }
  return images.sort((a, b) => a.order - b.order || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}

// The side a saved coin picture goes to: its role word, else its order (1 the reverse).
export function coinImageSaveRole(image) {
  const word = String(image?.role ?? '').trim().toLowerCase();
  if (['reverse', 'revers', 'back'].includes(word)) return 'reverse';
  if (['obverse', 'avers', 'front'].includes(word)) return 'obverse';
  return Number(image?.order) === 1 ? 'reverse' : 'obverse';
}

const REVERSE_WORDS = new Set(['reverse', 'revers', 'back', 'rear', 'rueckseite', 'rückseite']);
const OBVERSE_WORDS = new Set(['obverse', 'avers', 'front', 'vorderseite']);
const REVERSE_TOKENS = new Set(['reverse', 'revers', 'reverseimage', 'rueck', 'rück', 'back', 'rear']);
const OBVERSE_TOKENS = new Set(['obverse', 'avers', 'obverseimage', 'vorder', 'front']);
const orderRole = (image) => (Number(image?.order) === 1 ? 'reverse' : 'obverse');

// The side a restored coin picture names: its role word, else a side word among the tokens of its id
// and file names (none when both sides are named), else nothing.
function namedRole(image) {
  const word = String(image?.role ?? '').trim().toLowerCase();
  if (REVERSE_WORDS.has(word)) return 'reverse';
  if (OBVERSE_WORDS.has(word)) return 'obverse';
  const names = [image?.id, image?.file, image?.driveFile, image?.folderFile, image?.fileName, image?.filename];
  const tokens = names.filter(present).flatMap((name) => String(name).toLowerCase().split(/[^a-z0-9äöüß]+/));
  const reverse = tokens.some((token) => REVERSE_TOKENS.has(token));
  const obverse = tokens.some((token) => OBVERSE_TOKENS.has(token));
  if (reverse !== obverse) return reverse ? 'reverse' : 'obverse';
  return null;
}

// Coin pictures of a restore merged into their coin types: every type starts with both sides empty;
// a picture goes to its coinTypeId, else to the type of its find, and is dropped when that type is
// unknown. A side already taken gives way to the first free side, and when both are taken to the
// order rule. The content version is left empty: the restored files are new.
export function coinTypesWithImages(coinTypes, coinImages, funds = []) {
  const typeOfFind = new Map((funds ?? []).map((find) => [String(find?.id), find?.coinTypeId]));
  const types = new Map();
  for (const type of coinTypes ?? []) {
    types.set(String(type.id), withCoinImage(withCoinImage(type, 'obverse', null), 'reverse', null));
  }
  const taken = new Map();
  for (const image of coinImages ?? []) {
    const typeId = String(present(image?.coinTypeId) ? image.coinTypeId : typeOfFind.get(String(image?.fundId)) ?? '');
    if (!types.has(typeId)) continue;
    const used = taken.get(typeId) ?? new Set();
    let role = namedRole(image) ?? orderRole(image);
    if (used.has(role)) role = ['obverse', 'reverse'].find((side) => !used.has(side)) ?? orderRole(image);
    used.add(role);
    taken.set(typeId, used);
    types.set(typeId, withCoinImage(types.get(typeId), role, { ...image, shareContentVersion: '' }));
  }
  return [...types.values()];
}
