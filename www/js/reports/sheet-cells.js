// Cells and rows of SpreadsheetML as text, for the report workbook. Every text is written as an
// inline string, so nothing a user typed ("=1+1", "@SUM(A1)") can become a formula; characters
// XML cannot carry are dropped and texts longer than a cell holds are cut and recorded. Pure.
import { xmlEscaped, xmlSafeText } from '../formats/xml-text.js';

// The most characters a spreadsheet cell holds (Excel's limit; longer texts make it refuse the file).
export const CELL_TEXT_LIMIT = 32767;

// The text a cell receives: XML-safe and at most CELL_TEXT_LIMIT UTF-16 units, never ending in
// half a surrogate pair. cut tells whether anything was left off.
export function cellText(value) {
  const text = xmlSafeText(value);
  if (text.length <= CELL_TEXT_LIMIT) return { text, cut: false };
  let end = CELL_TEXT_LIMIT;
  const last = text.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end -= 1;
  return { text: text.slice(0, end), cut: true };
}

// Collects the cells of one sheet row by row; cut names the cells whose text was shortened.
export function createSheetWriter(sheetName) {
  const rows = [];
  const cut = [];
  let current = null;

  function row(number, { height = null } = {}) {
    current = { number, height, cells: [] };
    rows.push(current);
  }

  // A text cell; an empty text leaves a blank cell that still carries the style (borders, fill).
  function text(column, value, style = 0) {
    const reference = `${column}${current.number}`;
    const { text: content, cut: wasCut } = cellText(value);
    if (wasCut) cut.push({ sheet: sheetName, cell: reference });
    if (content === '') {
      current.cells.push(`<c r="${reference}" s="${style}"/>`);
      return;
    }
    current.cells.push(`<c r="${reference}" s="${style}" t="inlineStr"><is><t xml:space="preserve">${xmlEscaped(content)}</t></is></c>`);
  }

  // A numeric cell; anything that is not a finite number is written as 0.
  function number(column, value, style = 0) {
    const reference = `${column}${current.number}`;
    const numeric = typeof value === 'number' && Number.isFinite(value) ? value : 0;
    current.cells.push(`<c r="${reference}" s="${style}"><v>${numeric}</v></c>`);
  }

  // A styled blank cell, so a merged range shows its style over its whole width.
  function blank(column, style) {
    current.cells.push(`<c r="${column}${current.number}" s="${style}"/>`);
  }

  function xml() {
    return rows.map(({ number: rowNumber, height, cells }) => {
      const size = height === null ? '' : ` ht="${height}" customHeight="1"`;
      return `<row r="${rowNumber}"${size}>${cells.join('')}</row>`;
    }).join('');
  }

  const lastRow = () => (rows.length === 0 ? 1 : rows[rows.length - 1].number);
  const rowNumber = () => current.number;

  return { row, text, number, blank, xml, cut, lastRow, rowNumber };
}
