// The walk tabs of the data workbook against the Google stand-in: Walks and tracks read back as
// written, one Walk's track rows replaced in one atomic batch without touching other Walks' rows
// or rows another device wrote, faults half way, concurrent saves, deletions, the 10-million-cell
// refusal, whole-tab restores, a track too large for one request, and the bytes a save sends.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { message } from '../../www/js/i18n/index.js';
import { trackPointRecords } from '../../www/js/records/index.js';
import {
  createPacer, createSheetsClient, createWalkTabs, DATA_TABS, createWorkbookOpener, pointRow, TRACK_HEADER, TRACK_TAB, WALK_HEADER, WALK_TAB, walkRow,
} from '../../www/js/sheets/index.js';
import { createWorkbookFile } from '../../www/js/drive/workbook-file.js';
import { connectSecondDevice } from '../fakes/second-device.mjs';
import { SEEDED_META, seedDataWorkbook, standInWorkbook, useStandInDrive, visibleCells } from '../support/drive-session-env.mjs';
import { clearAndRewriteTrack } from '../support/walk-track-rewrite.mjs';

let google;
let session;
let folder;
const freshDrive = useStandInDrive((drive) => ({ google, session, folder } = drive));

const walk = (id, extra = {}) => ({
  id, startedAt: '2026-05-01T08:00:00.000Z', endedAt: '2026-05-01T10:00:00.000Z', ownerId: 'o1', trackingEnabled: true,
  startLatitude: 50.1, startLongitude: 8.6, endLatitude: 50.2, endLongitude: 8.7, importedCount: 3, source: 'android',
  updatedAt: '2026-05-01T10:05:00.000Z', trimStartSec: 0, trimEndSec: 0, ...extra,
});
// Input points as the recorder names them; `shift` makes another track of the same length.
const track = (count, shift = 0) => Array.from({ length: count }, (_, index) => ({
  timestamp: 1_777_000_000_000 + index * 1000 + shift, lat: 50 + index / 1000 + shift, lng: 8 + index / 1000,
  accuracy: index % 2 ? 4.5 : null, altitude: index % 3 ? 120 + index : null,
}));
const stored = (walkId, points) => trackPointRecords(walkId, points);
// Rows as the sheet shows them: trailing empty cells left off.
const shown = (row) => {
  const copy = [...row];
  while (copy.length && copy[copy.length - 1] === '') copy.pop();
  return copy;
};
const trackRows = (walkId, count, shift = 0) => stored(walkId, track(count, shift)).map((point) => shown(pointRow(point)));
const walkTabs = (walks = [], points = []) => ({
  [WALK_TAB]: [[...WALK_HEADER], ...walks.map(walkRow)],
  [TRACK_TAB]: [[...TRACK_HEADER], ...points],
});

const cells = (id, tab) => visibleCells(google, id, tab);
const sheetsOps = (from = 0) => google.log.filter({ api: 'sheets' }, from).map((entry) => entry.op);
const writes = () => google.log.counts({ api: 'sheets', kind: 'write' }).total;
const pointsOf = (id, walkId) => cells(id, TRACK_TAB).filter((row) => row[1] === walkId);

async function openWorkbook(tabs = {}) {
  const id = seedDataWorkbook(google, folder, tabs);
  const workbook = standInWorkbook(google, session);
  await workbook.info();
  google.log.clear();
  return { id, workbook, walks: workbook.walks };
}

test('walks and points read back as written: ids stay text, trims are never negative, empty cells are null', async () => {
  const { id, walks } = await openWorkbook();
  const trims = [['abc', 0], [-5, 0], [12.5, 12.5], [null, 0], ['7', 7]];
  for (const [index, [given, kept]] of trims.entries()) {
    const saved = await walks.saveWalk(walk(`00${index}`, { trimStartSec: given, trimEndSec: -1 }));
    assert.deepEqual([saved.walk.trimStartSec, saved.walk.trimEndSec], [kept, 0], `trim ${given}`);
  }
  await walks.saveWalk(walk('007', { endedAt: null, ownerId: undefined, trackingEnabled: false }), track(4));

  google.log.clear();
  const read = await walks.readWalks();
  assert.deepEqual(sheetsOps(), ['values.get']);
  assert.deepEqual(read.map((entry) => entry.id), ['000', '001', '002', '003', '004', '007']);
  assert.deepEqual(read.map((entry) => entry.trimStartSec), [0, 0, 12.5, 0, 7, 0]);
  assert.deepEqual(read[5], { ...walk('007'), endedAt: null, ownerId: null, trackingEnabled: false });
  assert.equal(cells(id, WALK_TAB)[6][0], '007', 'the id is text in the sheet');
  assert.deepEqual(cells(id, WALK_TAB)[0], WALK_HEADER);
  assert.deepEqual(cells(id, TRACK_TAB)[0], TRACK_HEADER);

  const tracks = await walks.readTracks(['007', ' 007 ', 'missing']);
  assert.deepEqual([...tracks.keys()], ['007']);
  assert.deepEqual(tracks.get('007'), stored('007', track(4)));
  assert.deepEqual(tracks.get('007')[1], { id: '007:000001', fundgangId: '007', sequence: 1, time: 1_777_000_001_000,
    latitude: 50.001, longitude: 8.001, accuracy: 4.5, altitude: 121 });
  assert.deepEqual(await walks.readTracks(null), tracks);
  assert.deepEqual(await walks.readTracks([]), new Map());
});

test('without a connection, or with another data store, nothing is sent', async () => {
  const cases = [
    { options: { connected: () => false }, error: 'Google Drive ist nicht verbunden.' },
    { options: { driveMaster: () => false }, error: 'Google Drive ist nicht der aktive Speicher.' },
  ];
  for (const { options, error } of cases) {
    const { walks } = standInWorkbook(google, session, options);
    for (const call of [() => walks.saveWalk(walk('w'), track(2)), () => walks.deleteWalk('w'), () => walks.replaceAll([], []),
      () => walks.readWalks(), () => walks.readTracks(null)]) {
      await assert.rejects(call(), { message: error });
    }
  }
  assert.equal(google.log.counts({ api: 'sheets' }).total, 0);
});

test('rows are read as the mobile edition may leave them: empty keys skipped, one Walk per id, points by sequence', async () => {
  const { walks } = await openWorkbook({
    [WALK_TAB]: [[...WALK_HEADER], ['', '2026-01-01'], [' w1 ', '2026-02-01', '#TL:null', 'o1', true, '', '', '', '', 2, 'x', '', 'abc', -3],
      ['w1', 'later copy'], [7, '2026-03-01']],
    [TRACK_TAB]: [[...TRACK_HEADER], ['w1:000002', 'w1', 2, 3], ['w1:000000', 'w1', 0, 1], ['', 'w1', 5], ['7:000000', 7, 0, 9], ['w1:000001', 'w1', 1, 2]],
  });
  const read = await walks.readWalks();
  assert.deepEqual(read.map((entry) => [entry.id, entry.startedAt]), [['w1', '2026-02-01'], ['7', '2026-03-01']]);
  assert.deepEqual(read[0], { id: 'w1', startedAt: '2026-02-01', endedAt: null, ownerId: 'o1', trackingEnabled: true, startLatitude: null,
    startLongitude: null, endLatitude: null, endLongitude: null, importedCount: 2, source: 'x', updatedAt: null, trimStartSec: 0, trimEndSec: 0 });
  const tracks = await walks.readTracks(null);
  assert.deepEqual(tracks.get('w1').map((point) => point.id), ['w1:000000', 'w1:000001', 'w1:000002']);
  assert.deepEqual(tracks.get('7')[0].fundgangId, '7');
});

test('a track replaced by a shorter or longer one: exactly the new points, other Walks untouched, one read and one batch', async () => {
  const cases = [[10, 3], [3, 10], [5, 5], [4, 0]];
  for (const [before, after] of cases) {
    await freshDrive();
    // The Walk's rows lie between other Walks' rows.
    const { id, walks } = await openWorkbook(walkTabs([walk('a'), walk('w'), walk('b')],
      [...trackRows('a', 3), ...trackRows('w', before), ...trackRows('b', 4)]));
    const others = cells(id, TRACK_TAB).filter((row) => row[1] !== 'w');
    await walks.saveWalk(walk('w', { importedCount: 9 }), track(after, 0.5));
    assert.deepEqual(sheetsOps(), ['values.batchGet', 'spreadsheets.batchUpdate'], `${before} → ${after}`);
    assert.deepEqual(cells(id, TRACK_TAB).filter((row) => row[1] !== 'w'), others, `${before} → ${after}: other Walks`);
    const mine = pointsOf(id, 'w');
    assert.deepEqual(mine, trackRows('w', after, 0.5), `${before} → ${after}`);
    assert.deepEqual(mine.map((row) => row[0]), Array.from({ length: after }, (_, index) => `w:${String(index).padStart(6, '0')}`));
    assert.deepEqual((await walks.readWalks()).map((entry) => [entry.id, entry.importedCount]), [['a', 3], ['w', 9], ['b', 3]]);
  }
});

test('a batch that fails keeps every Walk\'s points, this Walk\'s old ones too; a busy answer is planned again', async () => {
  const cases = [
    { name: 'refused', fault: () => google.faults.fail({ op: 'spreadsheets.batchUpdate' }, { error: 400 }), saved: false },
    { name: 'lost on the way', fault: () => google.faults.dropBeforeApply({ op: 'spreadsheets.batchUpdate' }), saved: false },
    { name: 'busy every time', fault: () => google.faults.fail({ op: 'spreadsheets.batchUpdate' }, { error: 503, times: 20 }), saved: false },
    { name: 'busy once', fault: () => google.faults.fail({ op: 'spreadsheets.batchUpdate' }, { error: 503 }), saved: true },
  ];
  for (const entry of cases) {
    await freshDrive();
    const { id, walks } = await openWorkbook(walkTabs([walk('a'), walk('w')], [...trackRows('w', 10), ...trackRows('a', 4)]));
    const before = { walks: cells(id, WALK_TAB), track: cells(id, TRACK_TAB) };
    entry.fault();
    const saving = walks.saveWalk(walk('w', { source: 'neu' }), track(3, 1));
    if (!entry.saved) {
      await assert.rejects(saving, entry.name);
      assert.deepEqual(cells(id, TRACK_TAB), before.track, entry.name);
      assert.deepEqual(cells(id, WALK_TAB), before.walks, entry.name);
      continue;
    }
    await saving;
    assert.deepEqual(pointsOf(id, 'w'), trackRows('w', 3, 1), entry.name);
    assert.deepEqual(pointsOf(id, 'a'), trackRows('a', 4), entry.name);
    assert.equal(google.log.filter({ op: 'spreadsheets.batchUpdate' }).filter((request) => request.status === 200).length, 1, entry.name);
  }
});

test('saves of different Walks at once all survive, one after another through the workbook\'s queue', async () => {
  const { id, workbook, walks } = await openWorkbook(walkTabs([walk('a')], trackRows('a', 6)));
  await Promise.all([
    walks.saveWalk(walk('a'), track(2, 1)),
    walks.saveWalk(walk('b'), track(7)),
    workbook.queueSave('funds', { id: 'f1', fundgangId: 'b' }),
    walks.saveWalk(walk('c'), track(5)),
    walks.deleteWalk('missing'),
  ]);
  assert.deepEqual(pointsOf(id, 'a'), trackRows('a', 2, 1));
  assert.deepEqual(pointsOf(id, 'b'), trackRows('b', 7));
  assert.deepEqual(pointsOf(id, 'c'), trackRows('c', 5));
  assert.deepEqual((await walks.readWalks()).map((entry) => entry.id), ['a', 'b', 'c']);
  // Never two walk writes in flight: each read is followed by its own batch.
  const ops = sheetsOps().filter((op) => op === 'values.batchGet' || op === 'spreadsheets.batchUpdate');
  assert.deepEqual(ops, ['values.batchGet', 'spreadsheets.batchUpdate', 'values.batchGet', 'spreadsheets.batchUpdate',
    'values.batchGet', 'spreadsheets.batchUpdate', 'values.batchGet']);
});

test('rows another device wrote before a save or between its read and its batch are not hit', async () => {
  const cases = [
    { name: 'appended before the save', before: (phone) => phone.saveRecord(TRACK_TAB, { id: 'p:000000', fundgangId: 'p', sequence: 0, time: 5 }) },
    { name: 'appended meanwhile', meanwhile: (phone) => phone.saveRecord(TRACK_TAB, { id: 'p:000000', fundgangId: 'p', sequence: 0, time: 5 }) },
    // A deletion above moves the Walk's rows up: the batch's guard refuses it and it is planned again.
    { name: 'a row above deleted meanwhile', meanwhile: (phone) => phone.deleteRecord(TRACK_TAB, 'a:000001'), replanned: true },
    { name: 'a Walk added meanwhile', meanwhile: (phone) => phone.saveRecord(WALK_TAB, { id: 'p', startedAt: '2026-06-01' }) },
  ];
  for (const entry of cases) {
    await freshDrive();
    const { id, walks } = await openWorkbook(walkTabs([walk('a'), walk('w'), walk('b')],
      [...trackRows('a', 3), ...trackRows('w', 8), ...trackRows('b', 4)]));
    const phone = await connectSecondDevice(google);
    await entry.before?.(phone);
    const expected = cells(id, TRACK_TAB).filter((row) => row[1] !== 'w');
    const hold = google.faults.hold({ op: 'spreadsheets.batchUpdate', client: 'node' });
    const saving = walks.saveWalk(walk('w', { source: 'neu' }), track(5, 2));
    await hold.held(1);
    if (entry.meanwhile) {
      await entry.meanwhile(phone);
      expected.splice(0, expected.length, ...cells(id, TRACK_TAB).filter((row) => row[1] !== 'w'));
    }
    hold.release();
    await saving;
    assert.deepEqual(cells(id, TRACK_TAB).filter((row) => row[1] !== 'w'), expected, entry.name);
    assert.deepEqual(pointsOf(id, 'w'), trackRows('w', 5, 2), entry.name);
    assert.equal((await walks.readWalks()).find((item) => item.id === 'w').source, 'neu', entry.name);
    const batches = google.log.filter({ op: 'spreadsheets.batchUpdate', client: 'node' });
    assert.deepEqual(batches.map((request) => request.status), entry.replanned ? [400, 200] : [200], entry.name);
  }
});

test('two devices replacing Walks at once: a batch planned before the other\'s deletions is refused and planned again', async () => {
  const { id, walks } = await openWorkbook(walkTabs([walk('u'), walk('v')], [...trackRows('u', 10), ...trackRows('v', 6)]));
  const other = standInWorkbook(google, session).walks;
  const hold = google.faults.hold({ op: 'spreadsheets.batchUpdate' });
  const first = walks.saveWalk(walk('u'), track(3, 3));
  await hold.held(1);
  const second = other.saveWalk(walk('v'), track(6, 4));
  await hold.held(2);
  hold.releaseOne();
  await first;
  hold.release();
  await second;
  assert.deepEqual(pointsOf(id, 'u'), trackRows('u', 3, 3));
  assert.deepEqual(pointsOf(id, 'v'), trackRows('v', 6, 4));
  assert.equal(cells(id, TRACK_TAB).length, 1 + 3 + 6);
  assert.deepEqual(google.log.filter({ op: 'spreadsheets.batchUpdate' }).map((request) => request.status), [200, 400, 200]);
});

test('a delete removes only that Walk\'s rows from both tabs, in one batch', async () => {
  const { id, walks } = await openWorkbook(walkTabs([walk('a'), walk('x'), walk('b')],
    [...trackRows('x', 2), ...trackRows('a', 3), ...trackRows('x', 3).slice(2), ...trackRows('b', 2)]));
  const keep = { walks: cells(id, WALK_TAB).filter((row) => row[0] !== 'x'), track: cells(id, TRACK_TAB).filter((row) => row[1] !== 'x') };
  assert.deepEqual(await walks.deleteWalk(' x '), { walks: 1, points: 3 });
  assert.deepEqual(sheetsOps(), ['values.batchGet', 'spreadsheets.batchUpdate']);
  assert.deepEqual(cells(id, WALK_TAB), keep.walks);
  assert.deepEqual(cells(id, TRACK_TAB), keep.track);

  google.log.clear();
  assert.deepEqual(await walks.deleteWalk('x'), { walks: 0, points: 0 });
  assert.equal(writes(), 0, 'nothing left to delete: nothing written');
});

test('missing walk tabs are added and a header that differs is written, in the batch of the save', async () => {
  const cases = [
    { name: 'no walk tabs', tabs: {} },
    { name: 'one header cell differs', tabs: { [WALK_TAB]: [[...WALK_HEADER.slice(0, 13), 'trimEnd'], ['w0', 'kept']],
      [TRACK_TAB]: [['id', 'walkId', ...TRACK_HEADER.slice(2)]] } },
    { name: 'empty tabs', tabs: { [WALK_TAB]: [], [TRACK_TAB]: [] } },
  ];
  for (const entry of cases) {
    await freshDrive();
    const { id, walks } = await openWorkbook(entry.tabs);
    await walks.saveWalk(walk('w1'), track(2));
    assert.equal(google.log.counts({ api: 'sheets', kind: 'write' }).total, 1, entry.name);
    assert.deepEqual(cells(id, WALK_TAB)[0], WALK_HEADER, entry.name);
    assert.deepEqual(cells(id, TRACK_TAB), [TRACK_HEADER, ...trackRows('w1', 2)], entry.name);
    assert.deepEqual((await walks.readWalks()).map((item) => item.id), entry.name === 'one header cell differs' ? ['w0', 'w1'] : ['w1'], entry.name);
  }
});

test('a write that would take the spreadsheet past 10 million cells is refused before anything is written', async () => {
  const tooLarge = message('walks.sheetTooLarge');
  const seedNearlyFull = () => google.seed.spreadsheet({ parent: folder, tabs: [
    { title: 'Funde', rows: [['id']], rowCount: 383_000, columnCount: 26 }, ...['Muenzen', 'Kategorien', 'Paechter', 'Einstellungen',
      'Fundstellen', 'Fundmeldungen', 'Fundmeldung_Funde'].map((title) => ({ title, rows: [['id']], rowCount: 1, columnCount: 1 })),
    { title: 'Meta', rows: SEEDED_META, rowCount: 10, columnCount: 2 },
    { title: WALK_TAB, rows: [[...WALK_HEADER], walkRow(walk('w'))], rowCount: 2, columnCount: 14 },
    { title: TRACK_TAB, rows: [[...TRACK_HEADER], ...trackRows('w', 10)], rowCount: 11, columnCount: 8 },
  ] });
  // 9,958,000 + 28 + 88 cells: room for 5,235 more track rows.
  const cases = [
    { name: 'a track of 6,000 points', act: (walks) => walks.saveWalk(walk('w'), track(6000)), refused: true },
    { name: 'a new Walk with 5,300 points', act: (walks) => walks.saveWalk(walk('n'), track(5300)), refused: true },
    { name: 'a restore of 5,300 points', act: (walks) => walks.replaceAll([walk('w')], stored('w', track(5300))), refused: true },
    { name: 'a track of 5,000 points', act: (walks) => walks.saveWalk(walk('w'), track(5000)), refused: false },
  ];
  for (const entry of cases) {
    await freshDrive();
    const id = seedNearlyFull();
    const workbook = standInWorkbook(google, session);
    await workbook.info();
    const before = cells(id, TRACK_TAB);
    google.log.clear();
    if (!entry.refused) {
      await entry.act(workbook.walks);
      assert.equal(pointsOf(id, 'w').length, 5000, entry.name);
      continue;
    }
    await assert.rejects(entry.act(workbook.walks), { message: tooLarge }, entry.name);
    assert.equal(writes(), 0, entry.name);
    assert.deepEqual(cells(id, TRACK_TAB), before, entry.name);
  }
});

test('replace all writes both tabs whole in one batch, clears what they held beyond, and reads back equal', async () => {
  const { id, walks } = await openWorkbook(walkTabs([walk('old1'), walk('old2'), walk('old3')],
    [...trackRows('old1', 30).map((row) => [...row, 'stray'])]));
  const restoredWalks = [walk('007', { trimStartSec: -2 }), walk('w2'), walk('007', { source: 'duplicate' })];
  const points = [...stored('007', track(5)), ...stored('w2', track(2)), { fundgangId: 'w3', lat: 1, lng: 2, timestamp: 3 }];
  assert.deepEqual(await walks.replaceAll(restoredWalks, points), { walks: 2, points: 8 });
  assert.deepEqual(sheetsOps(), ['spreadsheets.get', 'spreadsheets.batchUpdate']);
  assert.deepEqual((await walks.readWalks()), [walk('007'), walk('w2')]);
  const tracks = await walks.readTracks(null);
  assert.deepEqual(tracks.get('007'), stored('007', track(5)));
  assert.deepEqual(tracks.get('w3'), [{ id: 'w3:000000', fundgangId: 'w3', sequence: 0, time: 3, latitude: 1, longitude: 2, accuracy: null, altitude: null }]);
  assert.equal(cells(id, TRACK_TAB).length, 9);
  assert.ok(cells(id, TRACK_TAB).every((row) => row.length <= 8), 'the stray column is cleared');

  // Refused: the tabs stay as they were.
  const before = cells(id, TRACK_TAB);
  google.faults.fail({ op: 'spreadsheets.batchUpdate' }, { error: 400 });
  await assert.rejects(walks.replaceAll([], []), /Google Sheets HTTP 400/);
  assert.deepEqual(cells(id, TRACK_TAB), before);
  await walks.replaceAll([], []);
  assert.deepEqual([cells(id, WALK_TAB), cells(id, TRACK_TAB)], [[WALK_HEADER], [TRACK_HEADER]]);
});

// The walk tabs on their own, with a request limit small enough that a few hundred points
// exceed it.
async function smallLimitTabs(tabs, limit = 64 * 1024) {
  const id = seedDataWorkbook(google, folder, tabs);
  const pacer = createPacer({ now: google.clock.now, sleep: async (ms) => google.clock.advance(ms) });
  const client = createSheetsClient({ request: session.request, base: session.bases.sheets, pacer });
  const workbookFile = createWorkbookFile({ request: session.request, driveBase: session.bases.drive, rootId: () => folder, name: 'Quarnel' });
  const opener = createWorkbookOpener({ client, workbookFile });
  await opener.open();
  google.log.clear();
  return { id, walks: createWalkTabs({ client, id: async () => id, tabs: opener.tabs, readTabs: () => opener.readTabs(id), limit }) };
}

test('a track too large for one request: new rows appended first in parts, the old deleted last; a failure between leaves both copies', async () => {
  const { id, walks } = await smallLimitTabs(walkTabs([walk('a'), walk('w')], [...trackRows('w', 40), ...trackRows('a', 3)]));
  await walks.saveWalk(walk('w'), track(400, 1));
  const batches = google.log.filter({ op: 'spreadsheets.batchUpdate' });
  assert.ok(batches.length >= 4, `${batches.length} batches`);
  for (const request of batches) assert.ok(request.bytesIn <= 64 * 1024, `${request.bytesIn} bytes`);
  assert.deepEqual(pointsOf(id, 'w'), trackRows('w', 400, 1));
  assert.deepEqual(pointsOf(id, 'a'), trackRows('a', 3));

  // The old rows' deletion fails: the points are there twice, and are read once.
  google.faults.fail((request) => request.op === 'spreadsheets.batchUpdate' && request.body.includes('deleteDimension'), { error: 400 });
  await assert.rejects(walks.saveWalk(walk('w'), track(400, 2)));
  assert.equal(pointsOf(id, 'w').length, 800);
  assert.deepEqual((await walks.readTracks(['w'])).get('w'), stored('w', track(400, 2)));
  await walks.saveWalk(walk('w'), track(300, 3));
  assert.deepEqual(pointsOf(id, 'w'), trackRows('w', 300, 3));
  assert.deepEqual(pointsOf(id, 'a'), trackRows('a', 3));
});

test('a restore too large for one request goes in value parts, new rows first', async () => {
  const { id, walks } = await smallLimitTabs(walkTabs([walk('old')], trackRows('old', 900)));
  const points = stored('w', track(1200));
  await walks.replaceAll([walk('w')], points);
  assert.ok(google.log.filter({ op: 'values.batchUpdate' }).length >= 2);
  assert.deepEqual((await walks.readTracks(null)), new Map([['w', points]]));
  assert.deepEqual(cells(id, WALK_TAB), [WALK_HEADER, walkRow(walk('w'))]);
});

test('the stand-in applies updateCells and appendCells with the rest of a batch, or none of it', async () => {
  const { id } = await openWorkbook(walkTabs([walk('a')], trackRows('a', 2)));
  const { sheetId } = google.sheets.tabs(id).find((tab) => tab.title === TRACK_TAB);
  const client = createSheetsClient({ request: session.request, base: session.bases.sheets,
    pacer: createPacer({ now: google.clock.now, sleep: async (ms) => google.clock.advance(ms) }) });
  const value = (text) => ({ userEnteredValue: { stringValue: text } });
  const good = [
    { updateCells: { start: { sheetId, rowIndex: 1, columnIndex: 0 }, rows: [{ values: [value('x'), {}] }], fields: 'userEnteredValue' } },
    { appendCells: { sheetId, rows: [{ values: [value('y'), { userEnteredValue: { numberValue: 2 } }] }], fields: 'userEnteredValue' } },
  ];
  const before = cells(id, TRACK_TAB);
  for (const bad of [
    { updateCells: { start: { sheetId, rowIndex: 5000, columnIndex: 0 }, rows: [{ values: [{}] }], fields: 'note' } },
    { appendCells: { sheetId, rows: [{ values: [{ userEnteredValue: { formulaValue: '=1' } }] }], fields: 'userEnteredValue' } },
    { deleteDimension: { range: { sheetId, dimension: 'ROWS', startIndex: 0, endIndex: 5000 } } },
  ]) {
    await assert.rejects(client.batchUpdate(id, [...good, bad]), /requests\[2\]/);
    assert.deepEqual(cells(id, TRACK_TAB), before, Object.keys(bad)[0]);
  }
  await client.batchUpdate(id, good);
  assert.deepEqual(cells(id, TRACK_TAB), [before[0], ['x', '', ...before[1].slice(2)], before[2], ['y', 2]]);
  await client.batchUpdate(id, [{ updateCells: { range: { sheetId, startRowIndex: 2, endRowIndex: 4, startColumnIndex: 0, endColumnIndex: 8 },
    rows: [{ values: [value('z')] }], fields: 'userEnteredValue' } }]);
  assert.deepEqual(cells(id, TRACK_TAB), [before[0], ['x', '', ...before[1].slice(2)], ['z']]);
});

test('a track save sends a small part of what a clear-and-rewrite of the track tab sends (200 Walks × 200 points)', async () => {
  // bench/walk-tabs.mjs measures 200 Walks × 2,000 points; the bytes grow alike on both sides.
  const id = google.seed.spreadsheet({ parent: folder, tabs: [...DATA_TABS.map((title) => ({ title, rows: [['id']] })), { title: 'Meta', rows: SEEDED_META },
    { title: WALK_TAB, rows: [[...WALK_HEADER], walkRow(walk('walk-100'))], columnCount: 14 }, { title: TRACK_TAB, rows: [[...TRACK_HEADER]], columnCount: 8 }] });
  for (let index = 0; index < 200; index += 1) google.seed.cells(id, TRACK_TAB, trackRows(`walk-${index}`, 200), { row: 1 + index * 200 });
  const { walks } = standInWorkbook(google, session);
  google.log.clear();
  await walks.saveWalk(walk('walk-100'), track(200, 1));
  const ours = google.log.counts({ api: 'sheets' });
  assert.deepEqual(pointsOf(id, 'walk-100'), trackRows('walk-100', 200, 1));

  const client = createSheetsClient({ request: session.request, base: session.bases.sheets,
    pacer: createPacer({ now: google.clock.now, sleep: async (ms) => google.clock.advance(ms) }) });
  google.log.clear();
  await clearAndRewriteTrack(client, id, 'walk-100', track(200, 2));
  const naive = google.log.counts({ api: 'sheets' });
  assert.deepEqual(pointsOf(id, 'walk-100'), trackRows('walk-100', 200, 2));
  assert.ok(ours.bytesIn < 0.05 * naive.bytesIn, `${ours.bytesIn} bytes sent against ${naive.bytesIn}`);
});
