// Google Drive as the data store in the real executable against the Google stand-in and a second
// device: saves reach the workbook and commit the Drive state, the start tells what it is loading,
// and "Google-Drive-Daten neu laden" brings in what the other device wrote.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startGoogleStandIn } from '../fakes/google-stand-in.mjs';
import { connectSecondDevice } from '../fakes/second-device.mjs';
import { googleEnvironment, launchWithDriveMaster, openSettings, waitForText } from '../support/drive-steps.mjs';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import { pictureFile, press } from '../support/page-actions.mjs';

let google;
let home;
let host;

before(async () => {
  google = await startGoogleStandIn();
  google.reset();
  home = makeHome();
  host = await launchWithDriveMaster(google, home, launchHost);
});
after(async () => {
  await host?.stop();
  if (home) removeHome(home);
  await google?.close();
});

const workbookId = () => google.drive.find('Quarnel/Quarnel').id;
const metaValue = (key) => google.sheets.cells(workbookId(), 'Meta').find((row) => row?.[0] === key)?.[1];
const findIds = (page) => page.evaluate(async () => (await (await import('/js/store/index.js')).getFunds()).map((find) => find.id).sort());

test('a saved find is in the workbook when its save returns, and its commit moves the generation on', async () => {
  const { page } = host;
  const before = Number(metaValue('state.generation'));
  await page.evaluate(async () => {
    const store = await import('/js/store/index.js');
    await store.saveFund({ id: 'desk-1', title: 'Denar', categoryId: 'coins' });
  });
  assert.ok(google.sheets.cells(workbookId(), 'Funde').some((row) => row?.[0] === 'desk-1'), 'in the workbook on return');
  await page.waitForFunction(() => localStorage.getItem('quarnel.driveCacheToken'), { timeout: 20_000 });
  assert.equal(Number(metaValue('state.generation')), before + 1);
  assert.equal(Number(metaValue('state.count.funds')), 1);
  assert.equal(await page.evaluate(() => localStorage.getItem('quarnel.driveCacheToken').split(':')[1]), String(before + 1));
});

test('a start says that it checks the Google data state, and the manual reload brings in the other device\'s find', async () => {
  const phone = await connectSecondDevice(google);
  await phone.saveRecord('Funde', { id: 'phone-1', title: 'Fibel' });
  await phone.commit({ kind: 'fund', action: 'save', id: 'phone-1' }, { funds: 2 });

  // The state read held: the overview says what is going on.
  await host.stop();
  const held = google.faults.hold({ op: 'values.get', when: (request) => request.url.includes('Meta') && request.client === 'page' });
  try {
    host = await launchHost({ home, env: googleEnvironment(google, home), waitForReady: false });
    await waitForText(host.page, 'overview-empty', 'Google-Datenstand wird geprüft …', 60_000);
  } finally {
    held.release();
  }
  const { page } = host;
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 60_000 });
  assert.deepEqual(await findIds(page), ['desk-1', 'phone-1'], 'the start rebuilt the cache at the phone\'s state');

  await phone.saveRecord('Funde', { id: 'phone-2', title: 'Schnalle' });
  await phone.commit({ kind: 'fund', action: 'save', id: 'phone-2' }, { funds: 3 });
  await openSettings(page);
  await page.waitForSelector('#drive-reload');
  await press(page, '#drive-reload');
  await waitForText(page, 'drive-reload-status', 'Drive neu geladen · Generation');
  const line = await page.$eval('#drive-reload-status', (element) => element.textContent);
  assert.match(line, /^Drive neu geladen · Generation \d+ · 3 Funde · 0 Fundbilder · 0 Münzbilder\.$/);
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'false', { timeout: 10_000 }).catch(() => {});
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 60_000 });
  assert.deepEqual(await findIds(page), ['desk-1', 'phone-1', 'phone-2']);
});

test('a write Google refuses: "Google-Schreibfehler: …" under the storage field, the busy button given back, the change not proven', async () => {
  const { page } = host;
  await openSettings(page);
  await page.waitForFunction(() => localStorage.getItem('quarnel.driveCacheToken'), { timeout: 20_000 });
  const refused = google.faults.fail({ api: 'sheets', kind: 'write', client: 'page' }, { error: 400, times: 20 });
  await page.$eval('#owner-add-name', (input) => { input.value = ''; });
  await page.type('#owner-add-name', 'Hof Fehler');
  await press(page, '#owner-add-button');
  await waitForText(page, 'storage-mode-status', 'Google-Schreibfehler: ');
  await page.waitForFunction(() => !document.getElementById('owner-add-button').disabled, { timeout: 20_000 });
  const line = await page.$eval('#owner-status', (element) => ({ text: element.textContent, state: element.dataset.state }));
  assert.equal(line.state, 'error');
  assert.match(line.text, /Google Sheets HTTP 400/);
  assert.equal(await page.evaluate(() => localStorage.getItem('quarnel.driveCacheToken')), null, 'the cache is not proven');
  google.faults.remove(refused);
});

test('two pictures added and moved in the editor cost one commit, when the editor closes', async () => {
  const { page } = host;
  await page.click('[data-nav-view="overview"]');
  await page.waitForSelector('#find-list [data-fund-id="desk-1"]');
  // The refused write before left the cache unproven: rebuilt, it is proven again.
  await page.evaluate(() => window.QuarnelDriveCache.hydrate({ force: true }));
  await page.waitForFunction(() => localStorage.getItem('quarnel.driveCacheToken'), { timeout: 20_000 });
  const before = Number(metaValue('state.generation'));
  await page.click('#find-list [data-fund-id="desk-1"] [data-action="edit"]');
  const files = [await pictureFile(page, home, 'acker.jpg', 800, 600, 'image/jpeg'), await pictureFile(page, home, 'fibel.png', 400, 300, 'image/png')];
  await (await page.$('#editor-picture-input')).uploadFile(...files);
  await page.waitForFunction(() => document.getElementById('editor-picture-status').textContent === '2 Bilder hinzugefügt.', { timeout: 60_000 });
  await press(page, '#editor-pictures li:nth-child(2) [data-action="up"]');
  await page.waitForFunction(() => document.getElementById('editor-picture-status').textContent === 'Reihenfolge gespeichert.', { timeout: 30_000 });
  assert.equal(Number(metaValue('state.generation')), before, 'no commit while the editor is open');

  await press(page, '#editor-cancel');
  await page.waitForFunction(() => localStorage.getItem('quarnel.driveCacheToken'), { timeout: 20_000 });
  assert.equal(Number(metaValue('state.generation')), before + 1);
  assert.deepEqual([metaValue('state.change.kind'), metaValue('state.change.action')], ['image', 'batch']);
  const index = google.sheets.cells(workbookId(), 'Bilder').slice(1).filter((row) => row?.[1] === 'desk-1');
  assert.equal(index.length, 2);
  const stored = await page.evaluate(async () => (await (await import('/js/store/index.js')).getImagesForFund('desk-1'))
    .map((picture) => [picture.filename, picture.order, picture.blob instanceof Blob, picture.driveImageError ?? null]).sort((a, b) => a[1] - b[1]));
  assert.deepEqual(stored, [['fibel.png', 0, true, null], ['acker.jpg', 1, true, null]], 'read back from Drive in their new order');
});
