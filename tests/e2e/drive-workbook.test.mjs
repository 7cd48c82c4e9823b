// The data workbook and picture files in Google Drive, used by the real executable's page modules
// against the Google stand-in: connect, make Google Drive the data store (whose start prepares a
// new workbook), save and read records, and store a real JPEG the engine made with its index
// entry. Afterwards the stand-in's workbook holds each id and each header name once.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startGoogleStandIn } from '../fakes/google-stand-in.mjs';
import { launchWithDriveMaster } from '../support/drive-steps.mjs';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';

let google;
let home;
let host;

before(async () => {
  google = await startGoogleStandIn();
  google.reset();
  home = makeHome();
  host = await launchWithDriveMaster(google, home, launchHost);
  await host.page.waitForFunction(async () => (await import('/js/drive/index.js')).getConnection().connected, { timeout: 30_000 });
});
after(async () => {
  await host?.stop();
  if (home) removeHome(home);
  await google?.close();
});

const duplicates = (values) => values.filter((value, index) => values.indexOf(value) !== index);

test('the start prepares a new workbook; records and a picture are saved and read back through the page', async () => {
  const prepared = google.drive.find('Quarnel/Quarnel');
  assert.ok(prepared, 'made by the start');
  assert.deepEqual(google.sheets.cells(prepared.id, 'Funde')[0], ['id']);
  const result = await host.page.evaluate(async () => {
    const drive = await import('/js/drive/index.js');
    const events = [];
    for (const name of ['quarnel:sheets-first-initializing', 'quarnel:sheets-first-ready', 'quarnel:sheets-existing']) {
      window.addEventListener(name, () => events.push(name));
    }
    const workbook = drive.dataWorkbook();
    const info = await workbook.info();

    const finds = [
      { id: 'f1', title: 'Denar', coinData: { weight: 3.2, tags: ['Silber', 'Rom'] }, note: '=SUMME(A1:A9)' },
      { id: 'f2', title: '#TL:null', depth: 12 },
    ];
    await Promise.all([...finds.map((find) => workbook.queueSave('funds', find)), workbook.queueSave('owners', { id: 'o1', name: 'Hof Weber' })]);
    await workbook.queueSave('funds', { ...finds[0], title: 'Denar des Trajan' });
    await workbook.queueSave('settings', { mapLayer: 'osm', siteCatalog: { sites: [{ id: 's1', name: 'Acker' }] } });

    // A real JPEG, as the editor would store it.
    const canvas = document.createElement('canvas');
    canvas.width = 64;
    canvas.height = 48;
    const context = canvas.getContext('2d');
    context.fillStyle = '#b8860b';
    context.fillRect(0, 0, 64, 48);
    const jpeg = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.9));
    const written = await drive.driveFiles().writeBlob('fund-images/f1-1.jpg', jpeg);
    await workbook.saveFundImage({ id: 'p1', fundId: 'f1', driveFile: 'fund-images/f1-1.jpg', driveSize: jpeg.size, mimeType: 'image/jpeg', width: 64, height: 48 });

    // Read back by a fresh page life's workbook: nothing remembered.
    workbook.clearCache();
    const snapshot = await workbook.readSnapshot();
    const images = await workbook.readFundImages({ refresh: true });
    const blob = await drive.driveFiles().readImage(images[0].file, images[0].size);
    const bitmap = await createImageBitmap(blob);
    const same = new Uint8Array(await blob.arrayBuffer()).join() === new Uint8Array(await jpeg.arrayBuffer()).join();
    return { info, events, created: written.created, snapshot, images, picture: { width: bitmap.width, height: bitmap.height, same } };
  });

  // The start with Google Drive as the data store prepared the workbook; the page found it again
  // after its cache was cleared (the start's look at the older layout may open it once more).
  assert.equal(result.info.created, true, 'made in this page life');
  assert.deepEqual(new Set(result.events), new Set(['quarnel:sheets-existing']));
  assert.equal(result.created, true);
  assert.deepEqual(result.snapshot.funds, [
    { id: 'f1', title: 'Denar des Trajan', coinData: { weight: 3.2, tags: ['Silber', 'Rom'] }, note: '=SUMME(A1:A9)' },
    { id: 'f2', title: '#TL:null', depth: 12 },
  ]);
  assert.deepEqual(result.snapshot.owners, [{ id: 'o1', name: 'Hof Weber' }]);
  assert.equal(result.snapshot.settings.mapLayer, 'osm');
  assert.deepEqual(result.snapshot.settings.siteCatalog.sites, [{ id: 's1', name: 'Acker' }]);
  assert.deepEqual(result.images.map((image) => [image.id, image.fundId, image.file, image.width]), [['p1', 'f1', 'fund-images/f1-1.jpg', 64]]);
  assert.deepEqual(result.picture, { width: 64, height: 48, same: true });

  // The stand-in's workbook: each id and each header name once; the formula-like text stayed text.
  const id = result.info.id;
  for (const tab of ['Funde', 'Paechter', 'Bilder', 'Fundstellen', 'Einstellungen']) {
    const rows = google.sheets.cells(id, tab).filter((row) => row?.[0] !== undefined && row?.[0] !== '');
    assert.deepEqual(duplicates(rows[0]), [], `${tab}: header`);
    assert.deepEqual(duplicates(rows.slice(1).map((row) => row[0])), [], `${tab}: ids`);
  }
  const funde = google.sheets.cells(id, 'Funde');
  assert.equal(funde[1][funde[0].indexOf('note')], '=SUMME(A1:A9)');
  assert.equal(google.drive.find('Quarnel/fund-images/f1-1.jpg').size, String(result.images[0].size));
  assert.deepEqual(google.log.filter({ api: 'sheets' }).filter((entry) => entry.status >= 400).map((entry) => entry.url), []);
});
