// Whole tabs replaced without ever leaving one empty: the tabs grow first, the new values go in
// (in requests below Google's advised 2 MB), and only then are the cells beyond them cleared. A
// failure on the way leaves the new rows where they were written and the rest as it was; a
// clear-then-write that failed after the clear would leave the only copy of the data empty.
import { columnLetter, tabRange } from './row-layout.js';

// Google advises at most 2 MB per request; the margin leaves room for the request's own frame.
export const REQUEST_LIMIT = 2 * 1024 * 1024;
const FRAME = 4 * 1024;

const encoder = new TextEncoder();
const byteLength = (value) => encoder.encode(JSON.stringify(value)).length;

// The ranges of a table's values from row 1, cut where a part would go over the budget. Each
// piece: { range, values, bytes }.
function pieces(tab, values, width, budget) {
  const out = [];
  let start = 0;
  let bytes = 0;
  const flush = (end) => {
    if (end <= start) return;
    const range = tabRange(tab, `A${start + 1}:${columnLetter(width)}${end}`);
    out.push({ range, values: values.slice(start, end), bytes: bytes + range.length + 64 });
    start = end;
    bytes = 0;
  };
  values.forEach((row, index) => {
    const size = byteLength(row) + 1;
    if (bytes && bytes + size > budget) flush(index);
    bytes += size;
  });
  flush(values.length);
  return out;
}

// The data of every request: pieces packed in order into parts of at most `limit` bytes; a single
// row larger than that goes alone.
export function planParts(tables, { limit = REQUEST_LIMIT, extra = [] } = {}) {
  const budget = limit - FRAME;
  const parts = [];
  let part = [];
  let bytes = 0;
  const add = (piece) => {
    if (part.length && bytes + piece.bytes > budget) {
      parts.push(part);
      part = [];
      bytes = 0;
    }
    part.push({ range: piece.range, values: piece.values });
    bytes += piece.bytes;
  };
  for (const entry of extra) add({ ...entry, bytes: byteLength(entry.values) + entry.range.length + 64 });
  for (const { tab, values, width } of tables) {
    for (const piece of pieces(tab, values, width, budget)) add(piece);
  }
  if (part.length) parts.push(part);
  return parts;
}

// What is cleared once the new values stand: the rows below the table and the columns right of
// it, as far as the tab's grid reaches.
export function trimRanges({ tab, values, width }, grid) {
  const ranges = [];
  const rows = values.length;
  const lastColumn = columnLetter(Math.max(1, grid.columnCount));
  if (grid.rowCount > rows) ranges.push(tabRange(tab, `A${rows + 1}:${lastColumn}${grid.rowCount}`));
  if (grid.columnCount > width && rows > 0) {
    ranges.push(tabRange(tab, `${columnLetter(width + 1)}1:${lastColumn}${Math.min(rows, grid.rowCount)}`));
  }
  return ranges;
}

// tables: [{ tab, values }] with values from row 1 (the header first); extra: further
// { range, values } written with the first part (within grids already large enough).
// grid(tab) → { sheetId, rowCount, columnCount }, kept up to date here when a tab grows.
// Returns the number of value requests sent.
export async function writeTables({ client, spreadsheetId, grid, tables, extra = [], limit = REQUEST_LIMIT }) {
  const shaped = tables.map(({ tab, values }) => ({
    tab, values, width: Math.max(1, ...values.map((row) => row.length)),
  }));
  const grids = new Map();
  for (const table of shaped) grids.set(table.tab, await grid(table.tab));

  // A write past the grid is refused, so every tab first grows to hold its table (in one request).
  const growth = [];
  for (const table of shaped) {
    const size = grids.get(table.tab);
    const rowCount = Math.max(size.rowCount, table.values.length);
    const columnCount = Math.max(size.columnCount, table.width);
    if (rowCount === size.rowCount && columnCount === size.columnCount) continue;
    growth.push({ size, rowCount, columnCount });
  }
  if (growth.length) {
    // Setting a size twice is the same as once, so a busy answer may be repeated.
    await client.batchUpdate(spreadsheetId, growth.map(({ size, rowCount, columnCount }) => ({ updateSheetProperties: {
      properties: { sheetId: size.sheetId, gridProperties: { rowCount, columnCount } },
      fields: 'gridProperties.rowCount,gridProperties.columnCount' } })), { checkWrite: true });
    for (const { size, rowCount, columnCount } of growth) Object.assign(size, { rowCount, columnCount });
  }

  const parts = planParts(shaped, { limit, extra });
  for (const data of parts) await client.batchUpdateValues(spreadsheetId, data);

  const trims = shaped.flatMap((table) => trimRanges(table, grids.get(table.tab)));
  if (trims.length) await client.batchClear(spreadsheetId, trims);
  return parts.length;
}
