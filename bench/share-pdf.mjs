// The PDF export in the real executable with the loopback tile stand-in.
// 1. 1,000 finds with four 2000 × 1500 JPEG photos each, the own statistics with every picture
//    (two cards a page, so over 500 pages): the whole export from the click on "PDF erstellen" to
//    the written file, against preparing the same 4,000 pictures with the export's pdfPicture
//    alone (the floor, target ratio ≤ 1.3); and the page assembly alone (report, layout, output
//    from the prepared 600-px pictures) against img2pdf putting the same JPEGs into a PDF.
// 2. The renderer's peak resident memory (VmHWM) over exports of about 100, 250 and 500 pages, a
//    fresh host for each, against its peak after the start: growth should stay within 3× the PDF.
// 3. The first load of the Unicode fonts (fetch and gunzip) and the bytes they add to a one-page
//    PDF against the same page in jsPDF's built-in Helvetica.
// QUARNEL_BENCH_FINDS scales the run down (e.g. 60) for a quick check of the bench itself.
import { makePhotoPool } from './photo-pool.mjs';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { rendererOf, statusKb } from './processes.mjs';
import { launchHost, makeHome, removeHome } from '../tests/support/host-launcher.mjs';
import { press, setControls } from '../tests/support/page-actions.mjs';
import { startTileServer } from '../tests/support/tile-server.mjs';
import { waitFor } from '../tests/support/wait.mjs';
import { median, runBench } from './bench-run.mjs';

const FINDS = Number(process.env.QUARNEL_BENCH_FINDS) || 1000;
const PICTURES = 4;
// Photos made on the page's canvas; every stored picture is one of them with its colour tables
// changed a little (see variantOf), so no two are the same, as the PDF keeps one copy of equal ones.
const POOL = 40;
// Two cards with four pictures fit a page: finds for about 100, 250 and 500 pages.
const MEMORY_FINDS = [200, 500, 1000].map((count) => Math.round((count * FINDS) / 1000));
const FIRST_DAY = Date.UTC(2021, 0, 1);
const day = (index) => new Date(FIRST_DAY + index * 86_400_000).toISOString().slice(0, 10);
const MiB = 1048576;
const mib = (bytes) => `${(bytes / MiB).toFixed(1)} MiB`;

const peakBytes = (pid) => statusKb(pid, 'VmHWM') * 1024;

// The Unicode fonts' first load in a fresh page, and a one-page PDF with one line both ways.
async function measureFonts(page) {
  return page.evaluate(async () => {
    const { createPdfWriter, fontFileBytes, PDF_FONT_FILES } = await import('/js/formats/pdf-writer.js');
    const { loadAssetBytes, loadScriptLibrary, pdfBytes } = await import('/js/pdf/index.js');
    const writer = createPdfWriter({ loadLibrary: () => loadScriptLibrary(), loadAsset: loadAssetBytes });
    let start = performance.now();
    await writer.loadLibrary();
    const library = performance.now() - start;
    start = performance.now();
    await writer.loadFonts();
    const fonts = performance.now() - start;
    // The parts again: reading the gzipped files, then unpacking them.
    start = performance.now();
    const packed = await Promise.all(Object.values(PDF_FONT_FILES).map((file) => loadAssetBytes(file.url)));
    const read = performance.now() - start;
    start = performance.now();
    const plain = await Promise.all(packed.map((bytes) => fontFileBytes(bytes)));
    const gunzip = performance.now() - start;
    const line = 'Fundübersicht – Hof Müller, 12 Funde';
    const unicodeDoc = await writer.newDocument({ title: 'Fundübersicht' });
    unicodeDoc.text(line, 20, 20);
    const builtIn = new globalThis.jspdf.jsPDF({ orientation: 'portrait', unit: 'mm', format: 'a4', compress: true, putOnlyUsedFonts: true });
    builtIn.setProperties({ title: 'Fundübersicht', creator: 'Quarnel' });
    builtIn.setFont('helvetica', 'normal');
    builtIn.text(line, 20, 20);
    return {
      library,
      fonts,
      read,
      gunzip,
      packedBytes: packed.reduce((sum, bytes) => sum + bytes.byteLength, 0),
      plainBytes: plain.reduce((sum, bytes) => sum + bytes.length, 0),
      unicodePdf: pdfBytes(unicodeDoc).length,
      builtInPdf: pdfBytes(builtIn).length,
    };
  });
}

// POOL photo-like pictures of 2000 × 1500 (gradients, shapes and grain in every pixel), then the
// finds (one a day from FIRST_DAY, positioned, no Owner) with PICTURES copies each.
async function seed(page, count) {
  const poolBytes = await makePhotoPool(page, { count: POOL, width: 2000, height: 1500 });
  // A variant is the pool photo with one entry of its colour quantisation table raised: a valid
  // JPEG whose colours differ slightly. It shares the pool photo's data after the tables, so
  // thousands of variants cost the page no more memory than the pool.
  await page.evaluate(async () => {
    globalThis.benchVariant = async (pool, index) => {
      const blob = pool[index % pool.length];
      const variant = Math.floor(index / pool.length);
      const head = new Uint8Array(await blob.slice(0, 1024).arrayBuffer());
      let at = 2;
      while (at + 4 < head.length && head[at] === 0xff) {
        const length = (head[at + 2] << 8) | head[at + 3];
        if (head[at + 1] === 0xdb) {
          for (let table = at + 4; table < at + 2 + length; table += 65) {
            if ((head[table] & 0x0f) === 1) {
              const copy = head.slice(0, at + 2 + length);
              const entry = table + 1 + (variant % 25);
              copy[entry] = Math.min(255, copy[entry] + 1 + Math.floor(variant / 25));
              return new Blob([copy, blob.slice(at + 2 + length)], { type: 'image/jpeg' });
            }
          }
        }
        at += 2 + length;
      }
      throw new Error('no colour quantisation table in the photo');
    };
  });
  // One restore: the folder writes its picture index once, not once a picture. It may take longer
  // than an evaluate call may, so it runs on in the page and is asked after.
  await page.evaluate(async (total, perFind, firstDay) => {
    const store = await import('/js/store/index.js');
    const funds = [];
    const images = [];
    for (let i = 0; i < total; i += 1) {
      const id = `bench-${String(i).padStart(4, '0')}`;
      funds.push({
        id,
        title: `Knopf ${i + 1}`,
        categoryId: 'buttons',
        fundDate: new Date(firstDay + i * 86_400_000).toISOString().slice(0, 10),
        fundTime: '10:30',
        yearText: String(1700 + (i % 250)),
        description: 'Messing, leicht korrodiert, Öse erhalten.',
        latitude: 48.2 + (i % 40) / 400,
        longitude: 16.3 + Math.floor(i / 40) / 400,
        createdAt: new Date(firstDay).toISOString(),
        updatedAt: new Date(firstDay).toISOString(),
      });
      for (let k = 0; k < perFind; k += 1) {
        const blob = await globalThis.benchVariant(globalThis.benchPool, i * perFind + k);
        images.push({ id: `${id}-p${k}`, fundId: id, blob, order: k, filename: `${id}-${k}.jpg`, mimeType: 'image/jpeg' });
      }
    }
    globalThis.benchSeeding = store.restoreAll({ funds, images }).then(() => 'done', (error) => String(error?.stack ?? error));
  }, count, PICTURES, FIRST_DAY);
  const outcome = await waitFor(() => page.evaluate(() => Promise.race([globalThis.benchSeeding, new Promise((resolve) => setTimeout(resolve, 1000, ''))])), 'the seeding', 3_600_000);
  if (outcome !== 'done') throw new Error(`seeding failed: ${outcome}`);
  await page.evaluate(async () => {
    delete globalThis.benchPool;
    delete globalThis.benchVariant;
    delete globalThis.benchSeeding;
    await globalThis.QuarnelRefreshData();
  });
  return poolBytes;
}

// The export view set to the own statistics with every picture, finds up to the given day.
async function chooseExport(page, lastDay) {
  const shown = await page.$eval('#view-share', (view) => !view.hidden);
  if (!shown) {
    await page.click('#more-button');
    await page.click('.more-menu [data-nav-view="share"]');
    await waitFor(() => page.$eval('#view-share', (view) => !view.hidden), 'the PDF export view');
  }
  await setControls(page, { 'share-mode': 'stats', 'share-image-count': 'all', 'share-images': true, 'share-period': 'custom', 'share-date-from': day(0), 'share-date-to': lastDay });
}

// The phase of the export the status line shows.
const phaseOf = (status) => (/Bilder/.test(status) ? 'pictures' : /Satellitenkarte/.test(status) ? 'map' : /Fund \d/.test(status) ? 'layout' : 'other');

// The click on "PDF erstellen" until the file is written; the file's path and the time, and the
// renderer's highest resident memory in each phase (sampled every 100 ms).
async function exportPdf(page, folder, renderer) {
  for (const name of readdirSync(folder).filter((entry) => entry.endsWith('.pdf'))) rmSync(join(folder, name));
  const peaks = {};
  let status = '';
  const sampler = setInterval(() => {
    try {
      const phase = phaseOf(status);
      peaks[phase] = Math.max(peaks[phase] ?? 0, statusKb(renderer, 'VmRSS') * 1024);
    } catch { /* the renderer ended: the export fails below */ }
  }, 100);
  const start = performance.now();
  try {
    await press(page, '#share-create');
    await waitFor(async () => {
      status = await page.$eval('#share-status', (line) => (line.dataset.state === 'error' ? `error: ${line.textContent}` : line.textContent));
      return status === 'PDF (neues Design) erstellt.' || status.startsWith('error');
    }, 'the export', 1_800_000);
  } finally {
    clearInterval(sampler);
  }
  const time = performance.now() - start;
  if (status !== 'PDF (neues Design) erstellt.') throw new Error(`the export failed: ${status}`);
  const [name] = readdirSync(folder).filter((entry) => entry.endsWith('.pdf'));
  const file = join(folder, name);
  const pages = Number(/^Pages:\s+(\d+)$/m.exec(execFileSync('pdfinfo', [file], { encoding: 'utf8' }))[1]);
  return { file, time, pages, bytes: statSync(file).size, peaks };
}

const phasePeaks = (peaks) => Object.entries(peaks).map(([phase, bytes]) => `${phase} ${mib(bytes)}`).join(', ');

// The floor: the finds' stored pictures through pdfPicture, two finds at a time as the export
// does, in batches (an evaluate call may take at most three minutes). The prepared pictures are
// kept in the page for the assembly.
async function preparePictures(page, count) {
  let time = 0;
  let read = 0;
  let pictures = 0;
  await page.evaluate(() => { globalThis.benchPrepared = new Map(); });
  for (let from = 0; from < count; from += 100) {
    const part = await page.evaluate(async (first, last) => {
      const { getImagesForFund, getSettings } = await import('/js/store/index.js');
      const { pdfJpegQuality, pdfPicture } = await import('/js/share/share-pictures.js');
      const { inParallel } = await import('/js/storage/in-parallel.js');
      const quality = pdfJpegQuality(await getSettings());
      const ids = Array.from({ length: last - first }, (_, k) => `bench-${String(first + k).padStart(4, '0')}`);
      const rows = new Map();
      let start = performance.now();
      for (const id of ids) rows.set(id, (await getImagesForFund(id)).sort((a, b) => a.order - b.order));
      const read = performance.now() - start;
      start = performance.now();
      await inParallel(ids, 2, async (id) => {
        const prepared = [];
        for (const row of rows.get(id)) prepared.push(await pdfPicture(row.blob, quality));
        globalThis.benchPrepared.set(id, prepared);
      });
      return { time: performance.now() - start, read, pictures: [...rows.values()].reduce((sum, list) => sum + list.length, 0) };
    }, from, Math.min(count, from + 100));
    time += part.time;
    read += part.read;
    pictures += part.pictures;
  }
  return { time, read, pictures };
}

// The assembly alone: the report from the prepared pictures (no map page), laid out and output.
async function assemble(page) {
  return page.evaluate(async () => {
    const store = await import('/js/store/index.js');
    const { buildReport } = await import('/js/share/report-model.js');
    const { drawReport } = await import('/js/share/pdf-report.js');
    const { newPdfDocument, pdfBytes } = await import('/js/pdf/index.js');
    const [finds, categories] = await Promise.all([store.getFunds(), store.getCategories()]);
    const ours = finds.filter((find) => globalThis.benchPrepared.has(find.id)).sort((a, b) => a.id.localeCompare(b.id));
    const options = { mode: 'stats', owner: '', periodText: 'Alle', today: new Date(), coinSummary: false, numista: false, coinImages: false };
    const start = performance.now();
    const report = buildReport({ finds: ours, categories, options, pictures: globalThis.benchPrepared });
    const doc = await newPdfDocument({ title: 'Fundstatistik' });
    drawReport(doc, report);
    const bytes = pdfBytes(doc);
    return { time: performance.now() - start, bytes: bytes.length, pages: doc.getNumberOfPages() };
  });
}

// The prepared JPEGs written to a folder for img2pdf, in the report's order.
async function writePrepared(page, folder) {
  mkdirSync(folder, { recursive: true });
  const ids = await page.evaluate(() => [...globalThis.benchPrepared.keys()].sort());
  const files = [];
  for (let from = 0; from < ids.length; from += 50) {
    const chunk = await page.evaluate((some) => some.flatMap((id) => globalThis.benchPrepared.get(id).map((picture, k) => {
      let text = '';
      for (let j = 0; j < picture.bytes.length; j += 0x8000) text += String.fromCharCode(...picture.bytes.subarray(j, j + 0x8000));
      return [`${id}-${k}.jpg`, btoa(text)];
    })), ids.slice(from, from + 50));
    for (const [name, base64] of chunk) {
      writeFileSync(join(folder, name), Buffer.from(base64, 'base64'));
      files.push(join(folder, name));
    }
  }
  return files;
}

function timeImg2pdf(files, out) {
  const times = [];
  for (let run = 0; run < 3; run += 1) {
    const start = performance.now();
    const result = spawnSync('img2pdf', ['--pagesize', 'A4', '-o', out, ...files], { encoding: 'utf8' });
    if (result.status !== 0) throw new Error(`img2pdf failed: ${result.stderr}`);
    times.push(performance.now() - start);
  }
  return { time: median(times), bytes: statSync(out).size };
}

await runBench(async ({ home, hosts }) => {
  const tiles = await startTileServer();
  try {
    const host = await launchHost({ home, env: tiles.env });
    hosts.push(host);
    const { page } = host;
    const fonts = await measureFonts(page);

    console.log(`3. first font load (fetch, gunzip, base64 of both): ${fonts.fonts.toFixed(0)} ms (jsPDF itself ${fonts.library.toFixed(0)} ms); again, reading ${mib(fonts.packedBytes)}: ${fonts.read.toFixed(0)} ms, gunzip to ${mib(fonts.plainBytes)}: ${fonts.gunzip.toFixed(0)} ms`);
    console.log(`   one page, one line: ${(fonts.unicodePdf / 1024).toFixed(1)} KiB with the Unicode font, ${(fonts.builtInPdf / 1024).toFixed(1)} KiB with Helvetica; the font adds ${((fonts.unicodePdf - fonts.builtInPdf) / 1024).toFixed(1)} KiB`);

    const start = performance.now();
    const poolBytes = await seed(page, FINDS);
    console.log(`seeded ${FINDS} finds × ${PICTURES} photos of 2000 × 1500 (JPEG, ${mib(median(poolBytes))} median) in ${((performance.now() - start) / 1000).toFixed(0)} s`);
    const renderer = rendererOf(host.child.pid);
    const idle = peakBytes(renderer);
    await chooseExport(page, day(FINDS - 1));
    const whole = await exportPdf(page, host.folderPath, renderer);
    const afterExport = peakBytes(renderer);
    const perPage = (time) => `${(time / whole.pages).toFixed(1)} ms a page`;
    console.log(`1. whole export (click to written file): ${(whole.time / 1000).toFixed(1)} s, ${whole.pages} pages, ${mib(whole.bytes)}; ${perPage(whole.time)}`);
    console.log(`   renderer VmHWM: ${mib(idle)} after seeding, ${mib(afterExport)} after the export; growth ${mib(afterExport - idle)} = ${((afterExport - idle) / whole.bytes).toFixed(2)}× the PDF; highest resident memory by phase: ${phasePeaks(whole.peaks)}`);
    const floor = await preparePictures(page, FINDS);
    console.log(`   floor, pdfPicture over the same ${floor.pictures} pictures: ${(floor.time / 1000).toFixed(1)} s (${perPage(floor.time)}); ratio ${(whole.time / floor.time).toFixed(2)} (target ≤ 1.3)`);
    console.log(`   reading those pictures from the store (device folder), one find after another: ${(floor.read / 1000).toFixed(1)} s`);
    const assembly = await assemble(page);
    console.log(`   assembly alone (report, layout, output; no map page): ${(assembly.time / 1000).toFixed(1)} s, ${assembly.pages} pages, ${mib(assembly.bytes)}`);
    const work = join(home, 'img2pdf');
    const files = await writePrepared(page, work);
    const preparedBytes = files.reduce((sum, file) => sum + statSync(file).size, 0);
    const img2pdf = timeImg2pdf(files, join(home, 'img2pdf.pdf'));
    console.log(`   img2pdf over the same ${files.length} 600-px JPEGs (${mib(preparedBytes)}; one a page): ${(img2pdf.time / 1000).toFixed(1)} s, ${mib(img2pdf.bytes)}; ratio ${(assembly.time / img2pdf.time).toFixed(2)}`);
    await host.stop();
    rmSync(work, { recursive: true, force: true });

    // 2. A fresh host in a fresh home for each size: seeded, its peak read, then the export.
    hosts.length = 0;
    for (const count of MEMORY_FINDS) {
      const freshHome = makeHome();
      try {
        const fresh = await launchHost({ home: freshHome, env: tiles.env });
        hosts.push(fresh);
        await seed(fresh.page, count);
        const pid = rendererOf(fresh.child.pid);
        const before = peakBytes(pid);
        await chooseExport(fresh.page, day(count - 1));
        const made = await exportPdf(fresh.page, fresh.folderPath, pid);
        const after = peakBytes(pid);
        await fresh.stop();
        hosts.length = 0;
        console.log(`2. ${count} finds, ${made.pages} pages, PDF ${mib(made.bytes)} in ${(made.time / 1000).toFixed(1)} s: renderer VmHWM ${mib(before)} after seeding, ${mib(after)} after; growth ${mib(after - before)} = ${((after - before) / made.bytes).toFixed(2)}× the PDF (target ≤ 3)`);
        console.log(`   highest resident memory by phase: ${phasePeaks(made.peaks)}`);
      } finally {
        removeHome(freshHome);
      }
    }
  } finally {
    await tiles.stop();
  }
});
