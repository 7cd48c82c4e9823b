// The data workbook as a whole: the snapshot of every record, the settings written with their
// sites and reports, all data replaced at once, an empty workbook given its defaults, and a
// restore with its pictures. Whole tabs are written new rows first and trimmed last, so that no
// failure on the way leaves a tab empty.
import { DEFAULT_CATEGORIES, DEFAULT_SETTINGS } from '../records/index.js';
import { buildTable, readTable, tabRange } from './row-layout.js';
import { writeTables } from './table-writes.js';
import {
  checkImageEntry, coinImagesOfTypes, coinTypesWithImages, DATA_KINDS, IMAGE_INDEX_HEADER, IMAGES_TAB, imageIndexEntry, imageIndexRow,
  isStructured, KINDS, META_TAB, metaRows, mergeSettings, splitSettings,
} from './workbook-tabs.js';

const RECORD_KINDS = ['funds', 'coinTypes', 'categories', 'owners'];
const SETTINGS_KINDS = ['settings', 'sites', 'reports', 'reportLinks'];

// The Meta rows as key → value.
export function metaValues(values) {
  const meta = new Map();
  for (const row of values ?? []) {
    const key = String(row?.[0] ?? '').trim();
    if (key && !meta.has(key)) meta.set(key, row?.[1]);
  }
  return meta;
}

// The Drive state's commit count in the Meta rows (0 when never committed).
export function metaGeneration(values) {
  const generation = Number(metaValues(values).get('state.generation'));
  return Number.isFinite(generation) && generation > 0 ? generation : 0;
}

const hasFields = (settings) => Object.keys(settings ?? {}).length > 0;

// The values of one tab from records: header row, then one row per record.
const tableOf = (kind, records) => {
  const { header, rows } = buildTable(kind, records);
  return { tab: kind.tab, values: [header, ...rows] };
};

// The four settings tables of settings split into their tabs.
function settingsTables(split) {
  return SETTINGS_KINDS.map((name) => tableOf(KINDS[name], name === 'settings' ? [split.settings] : split[name]));
}

// ctx: { client, id, grid(tab) → tab properties, rows (the row operations), now() }.
export function createWorkbookData(ctx) {
  const { client } = ctx;

  // Every tab of the eight kinds and Meta in one read, each record tab's rows remembered.
  async function readAll() {
    const id = await ctx.id();
    const answer = await client.batchGet(id, [...DATA_KINDS.map((kind) => tabRange(kind.tab)), tabRange(META_TAB, 'A:B')]);
    const ranges = answer?.valueRanges ?? [];
    const tables = {};
    DATA_KINDS.forEach((kind, index) => {
      const table = readTable(kind, ranges[index]?.values);
      ctx.rows.know(kind, table);
      tables[kind.name] = table.records;
    });
    return { tables, meta: ranges[DATA_KINDS.length]?.values ?? [] };
  }

  async function writeSettings(settings) {
    const split = splitSettings(settings);
    await writeTables({ client, spreadsheetId: await ctx.id(), grid: ctx.grid, tables: settingsTables(split) });
    for (const name of SETTINGS_KINDS) ctx.rows.forget(KINDS[name]);
    return mergeSettings(split);
  }

  // { funds, coinTypes, categories, owners, settings (merged), workbook, generation, empty }.
  async function readSnapshot() {
    const { tables, meta } = await readAll();
    const stored = tables.settings[0] ?? {};
    const parts = { settings: stored, sites: tables.sites, reports: tables.reports, reportLinks: tables.reportLinks };
    let settings = {};
    if (isStructured(parts)) settings = mergeSettings(parts);
    // Settings kept whole by an older version are written once in the split form.
    else if (hasFields(stored)) settings = await writeSettings(stored);
    const empty = RECORD_KINDS.every((name) => tables[name].length === 0) && !hasFields(stored) && !isStructured(parts);
    return {
      funds: tables.funds, coinTypes: tables.coinTypes, categories: tables.categories, owners: tables.owners, settings,
      workbook: await ctx.info(), generation: metaGeneration(meta), empty,
    };
  }

  // The eight tables of a snapshot; settings given merged.
  function dataTables(snapshot, settings) {
    const split = splitSettings(settings);
    return {
      split,
      tables: [...RECORD_KINDS.map((name) => tableOf(KINDS[name], snapshot[name] ?? [])), ...settingsTables(split)],
    };
  }

  async function replaceAll(snapshot) {
    const { split, tables } = dataTables(snapshot, snapshot.settings ?? {});
    // Other Meta rows (the Drive state) stay: only the four schema rows are written.
    await writeTables({ client, spreadsheetId: await ctx.id(), grid: ctx.grid, tables,
      extra: [{ range: tabRange(META_TAB, 'A1:B4'), values: metaRows(ctx.now().toISOString()) }] });
    ctx.rows.clear();
    return {
      funds: snapshot.funds ?? [], coinTypes: snapshot.coinTypes ?? [], categories: snapshot.categories ?? [],
      owners: snapshot.owners ?? [], settings: mergeSettings(split),
    };
  }

  // An empty workbook gets the default categories and settings. A workbook whose state was ever
  // committed is not empty by mistake of this device: its data may have been cleared elsewhere,
  // and defaults written now would be taken for the user's data.
  async function bootstrap() {
    const snapshot = await readSnapshot();
    if (!snapshot.empty || snapshot.generation > 0) return { initialized: false, snapshot };
    const written = await replaceAll({
      funds: [], coinTypes: [], categories: structuredClone(DEFAULT_CATEGORIES), owners: [],
      settings: { ...structuredClone(DEFAULT_SETTINGS), storageMode: 'drive' },
    });
    return { initialized: true, snapshot: { ...written, workbook: snapshot.workbook, generation: 0, empty: false } };
  }

  // Everything replaced from a backup, the Meta tab included (the caller commits a new state).
  async function restore({ funds = [], coinTypes = [], categories = [], owners = [], settings = {}, fundImages = [], coinImages = [] }) {
    await ctx.images.prepare({ writeHeader: false });
    const types = coinTypesWithImages(coinTypes, coinImages, funds);
    const entries = fundImages.map((image) => checkImageEntry(imageIndexEntry(image)));
    const { tables } = dataTables({ funds, coinTypes: types, categories, owners }, { ...settings, storageMode: 'drive' });
    tables.push({ tab: IMAGES_TAB, values: [[...IMAGE_INDEX_HEADER], ...entries.map(imageIndexRow)] });
    tables.push({ tab: META_TAB, values: metaRows(ctx.now().toISOString()) });
    await writeTables({ client, spreadsheetId: await ctx.id(), grid: ctx.grid, tables });
    ctx.rows.clear();
    ctx.images.clearCache();
    return {
      funds: funds.length, coinTypes: types.length, categories: categories.length, owners: owners.length,
      fundImages: entries.length, coinImages: coinImagesOfTypes(types).length,
    };
  }

  // Whether the workbook holds the user's data: a committed state or any record.
  async function holdsData() {
    const id = await ctx.id();
    const answer = await client.batchGet(id, [tabRange(META_TAB, 'A:B'), ...RECORD_KINDS.map((name) => tabRange(KINDS[name].tab, 'A2:A2'))]);
    const [meta, ...firsts] = answer?.valueRanges ?? [];
    return metaGeneration(meta?.values) > 0 || firsts.some((range) => String(range?.values?.[0]?.[0] ?? '').trim() !== '');
  }

  return { readSnapshot, writeSettings, replaceAll, bootstrap, restore, holdsData };
}
