// The data workbook against the Google stand-in: opening a new and an existing workbook with its
// schema stops, the snapshot and the settings split, the record queue, replacing, bootstrapping
// and restoring whole (never through an empty tab, in parts below 2 MB), and the requests each costs.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { DATA_TABS, REQUEST_LIMIT } from '../../www/js/sheets/index.js';
import { DEFAULT_CATEGORIES } from '../../www/js/records/index.js';
import { connectSecondDevice } from '../fakes/second-device.mjs';
import { SEEDED_META, seedDataWorkbook, standInWorkbook, useStandInDrive, visibleCells } from '../support/drive-session-env.mjs';

let google;
let session;
let folder;
const freshDrive = useStandInDrive((drive) => ({ google, session, folder } = drive));

function workbookOn(options = {}) {
  const events = [];
  const workbook = standInWorkbook(google, session, { ...options, dispatch: (name, detail) => events.push([name, detail]) });
  return { workbook, events };
}

const FULL_TABS = Object.fromEntries([...DATA_TABS.map((title) => [title, [['id']]]), ['Meta', SEEDED_META]]);
const seedWorkbook = (tabs = {}) => seedDataWorkbook(google, folder, tabs);
const cells = (id, tab) => visibleCells(google, id, tab);
const writes = (match = {}) => google.log.counts({ api: 'sheets', kind: 'write', ...match }).total;

test('a new workbook is created once, its first tab renamed, every tab given its header and Meta its rows', async () => {
  const { workbook, events } = workbookOn();
  const [first, second] = await Promise.all([workbook.info(), workbook.info()]);
  assert.equal(first, second);
  assert.equal(first.created, true);
  assert.deepEqual(events.map(([name]) => name), ['quarnel:sheets-first-initializing', 'quarnel:sheets-first-ready']);
  assert.deepEqual(events[1][1], { id: first.id });
  assert.deepEqual(google.sheets.tabs(first.id).map((tab) => tab.title), [...DATA_TABS, 'Meta']);
  for (const tab of DATA_TABS) assert.deepEqual(cells(first.id, tab), [['id']], tab);
  assert.deepEqual(cells(first.id, 'Meta').slice(0, 3), [['key', 'value'], ['schemaVersion', 2], ['storage', 'google-sheets']]);
  assert.equal(google.log.counts({ op: 'files.create' }).total, 1);

  // Opened again by a new page life: found, nothing written.
  google.log.clear();
  const again = workbookOn();
  const info = await again.workbook.info();
  assert.equal(info.id, first.id);
  assert.equal(info.created, false);
  assert.deepEqual(again.events, [['quarnel:sheets-existing', { id: first.id }]]);
  assert.equal(writes(), 0);
  assert.equal(google.log.counts({ api: 'drive', kind: 'write' }).total, 0);
});

test('an existing workbook: missing tabs and an empty A1 are completed; an unknown schema is never written', async () => {
  const cases = [
    { name: 'missing tab and empty header', tabs: { Paechter: [] }, drop: 'Fundstellen', written: true },
    { name: 'no schema version', tabs: { Meta: [['key', 'value']] }, written: true },
    { name: 'schema 1', tabs: { Meta: [['key', 'value'], ['schemaVersion', 1]] },
      error: 'Google-Sheets-Schema in Meta ist unbekannt. Sicherheitsabbruch statt Überschreiben.' },
    { name: 'a foreign A1', tabs: { Muenzen: [['Name', 'Preis']] },
      error: 'Google-Sheets-Schema in Muenzen ist unbekannt. Sicherheitsabbruch statt Überschreiben.' },
  ];
  for (const entry of cases) {
    await freshDrive();
    const tabs = { ...FULL_TABS, ...entry.tabs };
    if (entry.drop) delete tabs[entry.drop];
    const id = google.seed.spreadsheet({ parent: folder, tabs: Object.entries(tabs).map(([title, rows]) => ({ title, rows })) });
    const before = Object.fromEntries(Object.keys(tabs).map((tab) => [tab, cells(id, tab)]));
    google.log.clear();
    const { workbook } = workbookOn();
    if (entry.error) {
      await assert.rejects(workbook.info(), { message: entry.error }, entry.name);
      assert.equal(writes({ op: ['values.update', 'values.batchUpdate', 'values.append', 'values.batchClear'] }), 0, entry.name);
      for (const [tab, rows] of Object.entries(before)) assert.deepEqual(cells(id, tab), rows, `${entry.name}: ${tab}`);
      continue;
    }
    await workbook.info();
    for (const tab of DATA_TABS) assert.deepEqual(cells(id, tab)[0]?.[0], 'id', `${entry.name}: ${tab}`);
    assert.deepEqual(cells(id, 'Meta')[1], ['schemaVersion', 2], entry.name);
    assert.deepEqual(cells(id, 'Muenzen'), [['id']], entry.name);
  }
});

test('two workbooks named Quarnel in the folder stop every operation', async () => {
  seedWorkbook();
  seedWorkbook();
  const { workbook } = workbookOn();
  const stop = { message: 'Mehrere Google-Sheets-Dateien namens Quarnel im Quarnel-Ordner gefunden.' };
  await assert.rejects(workbook.readSnapshot(), stop);
  await assert.rejects(workbook.queueSave('funds', { id: 'f1' }), stop);
  await assert.rejects(workbook.bootstrap(), stop);
  assert.equal(writes(), 0);
});

test('without a connection nothing is sent, and a record write says the change is not kept', async () => {
  const { workbook } = workbookOn({ connected: () => false });
  assert.throws(() => workbook.queueSave('funds', { id: 'f1' }), { message: 'Google Drive ist nicht verbunden. Änderung wurde nicht dauerhaft gespeichert.' });
  assert.throws(() => workbook.queueDelete('funds', 'f1'), { message: 'Google Drive ist nicht verbunden. Änderung wurde nicht dauerhaft gespeichert.' });
  for (const call of [() => workbook.readSnapshot(), () => workbook.restore({}), () => workbook.readFundImages(), () => workbook.saveCoinImage({})]) {
    await assert.rejects(Promise.resolve().then(call), { message: 'Google Drive ist nicht verbunden.' });
  }
  assert.equal(google.log.counts().total, 0);
});

test('the snapshot merges sites and reports into the settings; settings kept whole by an older version are split once', async () => {
  const id = seedWorkbook({
    Funde: [['id', 'title', 'coinData', 'coinData.weight', 'coinData.tags', 'coinData.tags.0'], ['f1', 'Denar', '#TL:object', 3.2, '#TL:array', 'a']],
    Einstellungen: [['id', 'mapLayer', 'siteCatalog', 'siteCatalog.sites', 'siteCatalog.sites.0', 'siteCatalog.sites.0.id', 'findReports',
      'findReports.reports', 'findReports.reports.0', 'findReports.reports.0.id', 'findReports.reports.0.fundIds', 'findReports.reports.0.fundIds.0'],
    ['app', 'osm', '#TL:object', '#TL:array', '#TL:object', 's1', '#TL:object', '#TL:array', '#TL:object', 'r1', '#TL:array', 'f1']],
  });
  const { workbook } = workbookOn();
  const snapshot = await workbook.readSnapshot();
  assert.deepEqual(snapshot.funds, [{ id: 'f1', title: 'Denar', coinData: { weight: 3.2, tags: ['a'] } }]);
  const expected = { mapLayer: 'osm', siteCatalog: { sites: [{ id: 's1' }] }, findReports: { reports: [{ id: 'r1', fundIds: ['f1'] }] } };
  assert.deepEqual(snapshot.settings, expected);
  assert.deepEqual(cells(id, 'Fundstellen'), [['id'], ['s1']]);
  assert.deepEqual(cells(id, 'Fundmeldung_Funde'), [['id', 'reportId', 'fundId', 'order'], ['r1::f1', 'r1', 'f1', 0]]);
  assert.deepEqual(cells(id, 'Einstellungen')[0].slice(0, 2), ['id', 'mapLayer']);
  assert.ok(cells(id, 'Einstellungen')[0].includes('__structuredFindReports'));

  google.log.clear();
  assert.deepEqual((await workbookOn().workbook.readSnapshot()).settings, expected);
  assert.equal(writes(), 0, 'split settings are read as they are');
});

test('saves and deletes run in call order; an unchanged record costs its key check and its write', async () => {
  const id = seedWorkbook();
  const { workbook } = workbookOn();
  await workbook.info();
  const order = [];
  const queued = [
    workbook.queueSave('funds', { id: 'f1', title: 'Denar' }).then(() => order.push('save f1')),
    workbook.queueSave('funds', { id: 'f2', title: 'Fibel' }).then(() => order.push('save f2')),
    workbook.queueDelete('funds', 'f1').then(() => order.push('delete f1')),
    workbook.queueSave('funds', { id: 'f3', title: 'Knopf' }).then(() => order.push('save f3')),
    workbook.queueSave('owners', { id: 'o1', name: 'Hof Weber' }).then(() => order.push('save o1')),
  ];
  await workbook.flush();
  await Promise.all(queued);
  assert.deepEqual(order, ['save f1', 'save f2', 'delete f1', 'save f3', 'save o1']);
  assert.deepEqual(cells(id, 'Funde'), [['id', 'title'], ['f2', 'Fibel'], ['f3', 'Knopf']]);

  google.log.clear();
  await workbook.queueSave('funds', { id: 'f3', title: 'Knopf, Messing' });
  assert.deepEqual(google.log.filter({ api: 'sheets' }).map((entry) => entry.op), ['values.get', 'values.update']);
  assert.deepEqual(cells(id, 'Funde')[2], ['f3', 'Knopf, Messing']);
});

test('a settings save writes the four tabs new rows first and trims after: a failed write leaves the old settings', async () => {
  const id = seedWorkbook();
  const { workbook } = workbookOn();
  const settings = (sites) => ({ mapLayer: 'osm', siteCatalog: { sites: sites.map((site) => ({ id: site })) } });
  await workbook.queueSave('settings', settings(['s1', 's2', 's3']));
  assert.deepEqual(cells(id, 'Fundstellen'), [['id'], ['s1'], ['s2'], ['s3']]);

  google.faults.fail({ op: 'values.batchUpdate' }, { error: 400 });
  await assert.rejects(workbook.queueSave('settings', settings(['s9'])), /Google Sheets HTTP 400/);
  assert.deepEqual(cells(id, 'Fundstellen'), [['id'], ['s1'], ['s2'], ['s3']], 'a failed write leaves what was there');

  await workbook.queueSave('settings', settings(['s9']));
  assert.deepEqual(cells(id, 'Fundstellen'), [['id'], ['s9']], 'rows beyond the new ones are cleared');
});

test('replace all: new rows first, only then the rest cleared; other Meta rows stay; grids grow past 26 columns and 1,000 rows', async () => {
  const id = seedWorkbook({
    Funde: [['id', 'title'], ...Array.from({ length: 5 }, (_, index) => [`old${index}`, 'alt'])],
    Meta: [...SEEDED_META, ['state.generation', 4]],
  });
  const { workbook } = workbookOn();
  await workbook.info();
  const wide = Object.fromEntries(Array.from({ length: 27 }, (_, index) => [`field${index}`, index]));
  const funds = Array.from({ length: 1001 }, (_, index) => ({ id: `f${index}`, ...(index === 0 ? wide : { title: 'neu' }) }));

  google.faults.fail({ op: 'values.batchUpdate' }, { error: 400 });
  await assert.rejects(workbook.replaceAll({ funds, settings: {} }));
  assert.equal(cells(id, 'Funde').length, 6, 'the old rows are still there, none cleared');

  await workbook.replaceAll({ funds, categories: [{ id: 'c1', name: 'Münzen' }], settings: { mapLayer: 'osm' } });
  const snapshot = await workbook.readSnapshot();
  assert.equal(snapshot.funds.length, 1001);
  assert.deepEqual(snapshot.funds[0], { id: 'f0', ...wide });
  assert.deepEqual(snapshot.categories, [{ id: 'c1', name: 'Münzen' }]);
  assert.equal(snapshot.settings.mapLayer, 'osm');
  assert.ok(!cells(id, 'Funde').some((row) => String(row[0]).startsWith('old')));
  const funde = google.sheets.tabs(id).find((tab) => tab.title === 'Funde');
  assert.ok(funde.rowCount >= 1002 && funde.columnCount >= 28);
  assert.deepEqual(cells(id, 'Meta').at(-1), ['state.generation', 4]);
});

test('bootstrap writes the defaults only into an empty workbook that was never committed', async () => {
  const cases = [
    { name: 'empty', tabs: {}, initialized: true },
    { name: 'committed once, emptied since', tabs: { Meta: [...SEEDED_META, ['state.generation', 3]] }, initialized: false },
    { name: 'holds an owner', tabs: { Paechter: [['id', 'name'], ['o1', 'Weber']] }, initialized: false },
  ];
  for (const entry of cases) {
    await freshDrive();
    const id = seedWorkbook(entry.tabs);
    const { workbook } = workbookOn();
    const result = await workbook.bootstrap();
    assert.equal(result.initialized, entry.initialized, entry.name);
    const categories = cells(id, 'Kategorien').length - 1;
    assert.equal(categories, entry.initialized ? DEFAULT_CATEGORIES.length : 0, entry.name);
    if (entry.initialized) assert.equal(result.snapshot.settings.storageMode, 'drive');
  }
  // Not the data store: nothing is opened, created or written.
  await freshDrive();
  const local = workbookOn({ driveMaster: () => false }).workbook;
  assert.deepEqual(await local.bootstrap(), { initialized: false, snapshot: null });
  for (const call of [() => local.info(), () => local.readSnapshot(), () => local.queueSave('funds', { id: 'f1' }), () => local.readFundImages()]) {
    await assert.rejects(call(), { message: 'Google Drive ist nicht der aktive Speicher.' });
  }
  assert.equal(google.log.counts().total, 0);
});

test('a restore above 2 MB goes in parts below 2 MB with at most three further writes, and resets Meta', async () => {
  const id = seedWorkbook({ Meta: [...SEEDED_META, ['state.generation', 7]], Bilder: [['id', 'fundId']] });
  const { workbook } = workbookOn();
  await workbook.info();
  const notes = 'Fundnotiz '.repeat(80);
  const funds = Array.from({ length: 3000 }, (_, index) => ({ id: `f${index}`, title: `Fund ${index}`, notes, coinTypeId: index < 2 ? 'm1' : undefined }));
  const fundImages = Array.from({ length: 4000 }, (_, index) => ({ id: `i${index}`, fundId: `f${index % 3000}`, driveFile: `fund-images/i${index}.jpg`, size: 1000 + index }));
  const coinImages = [
    { id: 'x', fundId: 'f0', file: 'coin-images/m1_rueck.jpg' },
    { id: 'y', coinTypeId: 'm1', order: 0, file: 'coin-images/m1-a.jpg' },
    { id: 'z', coinTypeId: 'unbekannt', file: 'coin-images/z.jpg' },
  ];
  google.log.clear();
  const counts = await workbook.restore({ funds, coinTypes: [{ id: 'm1', name: 'Denar' }], categories: [], owners: [], settings: {}, fundImages, coinImages });
  assert.deepEqual(counts, { funds: 3000, coinTypes: 1, categories: 0, owners: 0, fundImages: 4000, coinImages: 2 });

  const valueWrites = google.log.filter({ api: 'sheets', op: 'values.batchUpdate' });
  const payload = valueWrites.reduce((sum, entry) => sum + entry.bytesIn, 0);
  assert.ok(valueWrites.length >= 2, 'written in parts');
  for (const entry of valueWrites) assert.ok(entry.bytesIn <= REQUEST_LIMIT, `${entry.bytesIn} bytes in one request`);
  assert.ok(writes() <= Math.ceil(payload / REQUEST_LIMIT) + 3, `${writes()} writes for ${payload} bytes`);

  const snapshot = await workbook.readSnapshot();
  assert.equal(snapshot.funds.length, 3000);
  assert.equal(snapshot.settings.storageMode, 'drive');
  assert.equal(snapshot.generation, 0, 'the Drive state is reset');
  assert.equal((await workbook.readFundImages()).length, 4000);
  const coin = await workbook.readCoinImages();
  assert.deepEqual(coin.map((image) => [image.role, image.file]), [['obverse', 'coin-images/m1-a.jpg'], ['reverse', 'coin-images/m1_rueck.jpg']]);
  assert.deepEqual(cells(id, 'Bilder')[0], ['id', 'fundId', 'order', 'file', 'size', 'mimeType', 'filename', 'width', 'height',
    'originalSize', 'storedSize', 'sourceImage', 'createdAt', 'updatedAt']);
});

test('a restore with an incomplete picture entry writes nothing', async () => {
  const id = seedWorkbook({ Funde: [['id', 'title'], ['f1', 'alt']] });
  const { workbook } = workbookOn();
  await workbook.info();
  google.log.clear();
  await assert.rejects(workbook.restore({ funds: [], fundImages: [{ id: 'i1', fundId: 'f1' }] }), { message: 'Fundbild-Metadaten unvollständig: i1' });
  assert.deepEqual(cells(id, 'Funde'), [['id', 'title'], ['f1', 'alt']]);
  assert.equal(writes({ op: ['values.batchUpdate', 'values.batchClear', 'values.update'] }), 0);
});

test('rows another device deleted or a column it added: the queue still writes the right row and keeps the column', async () => {
  const id = seedWorkbook({ Funde: [['id', 'title'], ['a', 'A'], ['b', 'B'], ['c', 'C']] });
  const { workbook } = workbookOn();
  await workbook.readSnapshot();
  const phone = await connectSecondDevice(google);
  await phone.deleteRecord('Funde', 'a');
  await phone.saveRecord('Funde', { id: 'p1', title: 'Handy', depth: 7 });
  await workbook.queueSave('funds', { id: 'c', title: 'C neu', material: 'Silber' });
  await workbook.queueDelete('funds', 'b');
  assert.deepEqual(cells(id, 'Funde'), [['id', 'title', 'depth', 'material'], ['c', 'C neu', '', 'Silber'], ['p1', 'Handy', 7]]);
});

test('a workbook create whose answer was lost is looked for before it is sent again: one workbook', async () => {
  for (const fault of [(match) => google.faults.dropAfterApply(match), (match) => google.faults.fail(match, { error: 503 })]) {
    await freshDrive();
    fault({ op: 'files.create' });
    const { workbook } = workbookOn();
    const info = await workbook.info();
    const quarnel = google.drive.tree().children.find((file) => file.name === 'Quarnel' && file.mimeType.endsWith('folder'));
    assert.deepEqual(quarnel.children.filter((file) => file.mimeType.endsWith('spreadsheet')).map((file) => file.id), [info.id]);
    assert.deepEqual(cells(info.id, 'Funde'), [['id']]);
  }
});
