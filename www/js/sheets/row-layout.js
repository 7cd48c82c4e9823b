// Rows of a data tab: row 1 names the columns (the key "id" first, then dotted paths in the order
// they were first met), each further row is one record with its key in column A.
import { message } from '../i18n/index.js';
import { decodeCells, flattenRecord, planColumns } from './cell-codec.js';

export const KEY_HEADER = 'id';

// Column letters of the spreadsheet scheme: 1 → A, 26 → Z, 27 → AA, 702 → ZZ, 703 → AAA.
export function columnLetter(number) {
  let rest = Math.trunc(Number(number));
  if (!(rest >= 1)) throw new RangeError(`column ${number}`);
  let letters = '';
  while (rest > 0) {
    const digit = (rest - 1) % 26;
    letters = String.fromCharCode(65 + digit) + letters;
    rest = Math.floor((rest - 1) / 26);
  }
  return letters;
}

export function columnNumber(letters) {
  const text = String(letters).toUpperCase();
  if (!/^[A-Z]+$/.test(text)) throw new RangeError(`column ${letters}`);
  return [...text].reduce((number, letter) => number * 26 + letter.charCodeAt(0) - 64, 0);
}

// A tab name in a range: in single quotes, inner quotes doubled.
export function quoteTab(title) {
  return `'${String(title).replace(/'/g, "''")}'`;
}

export function tabRange(title, cells) {
  return cells ? `${quoteTab(title)}!${cells}` : quoteTab(title);
}

// The range of one row from column A to the header's last column.
export function rowRange(title, rowNumber, columnCount) {
  return tabRange(title, `A${rowNumber}:${columnLetter(Math.max(1, columnCount))}${rowNumber}`);
}

// The key of a record: its id as text, or the fixed key of a one-row kind (the settings).
function recordKey(kind, record) {
  if (kind.fixedKey) return kind.fixedKey;
  const id = record?.id;
  const key = id === undefined || id === null ? '' : String(id).trim();
  if (!key) throw new Error(message('sheets.recordWithoutId', { tab: kind.tab }));
  return key;
}

// A record laid out for its tab: its key and its cells by path.
export function layoutRecord(kind, record) {
  const key = recordKey(kind, record);
  const cells = flattenRecord(record, { skip: kind.fixedKey ? [] : ['id'] });
  return { key, cells };
}

// The header with every given path: what it held stays where it is (also columns another device
// added), missing paths are appended in the order given. `added` lists the appended paths.
export function mergeHeader(header, paths) {
  const merged = header && header.length ? header.map((name) => String(name ?? '')) : [KEY_HEADER];
  const known = new Set(merged);
  const added = [];
  for (const path of paths) {
    if (known.has(path)) continue;
    known.add(path);
    merged.push(path);
    added.push(path);
  }
  return { header: merged, added };
}

// A row's values from column A to the header's last column; a path the header lacks is an error of
// the caller, who merges the header first.
export function rowValues(header, layout) {
  const byPath = new Map(layout.cells);
  const row = header.map((path, index) => (index === 0 ? layout.key : (byPath.has(path) ? byPath.get(path) : '')));
  const columns = new Set(header);
  for (const path of byPath.keys()) {
    if (!columns.has(path)) throw new RangeError(`header lacks ${path}`);
  }
  return row;
}

// A whole tab from records: header = "id" and the union of their paths in first-seen order.
export function buildTable(kind, records) {
  const layouts = records.map((record) => layoutRecord(kind, record));
  const { header } = mergeHeader([KEY_HEADER], layouts.flatMap((layout) => layout.cells.map(([path]) => path)));
  return { header, rows: layouts.map((layout) => rowValues(header, layout)) };
}

// A tab's values (row 1 the header) as records, with each key's sheet row number (1-based).
// Rows with an empty key are skipped; the settings keep their fields and take no id from column A.
export function readTable(kind, values) {
  const rows = Array.isArray(values) ? values : [];
  const header = (rows[0] ?? []).map((name) => String(name ?? ''));
  if (header[0]?.trim() !== KEY_HEADER) throw new Error(message('sheets.headerMissing', { tab: kind.tab }));
  const columns = planColumns(header);
  const records = [];
  const rowNumbers = new Map();
  for (let index = 1; index < rows.length; index += 1) {
    const row = rows[index] ?? [];
    const key = String(row[0] ?? '').trim();
    if (!key) continue;
    // The key from column A comes first and wins over a column of the same name.
    const record = decodeCells(columns, row, kind.fixedKey ? {} : { id: key });
    if (!kind.fixedKey && record.id !== key) record.id = key;
    records.push(record);
    rowNumbers.set(key, index + 1);
  }
  return { header, records, rowNumbers };
}

// Whether the server's echo holds what was written, each cell compared as text (Sheets leaves off
// trailing empty cells).
export function echoMatches(written, echoed) {
  const text = (cell) => (cell === undefined || cell === null ? '' : String(cell));
  const echo = Array.isArray(echoed) ? echoed : [];
  if (echo.length > written.length) return false;
  return written.every((cell, index) => text(cell) === text(echo[index]));
}

// Row numbers after deleting one sheet row: every row below moves up by one.
export function renumberAfterDelete(rowNumbers, deletedRow) {
  const next = new Map();
  for (const [key, row] of rowNumbers) {
    if (row === deletedRow) continue;
    next.set(key, row > deletedRow ? row - 1 : row);
  }
  return next;
}
