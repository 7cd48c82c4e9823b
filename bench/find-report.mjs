// The find report's XLSX workbook.
// 1. buildReportWorkbook in Node for a report of 10,000 finds with a 1200 × 680 JPEG map (made
//    once with Pillow), through to the workbook's bytes, against SheetJS (xlsx) writing the same
//    10,000 × 8 rows of the list sheet from the same finds to a buffer, stored (SheetJS's default)
//    and deflated, in the same run: median of 7 after 2 unmeasured (target < 0.5 s, ratio
//    ours/SheetJS < 1). Both workbooks are read back with SheetJS and their rows compared first.
// 2. The whole export in the real executable with the geoportal and tile stand-ins: a Site, its
//    25 finds with PHOTOS photos of 3000 × 2000 spread over them (10 distinct canvas-made JPEGs),
//    from the click on "Export" to the closing status line (timed in the page), the renderer's
//    peak resident memory (VmHWM) before and after in a fresh host, and the file's size against
//    the JPEGs it holds (map and pictures reduced to 1280 × 900; target: JPEGs + < 100 KB).
// QUARNEL_BENCH_REPORT_PHOTOS sets the photo count of part 2 (default 100; e.g. 10 for a check).
import { makePhotoPool } from './photo-pool.mjs';
import { execFileSync } from 'node:child_process';
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { setTimeout as delay } from 'node:timers/promises';
import XLSX from 'xlsx';
import { LIST_HEADER } from '../www/js/reports/report-sheets.js';
import { buildReportWorkbook, listRows, reportFileName } from '../www/js/reports/report-workbook.js';
import { GEOPORTAL_POINTS, startGeoportal } from '../tests/fakes/geoportal.mjs';
import { launchHost } from '../tests/support/host-launcher.mjs';
import { press } from '../tests/support/page-actions.mjs';
import { startTileServer } from '../tests/support/tile-server.mjs';
import { waitFor } from '../tests/support/wait.mjs';
import { runBench, spread } from './bench-run.mjs';
import { rendererOf, statusKb } from './processes.mjs';

const FINDS = 10_000;
const PHOTOS = Number(process.env.QUARNEL_BENCH_REPORT_PHOTOS) || 100;
const PHOTO_FINDS = 25;
const PHOTO_POOL = 10;
const MAP = Object.freeze({ width: 1200, height: 680 });
const KiB = 1024;
const MiB = 1048576;
const kib = (bytes) => `${(bytes / KiB).toFixed(1)} KiB`;
const mib = (bytes) => `${(bytes / MiB).toFixed(1)} MiB`;
const msText = (time) => `${time.toFixed(0)} ms`;
const DONE = 'Excel-Fundmeldung mit Karte und Fundbildern erstellt.';
const peakBytes = (pid) => statusKb(pid, 'VmHWM') * 1024;

const SITE = {
  id: 'bench-site', name: 'Acker am Mühlberg', locationName: 'Am Mühlberg', district: 'Fulda', administrativeRegion: 'Kassel',
  municipality: 'Fulda', cadastralDistrict: 'Fulda', field: '1', parcelNumerator: '123', parcelDenominator: '4',
  parcelReference: 'DEHE0612340010001230004', latitude: GEOPORTAL_POINTS.single.lat, longitude: GEOPORTAL_POINTS.single.lng,
};
const PROFILE = { name: 'Anna Beispiel', street: 'Feldweg', houseNumber: '3', postalCode: '36037', city: 'Fulda' };

// A satellite-like picture (coloured grain, softened, with field strips) as JPEG, made once.
function mapJpeg(path) {
  execFileSync('/usr/bin/python3', ['-c', [
    'import sys',
    'from PIL import Image, ImageDraw, ImageFilter',
    'w, h = int(sys.argv[2]), int(sys.argv[3])',
    'img = Image.merge("RGB", [Image.effect_noise((w, h), s) for s in (38, 44, 30)]).filter(ImageFilter.GaussianBlur(1.2))',
    'draw = ImageDraw.Draw(img, "RGBA")',
    'for k in range(14): draw.polygon([(k * 90, 0), (k * 90 + 70, 0), (k * 90 + 170, h), (k * 90 + 100, h)], fill=(90 + 9 * k, 110, 60, 70))',
    'img.save(sys.argv[1], "JPEG", quality=85)',
  ].join('\n'), path, String(MAP.width), String(MAP.height)]);
  return new Uint8Array(readFileSync(path));
}

const TITLES = ['Münze', 'Schnalle', 'Knopf', 'Fibel', 'Plombe', 'Ring', 'Beschlag', 'Musketenkugel', 'Fingerhut', 'Schlüssel'];
const CATEGORIES = ['Münzen', 'Schnallen', 'Knöpfe', 'Fibeln', 'Plomben', 'Schmuck', 'Beschläge', 'Munition'];
const PERIODS = ['Römische Kaiserzeit', 'Mittelalter', '1700–1750', 'Neuzeit', '19. Jh.', ''];

function benchFinds() {
  const first = Date.UTC(2024, 2, 1);
  return Array.from({ length: FINDS }, (_, i) => ({
    id: `find-${i}`,
    title: `${TITLES[i % TITLES.length]} ${i + 1}`,
    categoryId: `c${i % CATEGORIES.length}`,
    fundDate: new Date(first + (i % 700) * 86_400_000).toISOString().slice(0, 10),
    yearText: PERIODS[i % PERIODS.length],
    description: `Buntmetall, ${i % 3 ? 'leicht' : 'stark'} korrodiert; Öse ${i % 2 ? 'erhalten' : 'abgebrochen'} & Rückseite <unleserlich>, Fundtiefe ${10 + (i % 25)} cm.`,
    // Every 50th find has no position: its coordinate cells stay empty.
    ...(i % 50 === 49 ? {} : { latitude: 50.55 + (i % 100) * 1.3e-5, longitude: 9.68 + Math.floor(i / 100) * 1.7e-5 }),
    siteId: SITE.id,
  }));
}

const categoryName = (find) => CATEGORIES[Number(find.categoryId.slice(1))];
const LIST_KEYS = ['number', 'date', 'title', 'category', 'yearText', 'description', 'latitude', 'longitude'];

// SheetJS's book of the same list: the rows made from the finds as ours are, in one sheet.
function sheetJsBook(finds) {
  const rows = listRows(finds, categoryName).map((row) => LIST_KEYS.map((key) => row[key]));
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet([[...LIST_HEADER], ...rows]), 'Fundliste');
  return book;
}

// The data rows of a workbook's list sheet as SheetJS reads them, every cell as text.
function readListRows(bytes) {
  const book = XLSX.read(bytes, { type: 'buffer' });
  const sheet = book.Sheets.Fundliste;
  if (!sheet) throw new Error(`no list sheet among ${book.SheetNames.join(', ')}`);
  return XLSX.utils.sheet_to_json(sheet, { header: 1, raw: true, defval: '' }).slice(1).map((row) => row.slice(0, 8).map(String));
}

function sameRows(name, read, expected) {
  if (read.length !== expected.length) throw new Error(`${name}: ${read.length} list rows, ${expected.length} expected`);
  for (const [index, row] of expected.entries()) {
    if (read[index].join('\t') !== row.join('\t')) throw new Error(`${name}: row ${index + 1} reads ${JSON.stringify(read[index])}, not ${JSON.stringify(row)}`);
  }
}

async function measureNode(home) {
  const finds = benchFinds();
  const map = { data: mapJpeg(join(home, 'karte.jpg')) };
  const parts = { report: { number: '2026-001', findDateFrom: '2024-03-01', findDateTo: '2026-01-30' }, site: SITE, profile: PROFILE, finds, categoryName, pictures: [] };
  const ours = async (withMap) => {
    const { blob, cut } = await buildReportWorkbook({ ...parts, map: withMap ? map : null, now: new Date(Date.UTC(2026, 0, 31)) });
    if (cut.length) throw new Error(`our workbook cut ${cut.length} cells`);
    return new Uint8Array(await blob.arrayBuffer());
  };
  const theirs = (compression) => XLSX.write(sheetJsBook(finds), { type: 'buffer', bookType: 'xlsx', compression });

  const expected = listRows(finds, categoryName).map((row) => LIST_KEYS.map((key) => String(row[key])));
  const sizes = { ours: (await ours(true)).length, oursNoMap: (await ours(false)).length, stored: theirs(false).length, deflated: theirs(true).length };
  sameRows('ours', readListRows(await ours(true)), expected);
  sameRows('SheetJS stored', readListRows(theirs(false)), expected);
  sameRows('SheetJS deflated', readListRows(theirs(true)), expected);
  if (XLSX.write(sheetJsBook(finds), { type: 'buffer', bookType: 'xlsx' }).length !== sizes.stored) throw new Error('SheetJS\'s default is not its stored workbook');

  // Two unmeasured rounds, then seven measured; each round runs every side once, so a change of
  // the machine's load falls on all of them alike.
  const sides = { ours: () => ours(true), stored: () => theirs(false), oursNoMap: () => ours(false), deflated: () => theirs(true) };
  const samples = Object.fromEntries(Object.keys(sides).map((key) => [key, []]));
  for (let round = 0; round < 9; round += 1) {
    for (const [key, body] of Object.entries(sides)) {
      const start = performance.now();
      await body();
      if (round >= 2) samples[key].push(performance.now() - start);
    }
  }
  const times = Object.fromEntries(Object.entries(samples).map(([key, list]) => [key, spread(list)]));
  return { times, sizes, mapBytes: map.data.length };
}

// The Site, the profile and PHOTO_FINDS finds of the Site, photo i on find i mod PHOTO_FINDS
// (PHOTO_POOL distinct photos made on the page's canvas), all saved through the page's store.
async function seed(page) {
  await page.evaluate(async (site, profile, findCount) => {
    const store = await import('/js/store/index.js');
    const settings = await store.getSettings();
    await store.saveSettings({ ...settings, siteCatalog: { schemaVersion: 1, sites: [site] }, reportingProfile: profile });
    await store.saveFunds(Array.from({ length: findCount }, (_, i) => ({
      id: `bench-${String(i).padStart(2, '0')}`, title: `Münze ${i + 1}`, fundDate: `2026-05-${String(1 + (i % 28)).padStart(2, '0')}`,
      description: 'Buntmetall, leicht korrodiert', siteId: site.id, latitude: site.latitude + (i % 5) * 2e-5, longitude: site.longitude + Math.floor(i / 5) * 2e-5,
    })));
  }, SITE, PROFILE, PHOTO_FINDS);
  const poolBytes = await makePhotoPool(page, { count: PHOTO_POOL, width: 3000, height: 2000 });
  // One find's photos a call, so no call comes near the protocol's limit.
  for (let find = 0; find < PHOTO_FINDS; find += 1) {
    await page.evaluate(async (findIndex, total, findCount) => {
      const store = await import('/js/store/index.js');
      const fundId = `bench-${String(findIndex).padStart(2, '0')}`;
      for (let i = findIndex, order = 0; i < total; i += findCount, order += 1) {
        const blob = globalThis.benchPool[i % globalThis.benchPool.length];
        await store.saveImage({ id: `${fundId}-p${order}`, fundId, filename: `fund-${findIndex + 1}-${order + 1}.jpg`, mimeType: 'image/jpeg', blob, order });
      }
    }, find, PHOTOS, PHOTO_FINDS);
  }
  await page.evaluate(async () => {
    const store = await import('/js/store/index.js');
    await store.waitForPendingFundWrites();
    delete globalThis.benchPool;
  });
  return poolBytes;
}

// Asks the page every 500 ms, so no single protocol call waits long.
async function poll(check, description, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${description}`);
    await delay(500);
  }
}

// The reports view at step 4 with a new report of the Site open in the editor.
async function openNewReport(page) {
  await page.click('#more-button');
  await page.click('.more-menu [data-nav-view="hessen-parcel"]');
  await waitFor(() => page.$eval('#view-hessen-parcel', (view) => !view.hidden), 'the sites view');
  await page.evaluate(() => window.dispatchEvent(new CustomEvent('quarnel:wizard-step', { detail: { step: 4 } })));
  await waitFor(async () => (await page.$$('#report-site option')).length === 1, 'the Site in the list');
  await press(page, '#report-create');
  await waitFor(() => page.$eval('#report-editor', (form) => !form.hidden), 'the report editor');
  return page.$eval('#report-editor', (form) => form.elements.number.value);
}

// The click on "Export" until the closing status line, timed in the page, with the time each
// phase of the status line began.
async function exportReport(page) {
  await page.evaluate((done) => {
    const line = document.getElementById('report-status');
    const run = { start: null, end: null, text: '', phases: {} };
    globalThis.benchExport = run;
    document.addEventListener('click', (event) => {
      if (run.start === null && event.target.closest?.('#report-editor [data-report-action="export"]')) run.start = performance.now();
    }, true);
    new MutationObserver(() => {
      if (run.end !== null) return;
      const text = line.textContent;
      const phase = /Karte wird/.test(text) ? 'map' : /Fundbilder/.test(text) ? 'pictures' : /XLSX/.test(text) ? 'workbook' : null;
      if (phase && !(phase in run.phases)) run.phases[phase] = performance.now();
      if (text.startsWith(done) || line.dataset.state === 'error') {
        run.end = performance.now();
        run.text = text;
      }
    }).observe(line, { childList: true, characterData: true, subtree: true, attributes: true });
  }, DONE);
  await press(page, '#report-editor [data-report-action="export"]');
  const run = await poll(() => page.evaluate(() => (globalThis.benchExport.end === null ? null : globalThis.benchExport)), 'the export', 3_600_000);
  if (!run.text.startsWith(DONE)) throw new Error(`the export failed: ${run.text}`);
  const { start, end, phases } = run;
  return {
    time: end - start,
    map: (phases.pictures ?? phases.workbook) - phases.map,
    pictures: phases.pictures === undefined ? 0 : phases.workbook - phases.pictures,
    workbook: end - phases.workbook,
  };
}

// The JPEG entries of the written workbook (stored, so their sizes are the JPEGs').
function mediaOf(file) {
  if (!/No errors detected/.test(execFileSync('unzip', ['-t', file], { encoding: 'utf8' }))) throw new Error(`${file} fails unzip -t`);
  const sizes = execFileSync('unzip', ['-l', file], { encoding: 'utf8' }).split('\n')
    .map((line) => /^\s*(\d+)\s+\S+\s+\S+\s+xl\/media\/image\d+\.jpg$/.exec(line)).filter(Boolean).map((match) => Number(match[1]));
  return { count: sizes.length, bytes: sizes.reduce((sum, size) => sum + size, 0) };
}

async function measureExport(home, hosts) {
  const geoportal = await startGeoportal();
  const tiles = await startTileServer();
  try {
    const env = { ...geoportal.env, ...tiles.env };
    const seeding = await launchHost({ home, env });
    hosts.push(seeding);
    const poolBytes = await seed(seeding.page);
    await seeding.stop();
    hosts.length = 0;

    // A fresh host, so the peak before the export is not the seeding's.
    const host = await launchHost({ home, env });
    hosts.push(host);
    const number = await openNewReport(host.page);
    const renderer = rendererOf(host.child.pid);
    const before = peakBytes(renderer);
    const run = await exportReport(host.page);
    const after = peakBytes(renderer);
    const file = join(host.folderPath, reportFileName(number));
    const media = mediaOf(file);
    if (media.count !== PHOTOS + 1) throw new Error(`${media.count} pictures in the workbook, ${PHOTOS} photos and the map expected`);
    return { ...run, before, after, bytes: statSync(file).size, media, poolBytes };
  } finally {
    await geoportal.stop();
    await tiles.stop();
  }
}

const table = (rows) => {
  const widths = rows[0].map((_, column) => Math.max(...rows.map((row) => row[column].length)));
  for (const row of rows) console.log(row.map((cell, column) => (column ? cell.padStart(widths[column]) : cell.padEnd(widths[column]))).join('  '));
};

await runBench(async ({ home, hosts }) => {
  console.log(`Node ${process.version}, SheetJS (xlsx) ${XLSX.version}`);
  const node = await measureNode(home);
  const { times, sizes } = node;
  const ratio = (key) => (times.ours.median / times[key].median).toFixed(2);
  console.log(`1. workbook of ${FINDS} finds with a ${MAP.width} × ${MAP.height} map (${kib(node.mapBytes)}), to its bytes, median of 7:`);
  console.log(`   buildReportWorkbook ${msText(times.ours.median)} (${mib(sizes.ours)}; without the map ${msText(times.oursNoMap.median)}, ${mib(sizes.oursNoMap)}), target < 500 ms`);
  console.log(`   SheetJS aoa_to_sheet + write, the same ${FINDS} × 8 list rows: stored (its default) ${msText(times.stored.median)} (${mib(sizes.stored)}), ratio ours/SheetJS ${ratio('stored')}; deflated ${msText(times.deflated.median)} (${mib(sizes.deflated)}), ratio ${ratio('deflated')}`);

  const made = await measureExport(home, hosts);
  const overhead = made.bytes - made.media.bytes;
  console.log(`2. export of a report of ${PHOTO_FINDS} finds with ${PHOTOS} photos of 3000 × 2000 (JPEG, ${mib(made.poolBytes.reduce((a, b) => a + b, 0) / made.poolBytes.length)} on average), click to closing status line: ${(made.time / 1000).toFixed(1)} s`);
  console.log(`   map ${msText(made.map)}, pictures ${msText(made.pictures)} (${msText(made.pictures / PHOTOS)} each), workbook and saving ${msText(made.workbook)}`);
  console.log(`   renderer VmHWM ${mib(made.before)} before, ${mib(made.after)} after (+${mib(made.after - made.before)})`);
  console.log(`   file ${mib(made.bytes)}: ${made.media.count} JPEGs of ${mib(made.media.bytes)} + ${kib(overhead)} (target < 100 KiB)`);

  console.log('');
  table([
    ['measure', 'ours', 'against', 'ratio', 'target'],
    [`1. XLSX of ${FINDS} finds + map vs SheetJS stored`, msText(times.ours.median), msText(times.stored.median), ratio('stored'), '< 500 ms, < 1'],
    [`1. XLSX of ${FINDS} finds + map vs SheetJS deflated`, msText(times.ours.median), msText(times.deflated.median), ratio('deflated'), '< 1'],
    [`2. export with ${PHOTOS} photos (time)`, `${(made.time / 1000).toFixed(1)} s`, '', '', ''],
    ['2. renderer VmHWM after vs before the export', mib(made.after), mib(made.before), (made.after / made.before).toFixed(2), ''],
    ['2. file vs the JPEGs in it', mib(made.bytes), mib(made.media.bytes), (made.bytes / made.media.bytes).toFixed(3), `+${kib(overhead)} (< 100 KiB)`],
  ]);
});
