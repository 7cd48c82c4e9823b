// Sheets API v4 over HTTP: spreadsheets create and get, the atomic spreadsheets.batchUpdate
// (addSheet, deleteSheet, deleteDimension, updateSheetProperties, updateCells, appendCells), and values get, batchGet,
// update, append, batchUpdate, clear and batchClear. A workbook is the Drive file of the same id,
// so Drive's owner and permissions decide who may read and write it.
import { ApiError, notFound } from './errors.mjs';
import { FieldsError, select } from './fields.mjs';
import { SPREADSHEET } from './drive.mjs';
import { checkParams, jsonBody, booleanParam, unknownName } from './params.mjs';
import {
  appendTarget, applyWrite, cellFields, checkCellLimit, checkGrid, checkMajor, checkRenderOption, clearRange, deleteColumns, deleteRows,
  enteredValue, fitGrid, insertRows, lastRowWithData, newSheet, newWorkbook, planWrite, randomSheetId, readRange, resolveRange, setCell,
  sheetProperties, sheetsError, writeAnswer, NEW_COLUMNS, NEW_ROWS,
} from './sheets-grid.mjs';

const GRID = { rowCount: true, columnCount: true, frozenRowCount: true, frozenColumnCount: true, hideGridlines: true };
const SHEET_PROPERTIES = { sheetId: true, title: true, index: true, sheetType: true, gridProperties: GRID, hidden: true, tabColor: 'any', rightToLeft: true };
const SPREADSHEET_SCHEMA = {
  spreadsheetId: true, spreadsheetUrl: true, namedRanges: 'any', developerMetadata: 'any',
  properties: { title: true, locale: true, timeZone: true, autoRecalc: true, defaultFormat: 'any', spreadsheetTheme: 'any' },
  sheets: { properties: SHEET_PROPERTIES, data: 'any', merges: 'any', conditionalFormats: 'any', protectedRanges: 'any', basicFilter: 'any' },
};
const VALUE_RANGE = { range: true, majorDimension: true, values: true };
const UPDATE = { spreadsheetId: true, updatedRange: true, updatedRows: true, updatedColumns: true, updatedCells: true, updatedData: VALUE_RANGE };
const SCHEMAS = {
  'values.get': VALUE_RANGE,
  'values.batchGet': { spreadsheetId: true, valueRanges: VALUE_RANGE },
  'values.update': UPDATE,
  'values.append': { spreadsheetId: true, tableRange: true, updates: UPDATE },
  'values.batchUpdate': { spreadsheetId: true, totalUpdatedRows: true, totalUpdatedColumns: true, totalUpdatedCells: true, totalUpdatedSheets: true, responses: UPDATE },
  'values.clear': { spreadsheetId: true, clearedRange: true },
  'values.batchClear': { spreadsheetId: true, clearedRanges: true },
  'spreadsheets.batchUpdate': { spreadsheetId: true, replies: 'any', updatedSpreadsheet: SPREADSHEET_SCHEMA },
};
const RENDER = ['valueRenderOption', 'majorDimension', 'dateTimeRenderOption'];
const RESPONSE = ['includeValuesInResponse', 'responseValueRenderOption', 'responseDateTimeRenderOption'];

// Which operation a Sheets path and method is.
export function sheetsOperation(method, pathname) {
  const rest = pathname.slice('/v4/spreadsheets'.length);
  if (rest === '' || rest === '/') return { op: method === 'POST' ? 'spreadsheets.create' : 'sheets.unknown' };
  const match = /^\/([^/:]+)(?::(\w+))?(?:\/values(?::(\w+)|\/([^/]+?)(?::(append|clear))?))?$/.exec(rest);
  if (!match) return { op: 'sheets.unknown' };
  const [, id, sheetMethod, valuesMethod, range, rangeMethod] = match;
  const spreadsheetId = decodeURIComponent(id);
  if (sheetMethod) return { op: sheetMethod === 'batchUpdate' && method === 'POST' ? 'spreadsheets.batchUpdate' : 'sheets.unknown', spreadsheetId };
  if (valuesMethod) {
    const known = { batchGet: 'GET', batchUpdate: 'POST', batchClear: 'POST' };
    return { op: known[valuesMethod] === method ? `values.${valuesMethod}` : 'sheets.unknown', spreadsheetId };
  }
  if (range !== undefined) {
    let rangeText;
    try {
      rangeText = decodeURIComponent(range);
    } catch {
      return { op: 'sheets.unknown' };
    }
    if (rangeMethod) return { op: method === 'POST' ? `values.${rangeMethod}` : 'sheets.unknown', spreadsheetId, rangeText };
    const op = { GET: 'values.get', PUT: 'values.update' }[method] ?? 'sheets.unknown';
    return { op, spreadsheetId, rangeText };
  }
  return { op: method === 'GET' ? 'spreadsheets.get' : 'sheets.unknown', spreadsheetId };
}

function pick(value, fields, schema) {
  try {
    return select(value, fields, schema);
  } catch (error) {
    if (error instanceof FieldsError) throw sheetsError(`Request contains an invalid argument. ${error.message}`);
    throw error;
  }
}

function inputOption(value) {
  if (value === null || value === undefined) throw sheetsError("'valueInputOption' is required but not specified");
  if (value === 'USER_ENTERED') throw sheetsError('valueInputOption USER_ENTERED is not played by the stand-in; Quarnel writes RAW.');
  if (value !== 'RAW') throw sheetsError(`Invalid value at 'value_input_option' (${value})`);
}

export function spreadsheetResource(file) {
  const { workbook } = file;
  return {
    spreadsheetId: file.id,
    properties: { title: file.name, locale: workbook.locale, autoRecalc: 'ON_CHANGE', timeZone: workbook.timeZone },
    sheets: workbook.sheets.map((sheet, index) => ({ properties: sheetProperties(sheet, index) })),
    spreadsheetUrl: `https://docs.google.com/spreadsheets/d/${file.id}/edit`,
  };
}

function checkTitle(workbook, title, except, where) {
  if (typeof title !== 'string' || !title.trim()) throw sheetsError(`${where}The sheet name must not be empty.`);
  if (workbook.sheets.some((sheet) => sheet !== except && sheet.title.toLowerCase() === title.toLowerCase())) {
    throw sheetsError(`${where}A sheet with the name "${title}" already exists. Please enter another name.`);
  }
}

function checkGridProperties(grid, where) {
  for (const [key, value] of Object.entries(grid ?? {})) {
    if (!['rowCount', 'columnCount'].includes(key)) throw sheetsError(`${where}gridProperties.${key} is not played by the stand-in.`);
    if (!Number.isInteger(value) || value < 1) throw sheetsError(`${where}Invalid gridProperties.${key}: ${value}`);
    if (key === 'columnCount' && value > 18278) throw sheetsError(`${where}Invalid gridProperties.columnCount: ${value}`);
  }
}

// The values of RowData as rows of grid values (undefined for an empty cell), all checked first.
function rowValues(rows, where) {
  if (!Array.isArray(rows)) throw sheetsError(`${where}rows: a list is expected.`);
  return rows.map((row, r) => {
    const cells = row?.values ?? [];
    if (!Array.isArray(cells)) throw sheetsError(`${where}rows[${r}].values: a list is expected.`);
    return cells.map((cell, c) => enteredValue(cell, `${where}rows[${r}].values[${c}]`));
  });
}

const gridSheet = (workbook, sheetId, where) => {
  const sheet = workbook.sheets.find((entry) => entry.sheetId === (sheetId ?? 0));
  if (!sheet) throw sheetsError(`${where}No grid with id: ${sheetId}`);
  return sheet;
};

const outsideGrid = (sheet, where) => sheetsError(`${where}Range exceeds grid limits. Max rows: ${sheet.rowCount}, max columns: ${sheet.columnCount}`);

// The structural and cell requests, applied to a copy of the tabs; batch.own holds the row arrays
// the copy made for itself, the others are shared with the workbook until written.
const STRUCTURE = {
  addSheet(workbook, { properties = {} }, where) {
    for (const key of Object.keys(properties)) {
      if (!['sheetId', 'title', 'index', 'gridProperties'].includes(key)) throw sheetsError(`${where}properties.${key} is not played by the stand-in.`);
    }
    const title = properties.title ?? (() => {
      for (let n = workbook.sheets.length + 1; ; n += 1) if (!workbook.sheets.some((sheet) => sheet.title === `Sheet${n}`)) return `Sheet${n}`;
    })();
    checkTitle(workbook, title, null, where);
    if (properties.sheetId !== undefined && workbook.sheets.some((sheet) => sheet.sheetId === properties.sheetId)) {
      throw sheetsError(`${where}A sheet with the id ${properties.sheetId} already exists.`);
    }
    checkGridProperties(properties.gridProperties, where);
    const sheet = newSheet(properties.sheetId ?? randomSheetId(workbook), title, {
      rowCount: properties.gridProperties?.rowCount ?? NEW_ROWS, columnCount: properties.gridProperties?.columnCount ?? NEW_COLUMNS });
    const index = Math.min(properties.index ?? workbook.sheets.length, workbook.sheets.length);
    workbook.sheets.splice(index, 0, sheet);
    checkCellLimit(workbook, where);
    return { addSheet: { properties: sheetProperties(sheet, index) } };
  },
  deleteSheet(workbook, { sheetId }, where) {
    const index = workbook.sheets.findIndex((sheet) => sheet.sheetId === sheetId);
    if (index < 0) throw sheetsError(`${where}No grid with id: ${sheetId}`);
    if (workbook.sheets.length === 1) throw sheetsError(`${where}You can't remove all the sheets in a document.`);
    workbook.sheets.splice(index, 1);
    return {};
  },
  deleteDimension(workbook, { range = {} }, where) {
    const sheet = workbook.sheets.find((entry) => entry.sheetId === (range.sheetId ?? 0));
    if (!sheet) throw sheetsError(`${where}No grid with id: ${range.sheetId}`);
    const rows = range.dimension === 'ROWS';
    if (!rows && range.dimension !== 'COLUMNS') throw sheetsError(`${where}Invalid dimension: ${range.dimension}`);
    const size = rows ? sheet.rowCount : sheet.columnCount;
    const { startIndex, endIndex } = range;
    if (!Number.isInteger(startIndex) || !Number.isInteger(endIndex) || startIndex < 0 || endIndex <= startIndex) {
      throw sheetsError(`${where}Invalid range: startIndex ${startIndex}, endIndex ${endIndex}`);
    }
    const noun = rows ? 'row' : 'column';
    if (endIndex > size) throw sheetsError(`${where}Cannot delete a ${noun} that doesn't exist. Tried to delete ${noun} index ${endIndex - 1} but there are only ${size} ${noun}s.`);
    if (endIndex - startIndex === size) throw sheetsError(`${where}You can't delete all the ${noun}s on the sheet.`);
    if (rows) deleteRows(sheet, startIndex, endIndex);
    else deleteColumns(sheet, startIndex, endIndex);
    return {};
  },
  updateSheetProperties(workbook, { properties = {}, fields }, where) {
    const sheet = workbook.sheets.find((entry) => entry.sheetId === (properties.sheetId ?? 0));
    if (!sheet) throw sheetsError(`${where}No grid with id: ${properties.sheetId}`);
    if (typeof fields !== 'string' || !fields.trim()) throw sheetsError(`${where}At least one field must be specified in 'fields'.`);
    const names = fields.split(',').map((name) => name.trim()).flatMap((name) => (name === '*' ? ['title', 'index', 'gridProperties'] : [name]));
    for (const name of names) {
      if (name === 'title') {
        checkTitle(workbook, properties.title, sheet, where);
        sheet.title = properties.title;
      } else if (name === 'index') {
        workbook.sheets.splice(workbook.sheets.indexOf(sheet), 1);
        workbook.sheets.splice(Math.min(properties.index ?? 0, workbook.sheets.length), 0, sheet);
      } else if (['gridProperties', 'gridProperties.rowCount', 'gridProperties.columnCount'].includes(name)) {
        const grid = properties.gridProperties ?? {};
        checkGridProperties(grid, where);
        const keys = name === 'gridProperties' ? ['rowCount', 'columnCount'] : [name.split('.')[1]];
        for (const key of keys) {
          if (grid[key] === undefined) throw sheetsError(`${where}gridProperties.${key} is named in fields but has no value.`);
          sheet[key] = grid[key];
        }
        fitGrid(sheet);
      } else {
        throw sheetsError(`${where}Field "${name}" is not played by the stand-in.`);
      }
    }
    checkCellLimit(workbook, where);
    return {};
  },
  // Cells from a start coordinate, or within a range whose cells the rows do not reach are
  // cleared (for the fields named).
  updateCells(workbook, { rows = [], fields, start, range }, where, batch) {
    const writesValues = cellFields(fields, where);
    if ((start === undefined) === (range === undefined)) throw sheetsError(`${where}Exactly one of start and range is expected.`);
    const area = start ?? range;
    const sheet = gridSheet(workbook, area.sheetId, where);
    const values = rowValues(rows, where);
    const widest = Math.max(0, ...values.map((row) => row.length));
    const top = (start ? start.rowIndex : range.startRowIndex) ?? 0;
    const left = (start ? start.columnIndex : range.startColumnIndex) ?? 0;
    const bottom = range ? range.endRowIndex ?? sheet.rowCount : top + values.length;
    const right = range ? range.endColumnIndex ?? sheet.columnCount : left + widest;
    if (![top, left, bottom, right].every((n) => Number.isInteger(n) && n >= 0) || bottom < top || right < left) {
      throw sheetsError(`${where}Invalid range: rows ${top}–${bottom}, columns ${left}–${right}`);
    }
    if (range && (values.length > bottom - top || widest > right - left)) throw sheetsError(`${where}The rows reach beyond the range.`);
    if (top >= sheet.rowCount || left >= sheet.columnCount || bottom > sheet.rowCount || right > sheet.columnCount) throw outsideGrid(sheet, where);
    if (!writesValues) return {};
    values.forEach((row, r) => row.forEach((value, c) => setCell(sheet, top + r, left + c, value, batch.own)));
    if (range) {
      for (let r = top; r < Math.min(bottom, sheet.rows.length); r += 1) {
        const written = values[r - top]?.length ?? 0;
        for (let c = left + written; c < Math.min(right, sheet.rows[r]?.length ?? 0); c += 1) {
          if (sheet.rows[r][c] !== undefined) setCell(sheet, r, c, undefined, batch.own);
        }
      }
    }
    return {};
  },
  // Rows after the last row holding a value, the grid growing by the rows it lacks.
  appendCells(workbook, { sheetId, rows = [], fields }, where, batch) {
    const writesValues = cellFields(fields, where);
    const sheet = gridSheet(workbook, sheetId, where);
    const values = rowValues(rows, where);
    if (Math.max(0, ...values.map((row) => row.length)) > sheet.columnCount) throw outsideGrid(sheet, where);
    const from = lastRowWithData(sheet) + 1;
    sheet.rowCount = Math.max(sheet.rowCount, from + values.length);
    checkCellLimit(workbook, where);
    if (writesValues) values.forEach((row, r) => row.forEach((value, c) => setCell(sheet, from + r, c, value, batch.own)));
    return {};
  },
};

export function createSheetsRoutes(store) {
  const workbookFile = (request, write) => {
    const { account, route } = request;
    const file = store.find(account, route.spreadsheetId);
    if (!file || !store.canRead(account, file)) throw notFound('sheets');
    if (file.mimeType !== SPREADSHEET) throw sheetsError('This operation is not supported for this document');
    if (write && !store.canWrite(account, file)) throw new ApiError(403, 'The caller does not have permission');
    return file;
  };
  const answer = (request, body) => ({ status: 200, body: pick(body, request.query.get('fields'), SCHEMAS[request.route.op] ?? SPREADSHEET_SCHEMA) });

  function create(request) {
    checkParams('sheets', request.query, []);
    const body = jsonBody('sheets', request, { known: ['properties', 'sheets', 'spreadsheetId'] });
    if (body.spreadsheetId !== undefined) throw sheetsError('spreadsheetId is assigned by the server.');
    const properties = body.properties ?? {};
    for (const key of Object.keys(properties)) if (!['title', 'locale', 'timeZone', 'autoRecalc'].includes(key)) throw unknownName('sheets', `properties.${key}`);
    const tabs = (body.sheets ?? [{}]).map((sheet, index) => {
      for (const key of Object.keys(sheet)) if (key !== 'properties') throw sheetsError(`sheets[${index}].${key} is not played by the stand-in.`);
      const tab = sheet.properties ?? {};
      checkGridProperties(tab.gridProperties, `Invalid sheets[${index}]: `);
      return { title: tab.title, sheetId: tab.sheetId, ...tab.gridProperties };
    });
    const title = properties.title ?? 'Untitled spreadsheet';
    const file = store.create(request.account, { name: title, mimeType: SPREADSHEET });
    file.workbook = newWorkbook(title, tabs);
    const seen = new Set();
    for (const sheet of file.workbook.sheets) {
      if (seen.has(sheet.title.toLowerCase())) {
        store.remove(file);
        throw sheetsError(`A sheet with the name "${sheet.title}" already exists. Please enter another name.`);
      }
      seen.add(sheet.title.toLowerCase());
    }
    return answer(request, spreadsheetResource(file));
  }

  function batchUpdate(request) {
    checkParams('sheets', request.query, []);
    const file = workbookFile(request, true);
    const body = jsonBody('sheets', request, { known: ['requests', 'includeSpreadsheetInResponse'] });
    if (!Array.isArray(body.requests)) throw sheetsError('Invalid requests: a list is required.');
    // Every request works on a copy; the workbook changes only when all of them succeeded.
    const copy = { ...file.workbook, sheets: file.workbook.sheets.map((sheet) => ({ ...sheet, rows: sheet.rows.slice() })) };
    const batch = { own: new WeakSet() };
    const replies = body.requests.map((entry, index) => {
      const kinds = Object.keys(entry ?? {});
      if (kinds.length !== 1) throw sheetsError(`Invalid requests[${index}]: exactly one kind of request is expected.`);
      const [kind] = kinds;
      if (!STRUCTURE[kind]) throw unknownName('sheets', `requests[${index}].${kind}`);
      return STRUCTURE[kind](copy, entry[kind] ?? {}, `Invalid requests[${index}].${kind}: `, batch);
    });
    file.workbook = copy;
    store.touch(file);
    const result = { spreadsheetId: file.id, replies };
    if (body.includeSpreadsheetInResponse) result.updatedSpreadsheet = spreadsheetResource(file);
    return answer(request, result);
  }

  function valuesBody(request, known, allowEmpty = false) {
    return jsonBody('sheets', request, { known, allowEmpty });
  }

  function sameRange(workbook, a, b) {
    const x = resolveRange(workbook, a);
    const y = resolveRange(workbook, b);
    return x.sheet === y.sheet && ['startRow', 'startCol', 'endRow', 'endCol'].every((key) => x.box[key] === y.box[key]);
  }

  const handlers = {
    'spreadsheets.create': create,
    'spreadsheets.batchUpdate': batchUpdate,
    'spreadsheets.get'(request) {
      checkParams('sheets', request.query, []);
      return answer(request, spreadsheetResource(workbookFile(request, false)));
    },
    'values.get'(request) {
      const { query, route } = request;
      checkParams('sheets', query, RENDER);
      const file = workbookFile(request, false);
      return answer(request, readRange(resolveRange(file.workbook, route.rangeText), checkRenderOption(query.get('valueRenderOption')), checkMajor(query.get('majorDimension'))));
    },
    'values.batchGet'(request) {
      const { query } = request;
      checkParams('sheets', query, [...RENDER, 'ranges']);
      const file = workbookFile(request, false);
      const render = checkRenderOption(query.get('valueRenderOption'));
      const major = checkMajor(query.get('majorDimension'));
      const ranges = query.getAll('ranges').map((text) => resolveRange(file.workbook, text));
      const result = { spreadsheetId: file.id };
      if (ranges.length) result.valueRanges = ranges.map((range) => readRange(range, render, major));
      return answer(request, result);
    },
    'values.update'(request) {
      const { query, route } = request;
      checkParams('sheets', query, ['valueInputOption', ...RESPONSE]);
      inputOption(query.get('valueInputOption'));
      const file = workbookFile(request, true);
      const body = valuesBody(request, ['range', 'majorDimension', 'values']);
      if (body.range !== undefined && !sameRange(file.workbook, body.range, route.rangeText)) {
        throw sheetsError(`Requested range [${route.rangeText}] does not match the range in the body [${body.range}].`);
      }
      const plan = planWrite(resolveRange(file.workbook, route.rangeText), body.values, checkMajor(body.majorDimension));
      applyWrite(plan);
      store.touch(file);
      return answer(request, writeAnswer(file.id, plan, {
        includeValues: booleanParam(query, 'includeValuesInResponse'), responseRender: checkRenderOption(query.get('responseValueRenderOption'), 'responseValueRenderOption') }));
    },
    'values.append'(request) {
      const { query, route } = request;
      checkParams('sheets', query, ['valueInputOption', 'insertDataOption', ...RESPONSE]);
      inputOption(query.get('valueInputOption'));
      const insert = query.get('insertDataOption') ?? 'OVERWRITE';
      if (!['OVERWRITE', 'INSERT_ROWS'].includes(insert)) throw sheetsError(`Invalid value at 'insert_data_option' (${insert})`);
      const file = workbookFile(request, true);
      const body = valuesBody(request, ['range', 'majorDimension', 'values']);
      const range = resolveRange(file.workbook, route.rangeText);
      const { row, table } = appendTarget(range);
      // The grid grows by the appended rows; a copy keeps the tab unchanged should the write fail.
      const sheet = { ...range.sheet, rows: range.sheet.rows.slice() };
      const major = checkMajor(body.majorDimension);
      const lines = Array.isArray(body.values) ? body.values : [];
      const height = major === 'ROWS' ? lines.length : Math.max(0, ...lines.map((line) => (Array.isArray(line) ? line.length : 0)));
      if (insert === 'INSERT_ROWS') insertRows(sheet, row, height);
      else if (row + height > sheet.rowCount) sheet.rowCount = row + height;
      const placed = { sheet, box: { startRow: row, startCol: range.box.startCol, endRow: row + 1, endCol: range.box.startCol + 1 }, single: true, text: route.rangeText };
      checkGrid(placed, placed.box);
      const plan = planWrite(placed, body.values, major);
      const workbook = { ...file.workbook, sheets: file.workbook.sheets.map((entry) => (entry === range.sheet ? sheet : entry)) };
      checkCellLimit(workbook);
      applyWrite(plan);
      file.workbook = workbook;
      store.touch(file);
      const result = { spreadsheetId: file.id, updates: writeAnswer(file.id, plan, {
        includeValues: booleanParam(query, 'includeValuesInResponse'), responseRender: checkRenderOption(query.get('responseValueRenderOption'), 'responseValueRenderOption') }) };
      if (table) result.tableRange = table;
      return answer(request, result);
    },
    'values.batchUpdate'(request) {
      checkParams('sheets', request.query, []);
      const file = workbookFile(request, true);
      const body = valuesBody(request, ['valueInputOption', 'data', 'includeValuesInResponse', 'responseValueRenderOption', 'responseDateTimeRenderOption']);
      inputOption(body.valueInputOption);
      if (!Array.isArray(body.data)) throw sheetsError('Invalid data: a list is required.');
      const render = checkRenderOption(body.responseValueRenderOption, 'responseValueRenderOption');
      // All ranges are checked before any is written.
      const plans = body.data.map((entry, index) => {
        for (const key of Object.keys(entry ?? {})) if (!['range', 'majorDimension', 'values'].includes(key)) throw unknownName('sheets', `data[${index}].${key}`);
        if (typeof entry.range !== 'string') throw sheetsError(`Invalid data[${index}]: range is required.`);
        return planWrite(resolveRange(file.workbook, entry.range), entry.values, checkMajor(entry.majorDimension), `data[${index}].values`);
      });
      plans.forEach(applyWrite);
      store.touch(file);
      const responses = plans.map((plan) => writeAnswer(file.id, plan, { includeValues: body.includeValuesInResponse === true, responseRender: render }));
      const sum = (key) => responses.reduce((total, entry) => total + (entry[key] ?? 0), 0);
      return answer(request, { spreadsheetId: file.id, totalUpdatedRows: sum('updatedRows'), totalUpdatedColumns: sum('updatedColumns'),
        totalUpdatedCells: sum('updatedCells'), totalUpdatedSheets: new Set(plans.filter((plan) => plan.cells).map((plan) => plan.sheet)).size, responses });
    },
    'values.clear'(request) {
      checkParams('sheets', request.query, []);
      const file = workbookFile(request, true);
      valuesBody(request, [], true);
      const clearedRange = clearRange(resolveRange(file.workbook, request.route.rangeText));
      store.touch(file);
      return answer(request, { spreadsheetId: file.id, clearedRange });
    },
    'values.batchClear'(request) {
      checkParams('sheets', request.query, []);
      const file = workbookFile(request, true);
      const body = valuesBody(request, ['ranges']);
      if (!Array.isArray(body.ranges)) throw sheetsError('Invalid ranges: a list is required.');
      const ranges = body.ranges.map((text) => resolveRange(file.workbook, text));
      const clearedRanges = ranges.map(clearRange);
      store.touch(file);
      return answer(request, { spreadsheetId: file.id, clearedRanges });
    },
  };

  return function handle(request) {
    const handler = handlers[request.route.op];
    if (!handler) throw new ApiError(404, 'Method not found.', { rpcStatus: 'NOT_FOUND' });
    return handler(request);
  };
}
