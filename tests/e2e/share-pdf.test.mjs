// The PDF export view in the real program against the loopback tile stand-in: an Owner's report
// without positions (no map page, no coordinates, no Exif in any picture), the own statistics with
// the satellite map (some tiles failing), names in five scripts coming back as text, and a
// cancelled save dialog ending quietly. Checked with poppler's tools as a reader would.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import { press, setControls } from '../support/page-actions.mjs';
import { startTileServer } from '../support/tile-server.mjs';
import { waitFor } from '../support/wait.mjs';

const NAMES = ['Łukasz Wiśniewski', 'Antonín Dvořák', 'Ελληνικό νόμισμα', 'Кириллица находка', '日本の硬貨'];
const LAT = 50.123457;
const LNG = 8.654321;

// Finds of two Owners, pictures carrying an Exif block with a GPS tag, a coin with its type.
async function seed(page, names) {
  await page.evaluate(async (titles, lat, lng) => {
    const store = await import('/js/store/index.js');
    // A JPEG with an Exif block (a GPS marker inside) spliced in after its start marker.
    async function exifJpeg(hue) {
      const canvas = document.createElement('canvas');
      canvas.width = 1200;
      canvas.height = 900;
      const context = canvas.getContext('2d');
      context.fillStyle = `hsl(${hue}, 60%, 50%)`;
      context.fillRect(0, 0, 1200, 900);
      const plain = new Uint8Array(await (await new Promise((done) => canvas.toBlob(done, 'image/jpeg', 0.9))).arrayBuffer());
      const payload = new TextEncoder().encode('Exif\0\0MM\0*\0\0\0\x08\0\0\0\0\0\0GPSLatitude 50.123457');
      const segment = new Uint8Array(4 + payload.length);
      segment.set([0xff, 0xe1, (payload.length + 2) >> 8, (payload.length + 2) & 0xff]);
      segment.set(payload, 4);
      return new Blob([plain.subarray(0, 2), segment, plain.subarray(2)], { type: 'image/jpeg' });
    }
    await store.saveOwner({ id: 'owner-a', name: 'Hof Müller' });
    await store.saveOwner({ id: 'owner-b', name: 'Gut Ost' });
    await store.saveCoinType({ id: 'numista:77', sourceKey: 'numista:77', title: '1 Kreuzer', years: '1780', currency: 'Kreuzer', issuer: 'Habsburg', material: 'Kupfer' });
    const finds = [
      { id: 'f1', title: titles[0], categoryId: 'buttons', ownerId: 'owner-a', fundDate: '2024-05-01', fundTime: '10:15', yearText: '1850?' },
      { id: 'f2', title: titles[1], categoryId: 'coins', ownerId: 'owner-a', fundDate: '2024-05-02', coinTypeId: 'numista:77' },
      { id: 'f3', title: titles[2], categoryId: 'buckles', ownerId: 'owner-a', fundDate: '2024-06-01', yearText: '1618-1648', description: 'Bronze, Rand beschädigt.' },
      { id: 'f4', title: titles[3], categoryId: 'jewelry', ownerId: 'owner-a', fundDate: '2024-06-02' },
      { id: 'f5', title: titles[4], categoryId: 'other', ownerId: 'owner-a', fundDate: '2024-06-03', yearText: '1900' },
      { id: 'f6', title: 'Unkategorisierter Fund', categoryId: 'uncategorized', ownerId: 'owner-a', fundDate: '2024-06-04' },
      { id: 'f7', title: 'Fund vom Nachbarn', categoryId: 'buttons', ownerId: 'owner-b', fundDate: '2024-06-05' },
    ];
    for (const [index, find] of finds.entries()) {
      await store.saveFund({ ...find, latitude: lat + index / 1000, longitude: lng + index / 1000 });
    }
    for (const [index, id] of ['f1', 'f3'].entries()) {
      await store.saveImage({ id: `${id}-p1`, fundId: id, blob: await exifJpeg(index * 90), order: 0, filename: `${id}.jpg`, mimeType: 'image/jpeg' });
    }
    await globalThis.QuarnelRefreshData();
  }, names, LAT, LNG);
}

async function openShareView(page) {
  await page.click('#more-button');
  await page.click('.more-menu [data-nav-view="share"]');
  await waitFor(() => page.$eval('#view-share', (view) => !view.hidden), 'the PDF export view');
}

const tool = (name, args) => execFileSync(name, args, { encoding: 'utf8' });
const pdfText = (file) => tool('pdftotext', ['-enc', 'UTF-8', '-layout', file, '-']);

// Makes the PDF and waits for the file in the folder; returns its path.
async function exportPdf(page, folder) {
  for (const name of readdirSync(folder).filter((entry) => entry.endsWith('.pdf'))) rmSync(join(folder, name));
  await press(page, '#share-create');
  await waitFor(() => page.$eval('#share-status', (line) => line.textContent === 'PDF (neues Design) erstellt.' || line.dataset.state === 'error'), 'the export', 120_000);
  const status = await page.$eval('#share-status', (line) => line.textContent);
  assert.equal(status, 'PDF (neues Design) erstellt.');
  const [name] = readdirSync(folder).filter((entry) => entry.endsWith('.pdf'));
  assert.match(name, /^Quarnel_PDF_\d{4}-\d{2}-\d{2}\.pdf$/);
  assert.equal(await page.$eval('#share-create', (button) => button.disabled), false);
  return join(folder, name);
}

describe('PDF export', () => {
  let tiles;
  let host;
  let home;
  const work = mkdtempSync(join(tmpdir(), 'quarnel-share-'));
  before(async () => {
    // Every third tile column fails: the map is made without them.
    tiles = await startTileServer({ failing: (path) => /\/tile\/\d+\/\d+\/\d*[0369]$/.test(path) });
    home = makeHome();
    host = await launchHost({ home, env: tiles.env });
    await seed(host.page, NAMES);
    await openShareView(host.page);
  });
  after(async () => {
    await host?.stop();
    await tiles?.stop();
    removeHome(home);
    rmSync(work, { recursive: true, force: true });
  });

  test('the summary line follows the choices', async () => {
    const { page } = host;
    const summary = () => page.$eval('#share-summary', (line) => line.innerText);
    assert.equal(await summary(), 'Bitte zuerst einen Pächter / Besitzer auswählen.');
    await setControls(page, { 'share-owner': 'owner-a' });
    assert.equal(await summary(), 'Hof Müller: 5 freigabefähige Funde. Keine Position. 2 Bilder pro Fund. 1 Fund enthält Münzdaten.\n1 „Unkategorisiert“-Fund wird nicht berücksichtigt.');
    await setControls(page, { 'share-mode': 'stats' });
    assert.equal(await page.$eval('#share-gps', (select) => select.value), 'exact');
    assert.equal(await page.$eval('#share-numista', (box) => box.disabled), false);
    await setControls(page, { 'share-numista': true, 'share-image-count': 'all' });
    assert.equal(await summary(), 'Eigene Statistik: 7 Funde, GPS exakt, Satellitenkarte, alle Bilder pro Fund. 1 Fund enthält Münzdaten und werden mitexportiert.');
    assert.equal(await page.$eval('#share-numista-note', (note) => note.hidden), false);
    await setControls(page, { 'share-mode': 'owner', 'share-numista': false, 'share-image-count': '2', 'share-gps': 'none' });
  });

  test('an Owner report without positions: no map page, no coordinates, no Exif', async () => {
    const { page, folderPath } = host;
    await setControls(page, { 'share-mode': 'owner', 'share-owner': 'owner-a', 'share-gps': 'none' });
    const file = await exportPdf(page, folderPath);
    const info = tool('pdfinfo', [file]);
    assert.match(info, /^Page size:\s+595\.2\d x 841\.8\d pts \(A4\)$/m);
    assert.match(info, /^Title:\s+Fundübersicht – Hof Müller$/m);
    const text = pdfText(file);
    assert.ok(!text.includes('Fundkarte'), 'no map page');
    assert.ok(!/50[.,]12|8[.,]65|GPS/.test(text), `no coordinates: ${text}`);
    assert.ok(!text.includes('Fund vom Nachbarn') && !text.includes('Unkategorisierter Fund'));
    for (const name of NAMES) assert.ok(text.replace(/\s+/g, ' ').includes(name), name);
    assert.match(text, /um 1850/);
    assert.match(text, /1618–1648/);

    // Every picture in the file is a JPEG made anew: the stored Exif block stays behind.
    const images = join(work, 'owner');
    execFileSync('mkdir', ['-p', images]);
    execFileSync('pdfimages', ['-j', file, join(images, 'img')]);
    const extracted = readdirSync(images);
    assert.ok(extracted.filter((name) => name.endsWith('.jpg')).length >= 2, extracted.join(' '));
    for (const name of extracted) {
      const bytes = readFileSync(join(images, name));
      assert.equal(bytes.includes('Exif'), false, `${name} carries Exif`);
      assert.equal(bytes.includes('GPSLatitude'), false, `${name} carries the GPS tag`);
    }
    const fonts = tool('pdffonts', [file]).split('\n').slice(2).filter(Boolean);
    assert.ok(fonts.length >= 1 && fonts.every((row) => /^QuarnelUnicode\S*\s+CID TrueType\s+Identity-H\s+yes/.test(row)), fonts.join('\n'));
  });

  test('the own statistics: map page from the tiles, positions on the cards, coin panels', async () => {
    const { page, folderPath } = host;
    const before = tiles.requests.length;
    await setControls(page, { 'share-mode': 'stats', 'share-numista': true, 'share-coin-summary': true });
    const file = await exportPdf(page, folderPath);
    const asked = tiles.requests.slice(before);
    assert.ok(asked.length > 4 && asked.every((path) => path.startsWith('/pdf/ArcGIS/rest/services/World_Imagery/MapServer/tile/')), asked.join('\n'));
    const text = pdfText(file);
    assert.match(text, /Fundstatistik/);
    assert.match(text, /Fundkarte/);
    assert.match(text, /Kartengrundlage: Esri World Imagery/);
    assert.match(text, /GPS: 50\.123457, 8\.654321/);
    assert.match(text, /Geschichtsepoche der Münzen/);
    assert.match(text, /Barock \/ Absolutismus · 1649–1789/);
    assert.match(text, /Währung: Kreuzer/);
    assert.match(text, /Gefunden: 01\.05\.2024 · 10:15/);
    assert.ok(text.includes('Fund vom Nachbarn'));

    // The map page, rendered: imagery (the stand-in's green-grey) with the missing tiles left in
    // the background grey.
    const prefix = join(work, 'map');
    execFileSync('pdftoppm', ['-f', '2', '-l', '2', '-r', '40', file, prefix]);
    const ppm = readFileSync(readdirSync(work).filter((name) => name.startsWith('map')).map((name) => join(work, name))[0]);
    const colours = ppmColours(ppm);
    assert.ok(colours.some(([r, g, b]) => Math.abs(r - 200) < 12 && Math.abs(g - 220) < 12 && Math.abs(b - 200) < 12), 'imagery drawn');
    assert.ok(colours.some(([r, g, b]) => Math.abs(r - 217) < 12 && Math.abs(g - 221) < 12 && Math.abs(b - 224) < 12), 'failed tiles left grey');
  });

  test('a cancelled save dialog ends quietly', async () => {
    const cancelHome = makeHome();
    const cancelling = await launchHost({ home: cancelHome, env: { ...tiles.env, QUARNEL_PICK_CANCEL: '1' } });
    try {
      await seed(cancelling.page, NAMES);
      await openShareView(cancelling.page);
      await setControls(cancelling.page, { 'share-mode': 'stats' });
      await cancelling.page.evaluate(async () => {
        const { PAGE_EVENTS } = await import('/js/page-events.js');
        window.shareStatus = [];
        document.getElementById('share-status').addEventListener(PAGE_EVENTS.status, (event) => window.shareStatus.push(event.detail.text));
      });
      await press(cancelling.page, '#share-create');
      // The busy text, then the line cleared once the dialog came back cancelled.
      await waitFor(() => cancelling.page.evaluate(() => window.shareStatus.length >= 2), 'the dialog answered');
      assert.deepEqual(await cancelling.page.evaluate(() => window.shareStatus), ['PDF (neues Design) wird vorbereitet …', '']);
      assert.equal(await cancelling.page.$eval('#share-create', (button) => button.disabled), false);
      assert.deepEqual(readdirSync(cancelling.folderPath).filter((name) => name.endsWith('.pdf')), []);
    } finally {
      await cancelling.stop();
      removeHome(cancelHome);
    }
  });
});

// The distinct colours of a binary PPM, sampled.
function ppmColours(ppm) {
  const header = ppm.toString('latin1', 0, 50).match(/^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  assert.ok(header, 'a PPM file');
  const start = header[0].length;
  const colours = [];
  for (let at = start; at + 2 < ppm.length; at += 3 * 7) colours.push([ppm[at], ppm[at + 1], ppm[at + 2]]);
  return colours;
}

