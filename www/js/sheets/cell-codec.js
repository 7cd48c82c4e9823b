// The cell encoding of the data workbook, shared with the mobile edition: a record becomes cells
// under dotted paths, and cells become the record again. Containers, null and texts that look like
// a marker carry a "#TL:" marker so that a row reads back as it was written.
//
// Two things do not read back as written, and stay so because the mobile edition reads the same
// cells: a key holding a dot is written unchanged (URI-component encoding keeps dots) and so reads
// back as two nested levels; an empty text is an empty cell and so reads back as absent.
import { message } from '../i18n/index.js';

export const MARKER = '#TL:';
export const OBJECT_MARKER = '#TL:object';
export const ARRAY_MARKER = '#TL:array';
export const NULL_MARKER = '#TL:null';
export const STRING_PREFIX = '#TL:string:';
// Google Sheets keeps at most this many characters in one cell.
export const MAX_CELL_CHARS = 50000;

// A key of a path: URI-component encoded, which leaves dots alone.
function encodeKey(key) {
  return encodeURIComponent(String(key));
}

function decodeKey(segment) {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

// One leaf as its cell: null and marker-like texts escaped, numbers, booleans and texts as they are.
export function encodeLeaf(value) {
  if (value === null) return NULL_MARKER;
  if (typeof value === 'string') return value.startsWith(MARKER) ? `${STRING_PREFIX}${value}` : value;
  if (typeof value === 'number' || typeof value === 'boolean') return value;
  return String(value);
}

// One cell as its leaf value (containers are made by the row decoder).
export function decodeLeaf(cell) {
  if (cell === NULL_MARKER) return null;
  if (typeof cell === 'string' && cell.startsWith(STRING_PREFIX)) return cell.slice(STRING_PREFIX.length);
  return cell;
}

function isContainer(value) {
  return value !== null && typeof value === 'object';
}

// The field name a user recognises: the path with its keys decoded.
export function fieldName(path) {
  return path.split('.').map(decodeKey).join('.');
}

// A cell longer than Google keeps is refused before anything is written; it is never cut.
function checkLength(path, cell) {
  if (typeof cell === 'string' && cell.length > MAX_CELL_CHARS) {
    throw new Error(message('sheets.valueTooLong', { field: fieldName(path), length: cell.length, max: MAX_CELL_CHARS }));
  }
}

// A record (or any plain object) as an ordered list of [path, cell]; absent values write nothing.
// `skip` names top-level keys left out (the row key, which lives in column A).
export function flattenRecord(record, { skip = [] } = {}) {
  const cells = [];
  const left = new Set(skip);
  const walk = (value, path) => {
    if (value === undefined || typeof value === 'function' || typeof value === 'symbol') return;
    if (Array.isArray(value)) {
      cells.push([path, ARRAY_MARKER]);
      value.forEach((item, index) => walk(item, `${path}.${index}`));
      return;
    }
    if (isContainer(value)) {
      cells.push([path, OBJECT_MARKER]);
      for (const [key, item] of Object.entries(value)) walk(item, `${path}.${encodeKey(key)}`);
      return;
    }
    const cell = encodeLeaf(value);
    checkLength(path, cell);
    cells.push([path, cell]);
  };
  for (const [key, value] of Object.entries(record ?? {})) {
    if (!left.has(key)) walk(value, encodeKey(key));
  }
  return cells;
}

// A header planned once: each column's decoded keys, the columns ordered shallow first so that a
// container marker is met before what lies inside it.
export function planColumns(header, { from = 1 } = {}) {
  const columns = [];
  for (let index = from; index < header.length; index += 1) {
    const path = String(header[index] ?? '').trim();
    if (!path) continue;
    columns.push({ index, keys: path.split('.').map(decodeKey) });
  }
  return columns
    .map((column, order) => ({ ...column, order }))
    .sort((a, b) => a.keys.length - b.keys.length || a.order - b.order);
}

function isEmptyCell(cell) {
  return cell === undefined || cell === null || cell === '';
}

// Own properties only, and set as data, so that a column named "__proto__" stays a plain field.
function ownValue(node, key) {
  return Object.prototype.hasOwnProperty.call(node, key) ? node[key] : undefined;
}

function setOwn(node, key, value) {
  if (key === '__proto__') Object.defineProperty(node, key, { value, writable: true, enumerable: true, configurable: true });
  else node[key] = value;
}

function place(root, keys, value) {
  let node = root;
  for (let depth = 0; depth < keys.length - 1; depth += 1) {
    const key = keys[depth];
    if (!isContainer(ownValue(node, key))) setOwn(node, key, /^\d+$/.test(keys[depth + 1]) ? [] : {});
    node = node[key];
  }
  const last = keys[keys.length - 1];
  const present = ownValue(node, last);
  // A container met again (a marker after its own contents were placed) keeps what it holds.
  if (isContainer(value) && isContainer(present) && Array.isArray(value) === Array.isArray(present)) return;
  setOwn(node, last, value);
}

// The object a row's cells describe, under a planned header. A top-level field met for the first
// time is set directly: most columns are such, and a snapshot decodes a million cells.
export function decodeCells(columns, row, record = {}) {
  for (let column = 0; column < columns.length; column += 1) {
    const { index, keys } = columns[column];
    const cell = row[index];
    if (isEmptyCell(cell)) continue;
    let value;
    if (cell === OBJECT_MARKER) value = {};
    else if (cell === ARRAY_MARKER) value = [];
    else value = decodeLeaf(cell);
    const key = keys[0];
    if (keys.length === 1 && key !== '__proto__' && !Object.prototype.hasOwnProperty.call(record, key)) record[key] = value;
    else place(record, keys, value);
  }
  return record;
}

// Paths and cells as an object again (for cells at hand rather than a sheet row).
export function unflattenCells(cells) {
  const header = ['', ...cells.map(([path]) => path)];
  return decodeCells(planColumns(header), ['', ...cells.map(([, cell]) => cell)]);
}
