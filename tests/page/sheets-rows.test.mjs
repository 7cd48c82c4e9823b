// One record's row in the data workbook against the Google stand-in: saving new and existing rows,
// rows shifted by another device before an overwrite or a delete, a column another device added,
// a grid too narrow for a find, a lost append answer, an over-long value, the per-minute quota, and
// the error message.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createPacer, createSheetRows, createSheetsClient, KINDS, sheetsErrorMessage, updatedRowNumber } from '../../www/js/sheets/index.js';
import { connectSecondDevice } from '../fakes/second-device.mjs';
import { useStandInDrive } from '../support/drive-session-env.mjs';

const FUNDE = KINDS.funds;
let google;
let session;
let workbookId;

// A workbook with an empty tab "Funde" in the Quarnel folder, before each test.
useStandInDrive((drive) => {
  ({ google, session } = drive);
  workbookId = google.seed.spreadsheet({ parent: drive.folder, tabs: [{ title: 'Funde', rows: [['id']] }] });
});

// The pacer runs on the stand-in's clock: waiting moves that clock on, so no test really waits.
function rowsOn({ perMinute } = {}) {
  const pacer = createPacer({ now: google.clock.now, sleep: async (ms) => google.clock.advance(ms), ...(perMinute ? { perMinute } : {}) });
  const client = createSheetsClient({ request: session.request, base: session.bases.sheets, pacer });
  return createSheetRows({ client, spreadsheetId: workbookId });
}

const cells = (tab = 'Funde') => google.sheets.cells(workbookId, tab);
const keys = (tab = 'Funde') => cells(tab).map((row) => row?.[0]);
const sheetsCount = (match = {}) => google.log.counts({ api: 'sheets', ...match });

test('new records are appended, an existing one is overwritten in its row, in a tab whose name needs quoting', async () => {
  for (const tab of ['Funde', "O'Neil & #1/2"]) {
    if (tab !== 'Funde') google.seed.cells(workbookId, tab, [['id']]);
    const kind = { name: 'funds', tab };
    const rows = rowsOn();
    assert.equal(await rows.saveRecord(kind, { id: 'f1', title: 'Denar' }), 2);
    assert.equal(await rows.saveRecord(kind, { id: 'f2', title: 'Fibel', depth: 12 }), 3);
    assert.equal(await rows.saveRecord(kind, { id: 'f1', title: 'Denar des Trajan', depth: 4 }), 2);
    assert.deepEqual(cells(tab), [['id', 'title', 'depth'], ['f1', 'Denar des Trajan', 4], ['f2', 'Fibel', 12]], tab);
    const read = await rowsOn().readTab(kind);
    assert.deepEqual(read.records, [{ id: 'f1', title: 'Denar des Trajan', depth: 4 }, { id: 'f2', title: 'Fibel', depth: 12 }]);
    assert.deepEqual([...read.rowNumbers], [['f1', 2], ['f2', 3]]);
  }
  // Input RAW, so no text becomes a formula; output unformatted; the tab name quoted and encoded.
  for (const entry of google.log.filter({ api: 'sheets' })) {
    if (/^values\.(update|append)$/.test(entry.op)) assert.match(entry.url, /valueInputOption=RAW/, entry.url);
    if (entry.op === 'values.get') assert.match(entry.url, /valueRenderOption=UNFORMATTED_VALUE/, entry.url);
    assert.equal(entry.status, 200, entry.url);
  }
  assert.ok(google.log.filter({ api: 'sheets' }).some((entry) => entry.url.includes(encodeURIComponent("'O''Neil & #1/2'!"))));
});

test('the row of an append is read from its updated range, or not at all', () => {
  const cases = [["'Funde'!A7:F7", 7], ["'O''Neil'!A12", 12], ['Funde!$A$3:$C$3', 3], ['Funde', null], ['', null], [undefined, null]];
  for (const [range, row] of cases) assert.equal(updatedRowNumber(range), row, String(range));
});

test('rows shifted by another device: the overwrite and the delete reach the record, not the row it had', async () => {
  const shifts = {
    'a row inserted above': () => google.seed.cells(workbookId, 'Funde', [['x', 'Fremd'], ['a', 'A'], ['b', 'B'], ['c', 'C']], { row: 1 }),
    'a row deleted above': async () => (await connectSecondDevice(google)).deleteRecord('Funde', 'a'),
  };
  for (const [name, shift] of Object.entries(shifts)) {
    for (const action of ['overwrite', 'delete']) {
      google.seed.cells(workbookId, 'Funde', [['id', 'title'], ['a', 'A'], ['b', 'B'], ['c', 'C'], ['', ''], ['', '']]);
      const rows = rowsOn();
      await rows.readTab(FUNDE);
      await shift();
      const before = cells().filter((row) => row?.[0]);
      if (action === 'overwrite') {
        await rows.saveRecord(FUNDE, { id: 'b', title: 'B neu' });
        const expected = before.map((row) => (row[0] === 'b' ? ['b', 'B neu'] : row));
        assert.deepEqual(cells().filter((row) => row?.[0]), expected, `${name}, ${action}`);
      } else {
        assert.equal(await rows.deleteRecord(FUNDE, 'b'), true);
        assert.deepEqual(cells().filter((row) => row?.[0]), before.filter((row) => row[0] !== 'b'), `${name}, ${action}`);
        // The remembered rows follow the sheet: c is where column A has it.
        assert.equal(keys()[rows.rowNumbers(FUNDE).get('c') - 1], 'c', `${name}, ${action}`);
      }
    }
  }
});

test('a column another device added survives a new path of this device', async () => {
  const rows = rowsOn();
  await rows.saveRecord(FUNDE, { id: 'f1', title: 'Denar' });
  const phone = await connectSecondDevice(google);
  await phone.saveRecord('Funde', { id: 'p1', title: 'Knopf', depth: 20 });
  await rows.saveRecord(FUNDE, { id: 'f2', title: 'Fibel', material: 'Bronze' });
  assert.deepEqual(cells(), [['id', 'title', 'depth', 'material'], ['f1', 'Denar'], ['p1', 'Knopf', 20], ['f2', 'Fibel', '', 'Bronze']]);
});

test('a find with more columns than the tab has widens the grid before writing', async () => {
  const record = { id: 'f1', ...Object.fromEntries(Array.from({ length: 30 }, (_, index) => [`field${index}`, index])) };
  await rowsOn().saveRecord(FUNDE, record);
  assert.equal(google.sheets.tabs(workbookId).find((tab) => tab.title === 'Funde').columnCount, 31);
  assert.deepEqual((await rowsOn().readTab(FUNDE)).records, [record]);
});

test('an append whose answer was lost leaves one row', async () => {
  google.faults.dropAfterApply({ op: 'values.append' });
  const rows = rowsOn();
  assert.equal(await rows.saveRecord(FUNDE, { id: 'f1', title: 'Denar' }), 2);
  assert.deepEqual(cells(), [['id', 'title'], ['f1', 'Denar']]);
  assert.equal(sheetsCount({ op: 'values.append' }).total, 1);
});

test('an echo that differs from the written row, as text, fails the save', async () => {
  const pacer = createPacer({ now: google.clock.now, sleep: async (ms) => google.clock.advance(ms) });
  const client = createSheetsClient({ request: session.request, base: session.bases.sheets, pacer });
  const altered = (answer) => {
    const values = answer?.updates?.updatedData?.values ?? answer?.updatedData?.values;
    if (values?.[0]) values[0][1] = `${values[0][1]}!`;
    return answer;
  };
  const rows = createSheetRows({ spreadsheetId: workbookId, client: { ...client,
    update: async (...args) => altered(await client.update(...args)), append: async (...args) => altered(await client.append(...args)) } });
  await assert.rejects(rows.saveRecord(FUNDE, { id: 'f1', title: 'Denar' }), { message: 'Google-Sheets-Antwortprüfung fehlgeschlagen: Funde' });
  // Numbers echoed as numbers match their text.
  assert.equal(await rowsOn().saveRecord(FUNDE, { id: 'f2', depth: 12, weight: 3.2, found: true }), 3);
});

test('a value over 50,000 characters is refused, naming its field, before any request', async () => {
  await assert.rejects(rowsOn().saveRecord(FUNDE, { id: 'f1', notes: { long: 'x'.repeat(50_001) } }), /notes\.long.*50001/);
  assert.equal(google.log.counts().total, 0);
});

test('150 saves stay within the per-minute quota; unpaced they would not', async () => {
  google.quota({});
  const rows = rowsOn();
  for (let index = 0; index < 150; index += 1) {
    await rows.saveRecord(FUNDE, { id: `f${index % 40}`, title: `Fund ${index}` });
  }
  assert.equal(sheetsCount().byStatus[429], undefined);
  assert.equal(keys().length, 41);

  google.quota({});
  google.log.clear();
  const unpaced = rowsOn({ perMinute: Infinity });
  await assert.rejects(async () => {
    for (let index = 0; index < 150; index += 1) await unpaced.saveRecord(FUNDE, { id: `g${index}`, title: 'x' });
  });
  assert.ok(sheetsCount().byStatus[429] > 0);
});

test('a failed answer reads "Google Sheets HTTP {status} · {body}", cut to 260 characters, with the hint when the API is off', async () => {
  const cases = [
    { status: 500, body: 'y'.repeat(300), expected: `Google Sheets HTTP 500 · ${'y'.repeat(260)}` },
    { status: 404, body: '', expected: 'Google Sheets HTTP 404' },
    { status: 403, body: 'Google Sheets API has not been used in project 1 before or it is disabled.',
      expected: 'Google Sheets HTTP 403 · Google Sheets API has not been used in project 1 before or it is disabled. · Google Sheets API muss im Google-Cloud-Projekt aktiviert werden.' },
    { status: 403, body: 'The caller does not have permission', expected: 'Google Sheets HTTP 403 · The caller does not have permission' },
  ];
  for (const { status, body, expected } of cases) assert.equal(sheetsErrorMessage(status, body), expected);

  google.accounts.disableApi('sheets', 'user');
  await assert.rejects(rowsOn().readTab(FUNDE), (error) => {
    assert.match(error.message, /^Google Sheets HTTP 403 · .* · Google Sheets API muss im Google-Cloud-Projekt aktiviert werden\.$/);
    assert.equal(error.message.length <= 'Google Sheets HTTP 403 · '.length + 260 + ' · Google Sheets API muss im Google-Cloud-Projekt aktiviert werden.'.length, true);
    return true;
  });
});
