// A1 ranges as Sheets reads them: `Tab!A1:B2`, `'Tab name'!A:B` (quotes doubled inside), `Tab!A2:W`
// (to the grid's last row), `Tab!1:3`, `Tab` (the whole tab), `A1:B2` (the first tab). Rows and
// columns are 0-based here; an end is exclusive, or null when the range runs to the grid's edge.
// Unquoted tab names are letters, digits and `_` only; anything looser is refused.

export class RangeParseError extends Error {}

const MAX_COLUMNS = 18278; // ZZZ
const MAX_ROWS = 10_000_000;

export function columnName(index) {
  let name = '';
  for (let n = index + 1; n > 0; n = Math.floor((n - 1) / 26)) name = String.fromCharCode(65 + ((n - 1) % 26)) + name;
  return name;
}

export function columnIndex(letters) {
  let n = 0;
  for (const char of letters) n = n * 26 + (char.charCodeAt(0) - 64);
  return n - 1;
}

function ref(text) {
  const match = /^([A-Z]{1,3})?([1-9][0-9]{0,7})?$/.exec(text);
  if (!match || (!match[1] && !match[2])) return null;
  const col = match[1] ? columnIndex(match[1]) : null;
  const row = match[2] ? Number(match[2]) - 1 : null;
  if ((col !== null && col >= MAX_COLUMNS) || (row !== null && row >= MAX_ROWS)) return null;
  return { col, row };
}

// The part after `!`: a box, or null when it is not a cell range.
function parseCells(text) {
  const pieces = text.split(':');
  if (pieces.length > 2) return null;
  const start = ref(pieces[0]);
  if (!start) return null;
  if (pieces.length === 1) {
    if (start.col === null || start.row === null) return null;
    return { startRow: start.row, startCol: start.col, endRow: start.row + 1, endCol: start.col + 1, single: true };
  }
  const end = ref(pieces[1]);
  if (!end) return null;
  const cell = (r) => r.col !== null && r.row !== null;
  const order = (a, b) => [Math.min(a, b), Math.max(a, b) + 1];
  if (cell(start) && cell(end)) {
    const [startRow, endRow] = order(start.row, end.row);
    const [startCol, endCol] = order(start.col, end.col);
    return { startRow, startCol, endRow, endCol };
  }
  if (cell(start) && end.row === null) {
    const [startCol, endCol] = order(start.col, end.col);
    return { startRow: start.row, startCol, endRow: null, endCol };
  }
  if (start.row === null && end.row === null) {
    const [startCol, endCol] = order(start.col, end.col);
    return { startRow: 0, startCol, endRow: null, endCol };
  }
  if (start.col === null && end.col === null) {
    const [startRow, endRow] = order(start.row, end.row);
    return { startRow, startCol: 0, endRow, endCol: null };
  }
  return null;
}

const WHOLE = () => ({ startRow: 0, startCol: 0, endRow: null, endCol: null });
const PLAIN_NAME = /^[\p{L}\p{N}_]+$/u;

// text → { sheet (title, or null for the first tab), box }.
export function parseA1(text) {
  const fail = () => {
    throw new RangeParseError(`Unable to parse range: ${text}`);
  };
  if (typeof text !== 'string' || !text) fail();
  if (text.startsWith("'")) {
    let at = 1;
    let title = '';
    for (;;) {
      if (at >= text.length) fail();
      if (text[at] === "'") {
        if (text[at + 1] === "'") {
          title += "'";
          at += 2;
          continue;
        }
        at += 1;
        break;
      }
      title += text[at];
      at += 1;
    }
    if (!title) fail();
    if (at === text.length) return { sheet: title, box: WHOLE() };
    if (text[at] !== '!') fail();
    const box = parseCells(text.slice(at + 1));
    return box ? { sheet: title, box } : fail();
  }
  const bang = text.indexOf('!');
  if (bang >= 0) {
    const title = text.slice(0, bang);
    if (!PLAIN_NAME.test(title)) fail();
    const box = parseCells(text.slice(bang + 1));
    return box ? { sheet: title, box } : fail();
  }
  const box = parseCells(text);
  if (box) return { sheet: null, box };
  if (!PLAIN_NAME.test(text)) fail();
  return { sheet: text, box: WHOLE() };
}

// Tab names are quoted unless they are a plain word that cannot be read as a cell.
export function quoteTitle(title, always = false) {
  const plain = /^[A-Za-z_][A-Za-z0-9_]*$/.test(title) && !/^[A-Za-z]{1,3}[0-9]+$/.test(title)
    && !/^R[0-9]*C[0-9]*$/i.test(title) && !/^(TRUE|FALSE)$/i.test(title);
  return plain && !always ? title : `'${title.replaceAll("'", "''")}'`;
}

// A bounded box → `Tab!A1:B2`, or `Tab!A1` for one cell.
export function formatA1(title, { startRow, startCol, endRow, endCol }, always = false) {
  const first = `${columnName(startCol)}${startRow + 1}`;
  const last = `${columnName(endCol - 1)}${endRow}`;
  return `${quoteTitle(title, always)}!${first === last ? first : `${first}:${last}`}`;
}
