// One record's row in its tab: saved (overwritten or appended) and deleted, and a tab read into
// records with each key's row number. Another device writes the same workbook, so a remembered
// row number is checked against column A before it is written or deleted, the header is read again
// before columns are appended, and an append whose answer was lost is looked for before it is sent
// again. Calls are meant to run one at a time (the caller's queue).
import { message } from '../i18n/index.js';
import { columnLetter, echoMatches, layoutRecord, mergeHeader, readTable, renumberAfterDelete, rowRange, rowValues, tabRange } from './row-layout.js';
import { planParts } from './table-writes.js';

const keyText = (cell) => String(cell ?? '').trim();

// A1 row number of an updated range such as 'Funde'!A7:F7; null when it cannot be read.
export function updatedRowNumber(updatedRange) {
  const match = /!\$?[A-Z]+\$?(\d+)(?::|$)/i.exec(String(updatedRange ?? ''));
  return match ? Number(match[1]) : null;
}

// tabs(): the workbook's tab properties by title when the caller keeps them (the opener does), so
// that a tab grown here is known grown there; without it the tabs are read here once.
export function createSheetRows({ client, spreadsheetId, tabs: knownTabs = null }) {
  let tabs = null; // title → { sheetId, rowCount, columnCount }
  const state = new Map(); // tab → { header, rowNumbers }

  const stateOf = (tab) => {
    if (!state.has(tab)) state.set(tab, { header: null, rowNumbers: null });
    return state.get(tab);
  };

  async function readTabs() {
    const answer = await client.getSpreadsheet(spreadsheetId);
    tabs = new Map((answer?.sheets ?? []).map(({ properties = {} }) => [properties.title, {
      sheetId: properties.sheetId,
      rowCount: properties.gridProperties?.rowCount ?? 0,
      columnCount: properties.gridProperties?.columnCount ?? 0,
    }]));
    return tabs;
  }

  async function tabOf(tab) {
    const known = (knownTabs?.() ?? tabs ?? await readTabs()).get(tab);
    if (!known || typeof known.sheetId !== 'number') throw new Error(message('sheets.sheetIdMissing', { tab }));
    return known;
  }

  // A new tab has 26 columns; a find can need more. The grid grows before anything is written
  // past it, as Google refuses such a write.
  async function ensureGrid(tab, { columns = 0, rows = 0 }) {
    const grid = await tabOf(tab);
    const next = { rowCount: Math.max(grid.rowCount, rows), columnCount: Math.max(grid.columnCount, columns) };
    if (next.rowCount === grid.rowCount && next.columnCount === grid.columnCount) return;
    // Setting a size is the same when sent twice, so a busy answer may be repeated.
    await client.batchUpdate(spreadsheetId, [{ updateSheetProperties: {
      properties: { sheetId: grid.sheetId, gridProperties: next }, fields: 'gridProperties.rowCount,gridProperties.columnCount' } }], { checkWrite: true });
    Object.assign(grid, next);
  }

  async function readKeyColumn(tab) {
    const answer = await client.getValues(spreadsheetId, tabRange(tab, 'A:A'));
    const rowNumbers = new Map();
    (answer?.values ?? []).forEach((row, index) => {
      const key = keyText(row?.[0]);
      if (index > 0 && key && !rowNumbers.has(key)) rowNumbers.set(key, index + 1);
    });
    stateOf(tab).rowNumbers = rowNumbers;
    return rowNumbers;
  }

  async function readHeader(tab) {
    const answer = await client.getValues(spreadsheetId, tabRange(tab, '1:1'));
    const header = (answer?.values?.[0] ?? []).map((name) => String(name ?? ''));
    stateOf(tab).header = header;
    return header;
  }

  // The row that holds key now: the remembered one when column A still says so, else the one a
  // fresh read of column A shows (another device inserted or deleted rows), or null.
  async function currentRow(tab, key) {
    const known = stateOf(tab).rowNumbers;
    if (!known) return (await readKeyColumn(tab)).get(key) ?? null;
    const remembered = known.get(key);
    if (!remembered) return null;
    const answer = await client.getValues(spreadsheetId, tabRange(tab, `A${remembered}`));
    if (keyText(answer?.values?.[0]?.[0]) === key) return remembered;
    return (await readKeyColumn(tab)).get(key) ?? null;
  }

  // Every path of the record has a column: the header is read again first, so that a column
  // another device appended meanwhile stays, and only the new names are written after it.
  async function headerFor(tab, paths) {
    const entry = stateOf(tab);
    const cached = entry.header;
    if (cached && cached[0] && paths.every((path) => cached.includes(path))) return cached;
    const fresh = await readHeader(tab);
    const { header, added } = mergeHeader(fresh, paths);
    if (added.length) {
      await ensureGrid(tab, { columns: header.length });
      const from = header.length - added.length + 1;
      const range = tabRange(tab, `${columnLetter(from)}1:${columnLetter(header.length)}1`);
      await client.update(spreadsheetId, range, [header.slice(from - 1)]);
    }
    entry.header = header;
    return header;
  }

  function verify(tab, written, answer) {
    if (!echoMatches(written, answer?.updatedData?.values?.[0])) throw new Error(message('sheets.echoMismatch', { tab }));
  }

  async function overwrite(tab, row, values) {
    await ensureGrid(tab, { columns: values.length, rows: row });
    const answer = await client.update(spreadsheetId, rowRange(tab, row, values.length), [values], { echo: true });
    verify(tab, values, answer);
    return row;
  }

  // A new row goes after the last row with a key. When the answer is lost (network, 5xx) the row
  // may be there already: column A is read, and only when the key is missing is it sent again.
  async function appendRow(tab, key, values) {
    await ensureGrid(tab, { columns: values.length });
    const entry = stateOf(tab);
    const lookFor = async () => {
      const row = (await readKeyColumn(tab)).get(key);
      return row ? { done: true, value: { found: row } } : { done: false };
    };
    let answer;
    try {
      answer = await client.append(spreadsheetId, tabRange(tab, 'A:A'), [values], { checkWrite: lookFor });
    } catch (error) {
      if (typeof error?.status === 'number' && error.status < 500) throw error;
      const seen = await lookFor();
      if (seen.done) answer = seen.value;
      else answer = await client.append(spreadsheetId, tabRange(tab, 'A:A'), [values], { checkWrite: lookFor });
    }
    if (answer?.found) return overwrite(tab, answer.found, values);
    const updates = answer?.updates;
    verify(tab, values, updates);
    const row = updatedRowNumber(updates?.updatedRange);
    const grid = (knownTabs?.() ?? tabs)?.get(tab);
    if (grid) grid.rowCount += 1;
    if (row) entry.rowNumbers?.set(key, row);
    else await readKeyColumn(tab);
    return row ?? entry.rowNumbers.get(key);
  }

  // New rows appended in one request; a lost answer is looked for by the keys before resending.
  async function appendRows(tab, fresh) {
    const width = Math.max(...fresh.map((entry) => entry.values.length));
    await ensureGrid(tab, { columns: width });
    const lookFor = async () => {
      const rows = await readKeyColumn(tab);
      return fresh.every((entry) => rows.has(entry.key)) ? { done: true, value: { found: true } } : { done: false };
    };
    const values = fresh.map((entry) => entry.values);
    let answer;
    try {
      answer = await client.append(spreadsheetId, tabRange(tab, 'A:A'), values, { checkWrite: lookFor });
    } catch (error) {
      if (typeof error?.status === 'number' && error.status < 500) throw error;
      const seen = await lookFor();
      answer = seen.done ? seen.value : await client.append(spreadsheetId, tabRange(tab, 'A:A'), values, { checkWrite: lookFor });
    }
    if (!answer?.found) {
      const echoed = answer?.updates?.updatedData?.values ?? [];
      values.forEach((row, index) => {
        if (!echoMatches(row, echoed[index])) throw new Error(message('sheets.echoMismatch', { tab }));
      });
      const grid = (knownTabs?.() ?? tabs)?.get(tab);
      if (grid) grid.rowCount += values.length;
    }
    await readKeyColumn(tab);
  }

  return {
    // kind: a data kind of workbook-tabs.js. Returns the sheet row the record now has.
    async saveRecord(kind, record) {
      const layout = layoutRecord(kind, record); // refuses an over-long value before any request
      const tab = kind.tab;
      const header = await headerFor(tab, layout.cells.map(([path]) => path));
      const values = header.map((path, index) => (index === 0 ? layout.key : ''));
      const byPath = new Map(layout.cells);
      header.forEach((path, index) => {
        if (index > 0 && byPath.has(path)) values[index] = byPath.get(path);
      });
      const row = await currentRow(tab, layout.key);
      return row ? overwrite(tab, row, values) : appendRow(tab, layout.key, values);
    },

    // Many records of one kind at once, by one read of column A: rows that exist are overwritten
    // in requests below 2 MB, each verified against its echo; new ones are appended together.
    // Returns the number of rows written.
    async saveRecords(kind, records) {
      const tab = kind.tab;
      const layouts = records.map((record) => layoutRecord(kind, record));
      if (!layouts.length) return 0;
      const header = await headerFor(tab, layouts.flatMap((layout) => layout.cells.map(([path]) => path)));
      const rows = await readKeyColumn(tab);
      const existing = [];
      const fresh = [];
      for (const layout of layouts) {
        const values = rowValues(header, layout);
        const row = rows.get(layout.key);
        if (row) existing.push({ range: rowRange(tab, row, header.length), values: [values] });
        else fresh.push({ key: layout.key, values });
      }
      await ensureGrid(tab, { columns: header.length, rows: Math.max(0, ...[...rows.values()]) });
      for (const data of planParts([], { extra: existing })) {
        const answer = await client.batchUpdateValues(spreadsheetId, data, { echo: true });
        data.forEach((entry, index) => verify(tab, entry.values[0], answer?.responses?.[index]));
      }
      if (fresh.length) await appendRows(tab, fresh);
      return layouts.length;
    },

    // Many keys at once: their rows deleted in one request, lowest last so the others stay put.
    async deleteRecords(kind, ids) {
      const tab = kind.tab;
      const keys = new Set(ids.map((id) => keyText(id)).filter(Boolean));
      if (!keys.size) return 0;
      const rows = await readKeyColumn(tab);
      const doomed = [...keys].map((key) => rows.get(key)).filter(Boolean).sort((a, b) => b - a);
      if (!doomed.length) return 0;
      const grid = await tabOf(tab);
      await client.batchUpdate(spreadsheetId, doomed.map((row) => ({ deleteDimension: {
        range: { sheetId: grid.sheetId, dimension: 'ROWS', startIndex: row - 1, endIndex: row } } })));
      grid.rowCount = Math.max(1, grid.rowCount - doomed.length);
      const entry = stateOf(tab);
      for (const row of doomed) entry.rowNumbers = renumberAfterDelete(entry.rowNumbers, row);
      return doomed.length;
    },

    // Returns whether a row was deleted; a key the tab does not hold is nothing to do.
    async deleteRecord(kind, id) {
      const tab = kind.tab;
      const key = keyText(kind.fixedKey ?? id);
      if (!key) throw new Error(message('sheets.recordWithoutId', { tab }));
      const row = await currentRow(tab, key);
      if (!row) return false;
      const grid = await tabOf(tab);
      await client.batchUpdate(spreadsheetId, [{ deleteDimension: {
        range: { sheetId: grid.sheetId, dimension: 'ROWS', startIndex: row - 1, endIndex: row } } }]);
      grid.rowCount = Math.max(1, grid.rowCount - 1);
      const entry = stateOf(tab);
      entry.rowNumbers = renumberAfterDelete(entry.rowNumbers, row);
      return true;
    },

    // The tab as records, remembering its header and row numbers.
    async readTab(kind) {
      const answer = await client.getValues(spreadsheetId, tabRange(kind.tab));
      const table = readTable(kind, answer?.values ?? []);
      state.set(kind.tab, { header: table.header, rowNumbers: new Map(table.rowNumbers) });
      return table;
    },

    rowNumbers: (kind) => new Map(stateOf(kind.tab).rowNumbers ?? []),

    // The key rows column A holds now (read fresh), remembered.
    keyRows: (kind) => readKeyColumn(kind.tab).then((rows) => new Map(rows)),

    // A tab read elsewhere (the snapshot): its header and row numbers remembered.
    know(kind, table) {
      state.set(kind.tab, { header: [...table.header], rowNumbers: new Map(table.rowNumbers) });
    },

    // One tab's header and rows forgotten (after it was written whole).
    forget(kind) {
      state.delete(kind.tab);
    },

    // Forget tabs, headers and row numbers (after a restore or a new connection).
    clear() {
      tabs = null;
      state.clear();
    },
  };
}
