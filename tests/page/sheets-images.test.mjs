// The picture index of the data workbook against the Google stand-in ("Bilder" and the coin-image
// columns of a coin type), and the removal of the older JSON layout once the workbook holds data.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { IMAGE_INDEX_HEADER } from '../../www/js/sheets/index.js';
import { createDriveFiles, removeOlderLayout } from '../../www/js/drive/index.js';
import { connectSecondDevice } from '../fakes/second-device.mjs';
import { SEEDED_META, seedDataWorkbook, standInWorkbook, useStandInDrive, visibleCells } from '../support/drive-session-env.mjs';

let google;
let session;
let folder;
const freshDrive = useStandInDrive((drive) => ({ google, session, folder } = drive));

const workbookOn = () => standInWorkbook(google, session, { now: () => new Date('2026-12-16T10:00:00Z') });
const META = SEEDED_META;
const seedWorkbook = (tabs = {}) => seedDataWorkbook(google, folder, tabs);
const cells = (id, tab) => visibleCells(google, id, tab);
const writes = () => google.log.counts({ api: 'sheets', kind: 'write' }).total;

test('"Bilder": added with its header when missing, a beginning of the header completed, any other header never written', async () => {
  const cases = [
    { name: 'missing', tabs: {} },
    { name: 'empty', tabs: { Bilder: [] } },
    { name: 'a beginning', tabs: { Bilder: [['id', 'fundId', 'order'], ['i1', 'f1', 2]] }, entries: [{ id: 'i1', fundId: 'f1', order: 2 }] },
    { name: 'foreign', tabs: { Bilder: [['id', 'fund', 'order']] }, error: 'Google-Sheets-Schema in Bilder ist unbekannt.' },
    { name: 'longer', tabs: { Bilder: [[...IMAGE_INDEX_HEADER, 'extra']] }, error: 'Google-Sheets-Schema in Bilder ist unbekannt.' },
  ];
  for (const entry of cases) {
    await freshDrive();
    const id = seedWorkbook(entry.tabs);
    const workbook = workbookOn();
    await workbook.info();
    google.log.clear();
    if (entry.error) {
      await assert.rejects(workbook.readFundImages(), { message: entry.error }, entry.name);
      assert.equal(writes(), 0, entry.name);
      continue;
    }
    assert.deepEqual(await workbook.readFundImages(), entry.entries ?? [], entry.name);
    assert.deepEqual(cells(id, 'Bilder')[0], [...IMAGE_INDEX_HEADER], entry.name);
  }
});

test('find pictures: appended, merged into their row, reordered in one request, deleted with the rows below moving up', async () => {
  const id = seedWorkbook();
  const workbook = workbookOn();
  await workbook.saveFundImage({ id: 'i1', fundId: 'f1', driveFile: 'fund-images/i1.jpg', driveSize: 2048, size: 99, mimeType: 'image/jpeg', order: 0 });
  await workbook.saveFundImage({ id: 'i2', fundId: 'f1', folderFile: 'fund-images/i2.jpg', storedSize: 512, order: 1 });
  await workbook.saveFundImage({ id: 'i3', fundId: 'f2', fileName: 'i3.jpg', order: 0 });
  await workbook.saveFundImage({ id: 'i1', fundId: 'f1', file: 'fund-images/i1.jpg', width: 800, height: 600 });
  assert.deepEqual((await workbook.readFundImages({ refresh: true })).find((entry) => entry.id === 'i1'),
    { id: 'i1', fundId: 'f1', order: 0, file: 'fund-images/i1.jpg', size: 0, mimeType: 'image/jpeg', width: 800, height: 600 });

  google.log.clear();
  assert.equal(await workbook.setFundImageOrders([{ id: 'i2', order: 0 }, { id: 'i1', order: 1 }, { id: 'unbekannt', order: 5 }]), 2);
  assert.equal(google.log.counts({ api: 'sheets', op: 'values.batchUpdate' }).total, 1);

  // Another device deletes a row above: the delete still reaches i3, and i2 keeps its row.
  const phone = await connectSecondDevice(google);
  await phone.deleteRecord('Bilder', 'i1');
  assert.equal(await workbook.deleteFundImage('i3'), true);
  assert.deepEqual(cells(id, 'Bilder').slice(1).map((row) => row.slice(0, 5)), [['i2', 'f1', 0, 'fund-images/i2.jpg', 512]]);
  assert.equal(await workbook.deleteFundImage('i3'), false);
});

test('incomplete picture entries are refused before anything is written', async () => {
  seedWorkbook({ Bilder: [[...IMAGE_INDEX_HEADER], ['i1', 'f1', 0, 'fund-images/i1.jpg', 10]] });
  const workbook = workbookOn();
  await workbook.readFundImages();
  google.log.clear();
  await assert.rejects(workbook.saveFundImage({ id: 'i2', fundId: 'f1' }), { message: 'Fundbild-Metadaten unvollständig.' });
  await assert.rejects(workbook.replaceFundImages([{ id: 'i2', fundId: 'f1', file: 'a.jpg' }, { id: 'i3', file: 'b.jpg' }]),
    { message: 'Fundbild-Metadaten unvollständig: i3' });
  assert.equal(writes(), 0);
  assert.equal(await workbook.replaceFundImages([{ id: 'i2', fundId: 'f1', file: 'a.jpg' }]), 1);
  assert.deepEqual((await workbook.readFundImages({ refresh: true })).map((entry) => entry.id), ['i2']);
});

test('coin pictures live in their coin type\'s columns: the side by role word or order, emptied again by id', async () => {
  const id = seedWorkbook({ Muenzen: [['id', 'name'], ['m1', 'Denar']] });
  const workbook = workbookOn();
  await assert.rejects(workbook.saveCoinImage({ file: 'a.jpg' }), { message: 'Münzbild hat keine coinTypeId.' });
  await assert.rejects(workbook.saveCoinImage({ coinTypeId: 'm9', file: 'a.jpg' }), { message: 'Münztyp m9 wurde nicht gefunden.' });
  const sides = [[{ role: 'back' }, 'reverse'], [{ role: 'avers' }, 'obverse'], [{ order: 1 }, 'reverse'], [{}, 'obverse']];
  for (const [fields, side] of sides) {
    const saved = await workbook.saveCoinImage({ coinTypeId: 'm1', driveFile: `coin-images/${side}.jpg`, driveSize: 300, mimeType: 'image/jpeg',
      shareContentVersion: 'v2', ...fields });
    assert.equal(saved.role, side, JSON.stringify(fields));
  }
  const images = await workbook.readCoinImages();
  assert.deepEqual(images.map((image) => [image.id, image.role, image.file, image.size, image.shareContentVersion]), [
    ['coin:m1:obverse', 'obverse', 'coin-images/obverse.jpg', 300, 'v2'],
    ['coin:m1:reverse', 'reverse', 'coin-images/reverse.jpg', 300, 'v2'],
  ]);
  assert.equal(await workbook.deleteCoinImage('coin:m1:reverse'), true);
  assert.equal(await workbook.deleteCoinImage('coin:m1:reverse'), false);
  assert.deepEqual((await workbook.readCoinImages()).map((image) => image.role), ['obverse']);
  const row = (await workbook.readSnapshot()).coinTypes[0];
  assert.equal(row.updatedAt, '2026-12-16T10:00:00.000Z');
  assert.equal(row.reverseImageSize, 0);
  assert.equal(row.reverseImageOrder, 1);
  assert.equal(cells(id, 'Muenzen').length, 2);
});

test('the older JSON layout goes only once the workbook holds data; drive-state.json and foreign files stay', async () => {
  const older = ['drive-master.json', 'data-manifest.json', 'images-manifest.json', 'drive-state.json', 'data/categories.json',
    'data/owners.json', 'data/coin-types.json', 'data/settings.json', 'data/funds.json', 'data/revision.json', 'data/funds/b1.json',
    'data/funds/b2.json'];
  const manifest = JSON.stringify({ version: 1, batches: [{ file: 'funds/b1.json', count: 1 }] });
  const cases = [
    { name: 'workbook without data', tabs: {}, removed: 0 },
    { name: 'a committed state', tabs: { Meta: [...META, ['state.generation', 2]] }, removed: 14 },
    { name: 'a find', tabs: { Funde: [['id'], ['f1']] }, removed: 14 },
    { name: 'a foreign file in data', tabs: { Funde: [['id'], ['f1']] }, extra: 'data/notizen.txt', removed: 13 },
  ];
  for (const entry of cases) {
    await freshDrive();
    for (const path of older) google.seed.path(`Quarnel/${path}`, '{}');
    google.seed.path('Quarnel/data/funds-manifest.json', manifest);
    if (entry.extra) google.seed.path(`Quarnel/${entry.extra}`, 'meins');
    seedWorkbook(entry.tabs);
    const files = createDriveFiles({ request: session.request, driveBase: session.bases.drive, connection: () => session.connection() });
    const workbook = workbookOn();
    await workbook.info();
    google.log.clear();
    const removed = await removeOlderLayout({ files, holdsData: () => workbook.holdsData(), log: { warn: () => {} } });
    assert.equal(removed, entry.removed, entry.name);
    assert.ok(google.drive.find('Quarnel/drive-state.json'), `${entry.name}: drive-state.json stays`);
    if (entry.removed) {
      assert.equal(google.drive.find('Quarnel/data/funds/b1.json'), null, entry.name);
      const rootListings = google.log.filter({ op: 'files.list' })
        .filter((call) => new URL(call.url, 'http://stand-in').searchParams.get('q')?.includes(`'${folder}' in parents`));
      assert.equal(rootListings.length, 1, `${entry.name}: one listing of the folder`);
    } else {
      assert.ok(google.drive.find('Quarnel/data/funds-manifest.json'), entry.name);
    }
    if (entry.extra) assert.ok(google.drive.find(`Quarnel/${entry.extra}`), `${entry.name}: kept`);
  }
});
