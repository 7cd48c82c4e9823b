// The walk tabs' rows: "Fundgaenge" holds one Walk a row in the fourteen columns A–N, and
// "FundgangTrack" one track point a row in A–H, each under its fixed header in row 1 (the mobile
// edition reads the same layout). Cells are written as the cell codec writes a value and read as it
// reads one; an empty cell is null. Also the spreadsheets.batchUpdate requests that write rows in
// place, append and delete them. Pure.
import { message } from '../i18n/index.js';
import { normalizeWalk, trackPointId, WALK_FIELDS } from '../records/walks.js';
import { decodeLeaf, encodeLeaf, MAX_CELL_CHARS } from './cell-codec.js';
import { WALK_TABS } from './workbook-tabs.js';

export const WALK_TAB = 'Fundgaenge';
export const TRACK_TAB = 'FundgangTrack';
export const WALK_HEADER = WALK_TABS[WALK_TAB];
export const TRACK_HEADER = WALK_TABS[TRACK_TAB];
export const WALK_HEADERS = WALK_TABS;
// Google keeps at most this many cells in one spreadsheet, over all its tabs.
export const MAX_WORKBOOK_CELLS = 10_000_000;

const text = (value) => (value === undefined || value === null ? '' : String(value).trim());
const isEmpty = (cell) => cell === undefined || cell === null || cell === '';

// One value as its cell: nothing for null, a finite number or a boolean as it is, a text as the
// codec writes it (a text that looks like a marker escaped). A cell longer than Google keeps is
// refused before anything is written.
export function walkCell(value, field) {
  if (isEmpty(value)) return '';
  if (typeof value === 'number') return Number.isFinite(value) ? value : '';
  if (typeof value === 'boolean') return value;
  const cell = encodeLeaf(String(value));
  if (cell.length > MAX_CELL_CHARS) throw new Error(message('sheets.valueTooLong', { field, length: cell.length, max: MAX_CELL_CHARS }));
  return cell;
}

export const readCell = (cell) => (isEmpty(cell) ? null : decodeLeaf(cell));

// A Walk's row: its id as text in column A, then the thirteen fields in their order.
export function walkRow(walk) {
  return WALK_FIELDS.map((field) => (field === 'id' ? text(walk.id) : walkCell(walk[field], field)));
}

// A track point's row: its id and its Walk's id as text.
export function pointRow(point) {
  return TRACK_HEADER.map((field) => (field === 'id' || field === 'fundgangId' ? text(point[field]) : walkCell(point[field], field)));
}

// A row of "Fundgaenge" as the Walk it holds, or null when column A is empty.
export function readWalkRow(row) {
  const id = text(row?.[0]);
  if (!id) return null;
  const walk = {};
  WALK_FIELDS.forEach((field, index) => {
    walk[field] = index === 0 ? id : readCell(row?.[index]);
  });
  return normalizeWalk(walk);
}

// A row of "FundgangTrack" as its point, or null without a point id or Walk id.
export function readPointRow(row) {
  const id = text(row?.[0]);
  const fundgangId = text(row?.[1]);
  if (!id || !fundgangId) return null;
  const point = { id, fundgangId };
  TRACK_HEADER.slice(2).forEach((field, index) => {
    point[field] = readCell(row?.[index + 2]);
  });
  return point;
}

// The Walks of the tab's values (row 1 the header): one per id, the first row of an id.
export function walksOfValues(values) {
  const walks = new Map();
  for (const row of (values ?? []).slice(1)) {
    const walk = readWalkRow(row);
    if (walk && !walks.has(walk.id)) walks.set(walk.id, walk);
  }
  return [...walks.values()];
}

// Walk id → its points sorted by sequence, for the given Walk ids (null: every Walk). A point id
// met twice (a replacement cut off half way leaves the new rows below the old) is taken from its
// lowest row.
export function tracksOfValues(values, ids = null) {
  const wanted = ids ? new Set([...ids].map(text)) : null;
  const byWalk = new Map();
  for (const row of (values ?? []).slice(1)) {
    const point = readPointRow(row);
    if (!point || (wanted && !wanted.has(point.fundgangId))) continue;
    if (!byWalk.has(point.fundgangId)) byWalk.set(point.fundgangId, new Map());
    byWalk.get(point.fundgangId).set(point.id, point);
  }
  const order = (point) => (Number.isFinite(Number(point.sequence)) && point.sequence !== null ? Number(point.sequence) : Infinity);
  const tracks = new Map();
  for (const [walkId, points] of byWalk) {
    tracks.set(walkId, [...points.values()].sort((a, b) => order(a) - order(b) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0)));
  }
  return tracks;
}

// Points of a restore as stored: grouped by their Walk, each numbered within it when it carries
// no sequence, lat/lng/timestamp taken for their long names; a point without a Walk is dropped.
export function storedPoints(points) {
  const seen = new Map();
  const stored = [];
  for (const point of points ?? []) {
    const walkId = text(point?.fundgangId);
    if (!walkId) continue;
    const index = seen.get(walkId) ?? 0;
    seen.set(walkId, index + 1);
    const number = (value) => (isEmpty(value) || !Number.isFinite(Number(value)) ? null : Number(value));
    const sequence = number(point.sequence) ?? index;
    stored.push({
      id: text(point.id) || trackPointId(walkId, sequence),
      fundgangId: walkId,
      sequence,
      time: number(point.time ?? point.timestamp),
      latitude: number(point.latitude ?? point.lat),
      longitude: number(point.longitude ?? point.lng),
      accuracy: number(point.accuracy),
      altitude: number(point.altitude),
    });
  }
  return stored;
}

// Whether row 1 holds exactly the expected names.
export function headerMatches(row, header) {
  return header.every((name, index) => text(row?.[index]) === name);
}

// 0-based indexes of the rows (below the header) whose cell in a one-column read equals key.
export function rowsOfKey(values, key) {
  const rows = [];
  (values ?? []).forEach((row, index) => {
    if (index > 0 && text(row?.[0]) === key) rows.push(index);
  });
  return rows;
}

// The grid's row or column count that the answer to an open range (A:A, 1:1) names: Google
// reports such a range to the grid's edge, e.g. 'FundgangTrack'!B1:B1000. Null when unreadable.
export function rangeEnd(range) {
  const match = /!\$?([A-Z]+)\$?(\d+):\$?([A-Z]+)\$?(\d+)$/i.exec(String(range ?? ''));
  if (!match) return null;
  let columns = 0;
  for (const letter of match[3].toUpperCase()) columns = columns * 26 + letter.charCodeAt(0) - 64;
  return { rows: Number(match[4]), columns };
}

// Sorted indexes as runs of consecutive indexes: [{ start, end }] with end exclusive.
export function runsOf(indexes) {
  const sorted = [...new Set(indexes)].sort((a, b) => a - b);
  const runs = [];
  for (const index of sorted) {
    const last = runs[runs.length - 1];
    if (last && last.end === index) last.end += 1;
    else runs.push({ start: index, end: index + 1 });
  }
  return runs;
}

function cellData(cell) {
  if (isEmpty(cell)) return {};
  if (typeof cell === 'number') return { userEnteredValue: { numberValue: cell } };
  if (typeof cell === 'boolean') return { userEnteredValue: { boolValue: cell } };
  // A string value is never read as a number or a formula: "007" stays text.
  return { userEnteredValue: { stringValue: String(cell) } };
}

export const rowData = (cells) => ({ values: cells.map(cellData) });

// Rows written in place: one updateCells per run of consecutive rows. rows[i] goes to indexes[i].
export function updateRequests(sheetId, indexes, rows) {
  const requests = [];
  let run = null;
  indexes.forEach((index, position) => {
    if (run && index === run.start.rowIndex + run.rows.length) {
      run.rows.push(rowData(rows[position]));
      return;
    }
    run = { start: { sheetId, rowIndex: index, columnIndex: 0 }, rows: [rowData(rows[position])], fields: 'userEnteredValue' };
    requests.push({ updateCells: run });
  });
  return requests;
}

export function appendRequest(sheetId, rows) {
  return { appendCells: { sheetId, rows: rows.map(rowData), fields: 'userEnteredValue' } };
}

// Row deletions, lowest last, so that every index still names the row it was read as.
export function deleteRequests(sheetId, indexes) {
  return runsOf(indexes).reverse().map(({ start, end }) => ({ deleteDimension: { range: { sheetId, dimension: 'ROWS', startIndex: start, endIndex: end } } }));
}

// Google has no conditional request, but a cell request outside the grid fails the whole batch:
// touching (a note-only update, which leaves values alone) the last row the read saw refuses the
// batch when rows were deleted since, which would have moved the rows it writes or deletes.
export function guardRequest(sheetId, rowCount) {
  return { updateCells: { start: { sheetId, rowIndex: Math.max(0, rowCount - 1), columnIndex: 0 }, rows: [{ values: [{}] }], fields: 'note' } };
}

export function headerRequest(sheetId, header) {
  return { updateCells: { start: { sheetId, rowIndex: 0, columnIndex: 0 }, rows: [rowData(header)], fields: 'userEnteredValue' } };
}

// A whole tab: the values from row 1, the rest of the given grid cleared.
export function wholeTabRequest(sheetId, values, { rowCount, columnCount }) {
  return { updateCells: { range: { sheetId, startRowIndex: 0, endRowIndex: rowCount, startColumnIndex: 0, endColumnIndex: columnCount },
    rows: values.map(rowData), fields: 'userEnteredValue' } };
}

export function addTabRequest(sheetId, title, { rowCount, columnCount }) {
  return { addSheet: { properties: { sheetId, title, gridProperties: { rowCount, columnCount } } } };
}

export function growRequest(sheetId, { rowCount, columnCount }) {
  return { updateSheetProperties: { properties: { sheetId, gridProperties: { rowCount, columnCount } },
    fields: 'gridProperties.rowCount,gridProperties.columnCount' } };
}

// The cells of every tab, from their grid sizes.
export function workbookCells(grids) {
  let cells = 0;
  for (const grid of grids) cells += (grid?.rowCount ?? 0) * (grid?.columnCount ?? 0);
  return cells;
}

// The cells of the tabs other than the walk tabs, from tab properties by title.
export function otherTabCells(tabs) {
  return workbookCells([...tabs].filter(([title]) => !WALK_TABS[title]).map(([, grid]) => grid));
}

// A sheet id no tab has (Google takes any non-negative 32-bit number the caller picks).
export function unusedSheetId(used, random = Math.random) {
  const taken = new Set(used);
  for (;;) {
    const candidate = 1 + Math.floor(random() * 2_147_483_000);
    if (!taken.has(candidate)) return candidate;
  }
}

// Refuses a write after which the spreadsheet would hold more cells than Google allows.
export function checkWorkbookCells(cells) {
  if (cells > MAX_WORKBOOK_CELLS) throw new Error(message('walks.sheetTooLarge'));
}

const encoder = new TextEncoder();
export const jsonBytes = (value) => encoder.encode(JSON.stringify(value)).length;

// Whether rows sent as RowData stay within `budget` bytes; counting stops once they are over, so
// that a restore of many rows is not encoded whole only to learn that it does not fit.
export function rowsFit(rows, budget) {
  let bytes = 0;
  for (const row of rows) {
    bytes += jsonBytes(rowData(row)) + 1;
    if (bytes > budget) return false;
  }
  return true;
}
