// A workbook's tabs and cells, and the value operations on them: read, write, clear and append,
// with Google's limits (the tab's grid, 50,000 characters a cell, 10 million cells a workbook).
// Values are taken as RAW (texts stay texts, numbers and booleans stay so) and come out as
// UNFORMATTED_VALUE, or as texts under FORMATTED_VALUE; trailing empty cells and rows are left out.
import { ApiError } from './errors.mjs';
import { columnName, formatA1, parseA1, quoteTitle, RangeParseError } from './a1-range.mjs';

export const NEW_ROWS = 1000;
export const NEW_COLUMNS = 26;
export const MAX_CELL_CHARS = 50_000;
export const MAX_CELLS = 10_000_000;

export const sheetsError = (message) => new ApiError(400, message);

export function newSheet(sheetId, title, { rowCount = NEW_ROWS, columnCount = NEW_COLUMNS } = {}) {
  return { sheetId, title, rowCount, columnCount, rows: [] };
}

export function newWorkbook(title, tabs = [{ title: 'Sheet1' }]) {
  const workbook = { title, sheets: [], locale: 'en_US', timeZone: 'Europe/Berlin' };
  tabs.forEach((tab, index) => workbook.sheets.push(newSheet(tab.sheetId ?? (index === 0 ? 0 : randomSheetId(workbook)), tab.title ?? `Sheet${index + 1}`, tab)));
  return workbook;
}

export function randomSheetId(workbook) {
  for (;;) {
    const id = 1 + Math.floor(Math.random() * 2_147_483_646);
    if (!workbook.sheets.some((sheet) => sheet.sheetId === id)) return id;
  }
}

export const totalCells = (workbook) => workbook.sheets.reduce((sum, sheet) => sum + sheet.rowCount * sheet.columnCount, 0);

export function checkCellLimit(workbook, prefix = '') {
  if (totalCells(workbook) > MAX_CELLS) {
    throw sheetsError(`${prefix}This action would increase the number of cells in the workbook above the limit of ${MAX_CELLS} cells.`);
  }
}

export function sheetByTitle(workbook, title) {
  return workbook.sheets.find((sheet) => sheet.title === title) ?? null;
}

// Range text → { sheet, box, text } with the box's open ends filled from the grid; refuses a
// range that reaches past the grid.
export function resolveRange(workbook, text) {
  let parsed;
  try {
    parsed = parseA1(text);
  } catch (error) {
    if (error instanceof RangeParseError) throw sheetsError(error.message);
    throw error;
  }
  const sheet = parsed.sheet === null ? workbook.sheets[0] : sheetByTitle(workbook, parsed.sheet);
  if (!sheet) throw sheetsError(`Unable to parse range: ${text}`);
  const box = {
    startRow: parsed.box.startRow,
    startCol: parsed.box.startCol,
    endRow: parsed.box.endRow ?? sheet.rowCount,
    endCol: parsed.box.endCol ?? sheet.columnCount,
  };
  const range = { sheet, box, single: Boolean(parsed.box.single), openRows: parsed.box.endRow === null, openCols: parsed.box.endCol === null, text };
  checkGrid(range, box);
  return range;
}

export function checkGrid({ sheet }, box) {
  if (box.endRow > sheet.rowCount || box.endCol > sheet.columnCount || box.startRow >= sheet.rowCount || box.startCol >= sheet.columnCount) {
    const shown = formatA1(sheet.title, { ...box, endRow: Math.max(box.endRow, box.startRow + 1), endCol: Math.max(box.endCol, box.startCol + 1) }, true);
    throw sheetsError(`Range (${shown}) exceeds grid limits. Max rows: ${sheet.rowCount}, max columns: ${sheet.columnCount}`);
  }
}

export const rangeText = (sheet, box) => formatA1(sheet.title, box);

function render(value, option) {
  if (option === 'FORMATTED_VALUE') {
    if (typeof value === 'boolean') return value ? 'TRUE' : 'FALSE';
    return String(value);
  }
  return value;
}

export function checkRenderOption(option, name = 'valueRenderOption') {
  const value = option ?? 'FORMATTED_VALUE';
  if (!['FORMATTED_VALUE', 'UNFORMATTED_VALUE', 'FORMULA'].includes(value)) throw sheetsError(`Invalid value at '${name}' (${value})`);
  return value;
}

export function checkMajor(option) {
  const value = option ?? 'ROWS';
  if (!['ROWS', 'COLUMNS'].includes(value)) throw sheetsError(`Invalid value at 'major_dimension' (${value})`);
  return value;
}

// The cells of a box as Sheets returns them: { range, majorDimension, values? }.
export function readRange(range, renderOption, major = 'ROWS') {
  const { sheet, box } = range;
  const lines = [];
  const outer = major === 'ROWS' ? [box.startRow, box.endRow] : [box.startCol, box.endCol];
  const inner = major === 'ROWS' ? [box.startCol, box.endCol] : [box.startRow, box.endRow];
  for (let a = outer[0]; a < outer[1]; a += 1) {
    let last = -1;
    const cells = [];
    for (let b = inner[0]; b < inner[1]; b += 1) {
      const value = major === 'ROWS' ? sheet.rows[a]?.[b] : sheet.rows[b]?.[a];
      if (value === undefined) {
        cells.push('');
      } else {
        cells.push(render(value, renderOption));
        last = cells.length - 1;
      }
    }
    cells.length = last + 1;
    lines.push(cells);
  }
  while (lines.length && !lines[lines.length - 1].length) lines.pop();
  const result = { range: rangeText(sheet, box), majorDimension: major };
  if (lines.length) result.values = lines;
  return result;
}

function checkCell(value, where) {
  if (value === null || value === undefined) return;
  if (typeof value === 'string') {
    if (value.length > MAX_CELL_CHARS) {
      throw sheetsError(`Invalid ${where}: Your input contains more than the maximum of ${MAX_CELL_CHARS} characters in a single cell.`);
    }
    return;
  }
  if (typeof value === 'number' && Number.isFinite(value)) return;
  if (typeof value === 'boolean') return;
  throw sheetsError(`Invalid ${where}: ${Array.isArray(value) ? 'list_value' : 'struct_value'} ${JSON.stringify(value).slice(0, 80)}`);
}

// Checks a write of values (rows, or columns when major is COLUMNS) into a range and returns the
// plan to apply: { sheet, box (what is written), rows (as rows), cells }. Nothing changes yet.
export function planWrite(range, values, major = 'ROWS', where = 'values') {
  if (values !== undefined && !Array.isArray(values)) throw sheetsError(`Invalid ${where}: not a list`);
  let lines = values ?? [];
  lines.forEach((line, i) => {
    if (!Array.isArray(line)) throw sheetsError(`Invalid ${where}[${i}]: not a list`);
    line.forEach((value, j) => checkCell(value, `${where}[${i}][${j}]`));
  });
  if (major === 'COLUMNS') {
    const width = Math.max(0, ...lines.map((line) => line.length));
    lines = Array.from({ length: width }, (_, r) => lines.map((line) => line[r]));
  }
  const { sheet, box } = range;
  const height = lines.length;
  const width = Math.max(0, ...lines.map((line) => line.length));
  if (!range.single) {
    if (height > box.endRow - box.startRow) {
      throw sheetsError(`Requested writing within range [${range.text}], but tried writing to row [${box.startRow + height}]`);
    }
    if (width > box.endCol - box.startCol) {
      throw sheetsError(`Requested writing within range [${range.text}], but tried writing to column [${columnName(box.startCol + width - 1)}]`);
    }
  }
  const written = { startRow: box.startRow, startCol: box.startCol, endRow: box.startRow + Math.max(height, 1), endCol: box.startCol + Math.max(width, 1) };
  checkGrid(range, written);
  let cells = 0;
  let touchedRows = 0;
  const touchedCols = new Set();
  lines.forEach((line) => {
    let any = false;
    line.forEach((value, j) => {
      if (value === null || value === undefined) return;
      cells += 1;
      any = true;
      touchedCols.add(j);
    });
    if (any) touchedRows += 1;
  });
  return { sheet, box: written, rows: lines, cells, touchedRows, touchedCols: touchedCols.size, empty: !height };
}

export function applyWrite({ sheet, box, rows }) {
  rows.forEach((line, i) => {
    const r = box.startRow + i;
    line.forEach((value, j) => {
      if (value === null || value === undefined) return;
      const row = (sheet.rows[r] ??= []);
      row[box.startCol + j] = value === '' ? undefined : value;
    });
  });
}

// The UpdateValuesResponse of an applied plan.
export function writeAnswer(spreadsheetId, plan, { includeValues, responseRender } = {}) {
  const updatedRange = rangeText(plan.sheet, plan.box);
  const answer = { spreadsheetId, updatedRange, updatedRows: plan.touchedRows, updatedColumns: plan.touchedCols, updatedCells: plan.cells };
  if (plan.empty) return { spreadsheetId, updatedRange };
  if (includeValues) answer.updatedData = readRange({ sheet: plan.sheet, box: plan.box }, responseRender);
  return answer;
}

export function clearRange({ sheet, box }) {
  for (let r = box.startRow; r < Math.min(box.endRow, sheet.rows.length); r += 1) {
    const row = sheet.rows[r];
    if (!row) continue;
    for (let c = box.startCol; c < Math.min(box.endCol, row.length); c += 1) row[c] = undefined;
  }
  return rangeText(sheet, box);
}

// Where an append goes: after the last row holding a value in the range's columns.
export function appendTarget({ sheet, box }) {
  let first = -1;
  let last = -1;
  let lastCol = box.startCol;
  for (let r = box.startRow; r < Math.min(box.endRow, sheet.rows.length); r += 1) {
    const row = sheet.rows[r];
    if (!row) continue;
    for (let c = box.startCol; c < Math.min(box.endCol, row.length); c += 1) {
      if (row[c] === undefined) continue;
      if (first < 0) first = r;
      last = r;
      lastCol = Math.max(lastCol, c);
    }
  }
  if (last < 0) return { row: box.startRow, table: null };
  return { row: last + 1, table: rangeText(sheet, { startRow: first, startCol: box.startCol, endRow: last + 1, endCol: lastCol + 1 }) };
}

export function insertRows(sheet, at, count) {
  if (at < sheet.rows.length) sheet.rows.splice(at, 0, ...new Array(count));
  sheet.rowCount += count;
}

export function deleteRows(sheet, start, end) {
  sheet.rows.splice(start, end - start);
  sheet.rowCount -= end - start;
}

export function deleteColumns(sheet, start, end) {
  sheet.rows = sheet.rows.map((row) => {
    if (!row) return row;
    const copy = [...row];
    copy.splice(start, end - start);
    return copy;
  });
  sheet.columnCount -= end - start;
}

// Cuts the cells that fall outside a smaller grid.
export function fitGrid(sheet) {
  sheet.rows.length = Math.min(sheet.rows.length, sheet.rowCount);
  sheet.rows = sheet.rows.map((row) => (row && row.length > sheet.columnCount ? row.slice(0, sheet.columnCount) : row));
}

// A tab's cells as plain rows (inspection and seeding).
export function cellsOf(sheet) {
  return readRange({ sheet, box: { startRow: 0, startCol: 0, endRow: sheet.rowCount, endCol: sheet.columnCount } }, 'UNFORMATTED_VALUE').values ?? [];
}

export function sheetProperties(sheet, index) {
  return { sheetId: sheet.sheetId, title: sheet.title, index, sheetType: 'GRID',
    gridProperties: { rowCount: sheet.rowCount, columnCount: sheet.columnCount } };
}

export { quoteTitle };

// The value of a CellData as the grid keeps it: userEnteredValue's string, number or boolean;
// undefined (an empty cell) when it has none. Formulas are not played: Quarnel writes values.
export function enteredValue(cell, where) {
  if (cell === null || typeof cell !== 'object' || Array.isArray(cell)) throw sheetsError(`Invalid ${where}: a CellData object is expected.`);
  for (const key of Object.keys(cell)) {
    if (!['userEnteredValue', 'note'].includes(key)) throw sheetsError(`Invalid ${where}.${key}: not played by the stand-in.`);
  }
  const entered = cell.userEnteredValue;
  if (entered === undefined) return undefined;
  const kinds = Object.keys(entered ?? {});
  if (kinds.length !== 1) throw sheetsError(`Invalid ${where}.userEnteredValue: exactly one kind of value is expected.`);
  const [kind] = kinds;
  const value = entered[kind];
  if (kind === 'stringValue' && typeof value === 'string') {
    checkCell(value, `${where}.userEnteredValue`);
    return value === '' ? undefined : value;
  }
  if (kind === 'numberValue' && typeof value === 'number' && Number.isFinite(value)) return value;
  if (kind === 'boolValue' && typeof value === 'boolean') return value;
  if (kind === 'formulaValue') throw sheetsError(`Invalid ${where}.userEnteredValue: formulas are not played by the stand-in; Quarnel writes values.`);
  throw sheetsError(`Invalid ${where}.userEnteredValue.${kind}: ${JSON.stringify(value)?.slice(0, 80)}`);
}

// The fields of an updateCells or appendCells: the cell values ('userEnteredValue') and notes
// ('note', which the stand-in does not keep: a note-only update checks its cells and changes
// nothing). Returns whether values are written.
export function cellFields(fields, where) {
  if (typeof fields !== 'string' || !fields.trim()) throw sheetsError(`${where}At least one field must be specified in 'fields'.`);
  const names = fields.split(',').map((name) => name.trim());
  for (const name of names) {
    if (!['userEnteredValue', 'note'].includes(name)) throw sheetsError(`${where}Field "${name}" is not played by the stand-in.`);
  }
  return names.includes('userEnteredValue');
}

// Sets one cell of a tab that belongs to a batch's copy: a row array the copy still shares with
// the workbook (not in own) is copied before it changes, so the workbook stays as it was should a
// later request of the batch fail. Arrays are known by identity, as deletions move rows.
export function setCell(sheet, row, col, value, own) {
  let line = sheet.rows[row];
  if (!line || !own.has(line)) {
    line = [...(line ?? [])];
    own.add(line);
    sheet.rows[row] = line;
  }
  line[col] = value;
}

// The index of the last row holding a value, or -1.
export function lastRowWithData(sheet) {
  for (let row = Math.min(sheet.rows.length, sheet.rowCount) - 1; row >= 0; row -= 1) {
    if (sheet.rows[row]?.some((value) => value !== undefined)) return row;
  }
  return -1;
}
