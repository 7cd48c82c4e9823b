// The migration archive in the real executable with a real device folder:
// 1. Export of PICTURES pictures of 256 KiB (made of POOL distinct JPEG-like random blobs) and a
//    few hundred finds, written as the folder's files before the first start, from the click to
//    the success status, against cp -r of the same Quarnel folder in the same run (target: at
//    least 0.75× cp's speed); the renderer's peak resident memory (VmHWM) before and after.
// 2. Restore of that archive into a fresh home with an empty device folder, from the click until
//    the page has started anew (the fixed one-second pause before the restart included), against
//    cp -r of the two picture folders into an empty folder (target: at least 0.7× cp's speed).
// 3. The same archive restored again onto the unchanged device (no picture bytes read), against
//    listing the two picture folders' file sizes through the same file API in the page, from the
//    folder handle the page holds (target: at most 1.5× its time).
// 4. The largest walk snapshot that exports: raw track points in the walk stores, WALK_POINTS
//    per Walk, raised from 1M by doubling up to the cap, an export each time with few pictures;
//    the largest count that exported and the size of Quarnel/data/fundgaenge.json in it.
// QUARNEL_BENCH_MIGRATION_PICTURES scales part 1 to 3 (e.g. 300 for a quick check of the bench);
// QUARNEL_BENCH_MIGRATION_WALK_CAP caps part 4 (raw points, default 4,000,000).
import { execFileSync, spawnSync } from 'node:child_process';
import { randomFillSync } from 'node:crypto';
import { mkdirSync, readdirSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { writeFolderDataSet } from '../tests/support/folder-data-set.mjs';
import { launchHost, makeHome, removeHome } from '../tests/support/host-launcher.mjs';
import { openBackup } from '../tests/support/migration-steps.mjs';
import { press } from '../tests/support/page-actions.mjs';
import { median, runBench } from './bench-run.mjs';
import { rendererOf, statusKb } from './processes.mjs';

const PICTURES = Number(process.env.QUARNEL_BENCH_MIGRATION_PICTURES) || 20_000;
const WALK_CAP = Number(process.env.QUARNEL_BENCH_MIGRATION_WALK_CAP) || 4_000_000;
// "walks": only the largest walk snapshot (part 4).
const ONLY = process.env.QUARNEL_BENCH_MIGRATION_ONLY ?? '';
const PICTURE_BYTES = 256 * 1024;
const POOL = 20;
const FINDS = 400;
// About fourteen hours at one point a second.
const WALK_POINTS = 50_000;
const WALK_PICTURES = 5;
const REPEATS = 3;
const CREATED = 'ZIP-Migration erfolgreich erstellt.';
const RESTORED = 'ZIP-Restore fertig:';
const SNAPSHOT_ENTRY = 'Quarnel/data/fundgaenge.json';
const MiB = 1048576;
const mib = (bytes) => `${(bytes / MiB).toFixed(1)} MiB`;
const seconds = (time) => `${(time / 1000).toFixed(2)} s`;
const rate = (bytes, time) => `${(bytes / MiB / (time / 1000)).toFixed(0)} MiB/s`;
const findId = (i) => `find-${String(i).padStart(5, '0')}`;
const peakBytes = (pid) => statusKb(pid, 'VmHWM') * 1024;

// Dirty pages of the previous step are written out before the next is timed.
const sync = () => spawnSync('sync');

function timed(command, args) {
  sync();
  const start = performance.now();
  const result = spawnSync(command, args, { stdio: ['ignore', 'ignore', 'pipe'] });
  const time = performance.now() - start;
  if (result.status !== 0) throw new Error(`${command} failed: ${result.stderr}`);
  return time;
}

// POOL random blobs with a JPEG's first and last markers.
function picturePool() {
  return Array.from({ length: POOL }, () => {
    const bytes = randomFillSync(Buffer.alloc(PICTURE_BYTES));
    bytes.set([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00], 0);
    bytes.set([0xff, 0xd9], PICTURE_BYTES - 2);
    return bytes;
  });
}

// A device folder as another device would leave it: FINDS finds in batches, count pictures on
// them in turn.
function writeDataSet(folder, count, pool) {
  const stamp = '2026-05-02T08:00:00.000Z';
  const finds = Array.from({ length: FINDS }, (_, i) => ({
    id: findId(i), title: `Fund ${i}`, description: 'Bronze, grün patiniert', fundDate: '2024-05-01', fundTime: '14:57',
    latitude: 50.1 + i * 1e-4, longitude: 8.6, categoryId: 'uncategorized', ownerId: null, favorite: false, preciousMetal: false,
    createdAt: stamp, updatedAt: stamp,
  }));
  const pictures = Array.from({ length: count }, (_, i) => ({
    id: `pic-${String(i).padStart(5, '0')}`, fundId: findId(i % FINDS), bytes: pool[i % POOL], mimeType: 'image/jpeg',
    meta: {
      filename: `bild-${i}.jpg`, order: Math.floor(i / FINDS), originalSize: PICTURE_BYTES, storedSize: PICTURE_BYTES,
      updatedAt: stamp, shareContentVersion: stamp,
    },
  }));
  writeFolderDataSet(folder, { finds, pictures });
}

// The first start with a folder that holds a data set: chosen on the prompt, read in, the page
// started anew. QUARNEL_PICK_PATH stays the folder, so the save dialog saves there too.
async function startWithFolder(home, folder, hosts) {
  const host = await launchHost({ home, folder: false, env: { QUARNEL_PICK_PATH: folder } });
  hosts.push(host);
  const { page } = host;
  if (!(await page.$('#folder-setup-choose'))) throw new Error('the first start did not ask for a device folder');
  await page.click('#folder-setup-choose');
  const outcome = await pageWait(page, () => {
    const status = document.getElementById('folder-setup-status');
    if (status?.dataset.state === 'error') return { error: status.textContent };
    return !document.getElementById('folder-setup') && document.documentElement.dataset.ready === 'true' && { ok: true };
  }, 1_800_000);
  if (outcome.error) throw new Error(`choosing the folder failed: ${outcome.error}`);
  return host;
}

// Waits for fn in the page, asked every half second from here: a wait inside the page would be one
// protocol call, which the connection ends after three minutes. A renderer that went away ends it.
async function pageWait(page, fn, timeout, ...args) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await page.evaluate(fn, ...args).catch((error) => {
      throw new Error(`the page went away: ${error?.message ?? error}`);
    });
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out after ${timeout} ms`);
    await new Promise((done) => setTimeout(done, 500));
  }
}

const archiveIn = (folder) => {
  const names = readdirSync(folder).filter((name) => /^Quarnel-Migration-.*\.zip$/.test(name));
  if (names.length !== 1) throw new Error(`${names.length} migration archives in ${folder}`);
  return join(folder, names[0]);
};

// The export from the click on the button to the closing status line, timed in the page.
// Resolves to { time, text, state }.
async function timedExport(page, timeout) {
  await page.evaluate((created) => {
    const status = document.getElementById('migration-status');
    const run = { start: 0, end: 0, text: '', state: '' };
    window.benchExport = run;
    document.getElementById('migration-create').addEventListener('click', () => { run.start = performance.now(); }, { capture: true, once: true });
    const observer = new MutationObserver(() => {
      if (status.textContent !== created && status.dataset.state !== 'error') return;
      run.end = performance.now();
      run.text = status.textContent;
      run.state = status.dataset.state;
      observer.disconnect();
    });
    observer.observe(status, { attributes: true, childList: true, characterData: true, subtree: true });
  }, CREATED);
  sync();
  await press(page, '#migration-create');
  const run = await pageWait(page, () => window.benchExport.end > 0 && window.benchExport, timeout);
  return { time: run.end - run.start, text: run.text, state: run.state };
}

// The restore with the question answered yes, timed in the page from the click to the closing
// status line (done) and to the page started anew (restarted). Resolves to { done, restarted,
// unchanged, copied, removed }.
async function timedRestore(page, timeout) {
  await openBackup(page);
  await page.evaluate((closing) => {
    const status = document.getElementById('migration-status');
    const root = document.documentElement;
    const run = { start: 0, done: 0, restarted: 0, text: '', error: '', left: false };
    window.benchRestore = run;
    window.confirm = () => true;
    document.getElementById('migration-restore').addEventListener('click', () => { run.start = performance.now(); }, { capture: true, once: true });
    const lines = new MutationObserver(() => {
      if (status.dataset.state === 'error') run.error = status.textContent;
      else if (!status.textContent.startsWith(closing)) return;
      else {
        run.done = performance.now();
        run.text = status.textContent;
      }
      lines.disconnect();
    });
    lines.observe(status, { attributes: true, childList: true, characterData: true, subtree: true });
    const ready = new MutationObserver(() => {
      if (root.dataset.ready === 'false') run.left = true;
      else if (run.left && root.dataset.ready === 'true') {
        run.restarted = performance.now();
        ready.disconnect();
      }
    });
    ready.observe(root, { attributes: true, attributeFilter: ['data-ready'] });
  }, RESTORED);
  sync();
  await press(page, '#migration-restore');
  const run = await pageWait(page, () => (window.benchRestore.restarted > 0 || window.benchRestore.error) && window.benchRestore, timeout);
  if (run.error) throw new Error(`the restore failed: ${run.error}`);
  // "… {unchanged} Bilder unverändert · {copied} übernommen · {removed} gelöscht …"
  const counts = /([\d.,\s]+) Bilder unverändert · ([\d.,\s]+) übernommen · ([\d.,\s]+) gelöscht/.exec(run.text);
  if (!counts) throw new Error(`unexpected closing line: ${run.text}`);
  const [unchanged, copied, removed] = counts.slice(1).map((text) => Number(text.replace(/\D/g, '')));
  return { done: run.done - run.start, restarted: run.restarted - run.start, unchanged, copied, removed };
}

// File sizes of both picture folders through the folder handle the page holds, as the restore's
// inventory reads them.
function listPictureSizes(page) {
  return page.evaluate(async () => {
    const { current } = await import('/js/folder/folder-state.js');
    const { pictureInventory } = await import('/js/folder/folder-restore.js');
    const start = performance.now();
    const fund = await pictureInventory(current.root, 'fund');
    const coin = await pictureInventory(current.root, 'coin');
    const time = performance.now() - start;
    let bytes = 0;
    for (const size of [...fund.values(), ...coin.values()]) bytes += size;
    return { time, count: fund.size + coin.size, bytes };
  });
}

const countFiles = (folder) => readdirSync(folder).length;

// Part 1: the source home, its folder written as files, read in at the first start, exported.
async function exportRun(hosts, homes, pool) {
  const home = makeHome();
  homes.push(home);
  const folder = join(home, 'Geraeteordner');
  writeDataSet(folder, PICTURES, pool);
  const host = await startWithFolder(home, folder, hosts);
  const { page } = host;
  await page.evaluate(async () => (await import('/js/folder/index.js')).flushFolderWrites());
  await openBackup(page);
  const renderer = rendererOf(host.child.pid);
  const before = peakBytes(renderer);
  const run = await timedExport(page, 3_600_000);
  const after = peakBytes(renderer);
  if (run.state !== 'ok') throw new Error(`the export failed: ${run.text}`);
  await host.stop();
  hosts.splice(hosts.indexOf(host), 1);
  const archive = archiveIn(folder);
  const test = spawnSync('unzip', ['-tqq', archive], { encoding: 'utf8' });
  if (test.status !== 0) throw new Error(`the archive fails unzip -t: ${test.stdout}${test.stderr}`);
  const source = join(folder, 'Quarnel');
  const copy = join(home, 'kopie');
  const cp = timed('cp', ['-r', source, copy]);
  const bytes = Number(execFileSync('du', ['-sb', source], { encoding: 'utf8' }).split('\t')[0]);
  rmSync(copy, { recursive: true, force: true });
  return { folder, archive, time: run.time, cp, before, after, bytes, archiveBytes: statSync(archive).size };
}

// Parts 2 and 3: a fresh home whose first start chooses an empty folder; the next start restores
// the archive, then restores it again REPEATS times onto the unchanged folder.
async function restoreRuns(hosts, homes, exported) {
  const pictureBytes = PICTURES * PICTURE_BYTES;
  // The peer first, so its copy is gone before the restore writes the same amount.
  const target = join(exported.folder, '..', 'bilder-kopie');
  mkdirSync(target);
  const source = join(exported.folder, 'Quarnel');
  const cp = timed('cp', ['-r', join(source, 'fund-images'), join(source, 'coin-images'), target]);
  rmSync(target, { recursive: true, force: true });

  const home = makeHome();
  homes.push(home);
  const first = await launchHost({ home });
  hosts.push(first);
  const folder = first.folderPath;
  await first.stop();
  hosts.splice(hosts.indexOf(first), 1);

  const host = await launchHost({ home, env: { QUARNEL_PICK_PATH: exported.archive } });
  hosts.push(host);
  const { page } = host;
  const renderer = rendererOf(host.child.pid);
  const before = peakBytes(renderer);
  const fresh = await timedRestore(page, 3_600_000);
  const after = peakBytes(renderer);
  const placed = countFiles(join(folder, 'Quarnel', 'fund-images'));
  if (fresh.copied !== PICTURES || fresh.unchanged !== 0 || placed !== PICTURES) {
    throw new Error(`the restore copied ${fresh.copied} pictures and kept ${fresh.unchanged}; the folder holds ${placed}, not ${PICTURES}`);
  }

  const repeats = [];
  const listings = [];
  for (let round = 0; round < REPEATS; round += 1) {
    sync();
    listings.push(await listPictureSizes(page));
    const again = await timedRestore(page, 1_800_000);
    if (again.copied !== 0 || again.unchanged !== PICTURES || again.removed !== 0) {
      throw new Error(`the repeated restore copied ${again.copied}, kept ${again.unchanged}, removed ${again.removed}`);
    }
    repeats.push(again);
  }
  if (listings.some((listing) => listing.count !== PICTURES || listing.bytes !== pictureBytes)) {
    throw new Error(`the listing found ${listings.map((listing) => listing.count).join('/')} pictures, not ${PICTURES}`);
  }
  await host.stop();
  hosts.splice(hosts.indexOf(host), 1);
  return {
    pictureBytes,
    fresh: { ...fresh, cp, before, after },
    repeat: {
      done: median(repeats.map((run) => run.done)),
      restarted: median(repeats.map((run) => run.restarted)),
      listing: median(listings.map((listing) => listing.time)),
    },
  };
}

// The walks of part 4 with a short accepted track each, saved once; their raw tracks come later.
function saveWalks(page, count, t0) {
  return page.evaluate(async (total, start) => {
    for (let w = 0; w < total; w += 1) {
      const id = `bench-walk-${String(w).padStart(4, '0')}`;
      const begin = start + w * 86_400_000;
      await globalThis.QuarnelFundgaenge.saveFundgang({
        id, startedAt: new Date(begin).toISOString(), endedAt: new Date(begin + 50_000_000).toISOString(), ownerId: null,
        trackingEnabled: true, startLatitude: 50.1, startLongitude: 8.6, endLatitude: 50.2, endLongitude: 8.7, importedCount: 0,
        source: 'android', trimStartSec: 0, trimEndSec: 0,
      }, Array.from({ length: 5 }, (_, i) => ({
        id: `${id}:${String(i).padStart(6, '0')}`, fundgangId: id, sequence: i, time: begin + i * 1000, latitude: 50.1 + i * 1e-4,
        longitude: 8.6, accuracy: 4, altitude: null,
      })));
    }
    await (await import('/js/folder/index.js')).flushFolderWrites();
  }, count, t0);
}

// Raw tracks of walks first..last-1 written into the raw-track store, one Walk at a time.
function addRawTracks(page, first, last, t0) {
  return page.evaluate(async (from, to, perWalk, start) => {
    const archive = await import('/js/walks/track-archive-db.js');
    const { normalizeArchivePoints } = await import('/js/walks/track-points.js');
    for (let w = from; w < to; w += 1) {
      const begin = start + w * 86_400_000;
      const points = new Array(perWalk);
      for (let i = 0; i < perWalk; i += 1) {
        points[i] = {
          time: begin + i * 1000, latitude: 50.1 + (i % 1000) * 1e-5 + w * 1e-3, longitude: 8.6 + Math.floor(i / 1000) * 1e-5,
          accuracy: 3 + (i % 7), altitude: 120 + (i % 50) / 10,
        };
      }
      const normalized = normalizeArchivePoints(points);
      await archive.writeRaw({
        fundgangId: `bench-walk-${String(w).padStart(4, '0')}`, createdAt: new Date().toISOString(), pointCount: normalized.length,
        points: normalized, driveArchived: false,
      });
    }
  }, first, last, WALK_POINTS, t0);
}

// The walk snapshot's entry in the archive, read through (CRC-32 checked), and the raw point
// count the data manifest names.
function snapshotEntry(archive) {
  const script = [
    'import json, sys, zipfile',
    'z = zipfile.ZipFile(sys.argv[1])',
    'info = z.getinfo(sys.argv[2])',
    'with z.open(info) as entry:',
    '    while entry.read(1 << 24): pass',
    'counts = json.loads(z.read("Quarnel/data-manifest.json"))["counts"]',
    'print(json.dumps({"size": info.file_size, "raw": counts.get("rawTrackPoints")}))',
  ].join('\n');
  return JSON.parse(execFileSync('python3', ['-c', script, archive, SNAPSHOT_ENTRY], { encoding: 'utf8' }));
}

const walkLevels = () => {
  const levels = [];
  for (let points = 1_000_000; points <= WALK_CAP; points *= 2) levels.push(points);
  return levels;
};

// Part 4: raw points raised level by level, an export each time, until one fails or the cap.
async function walkRuns(hosts, homes, pool) {
  const home = makeHome();
  homes.push(home);
  const folder = join(home, 'Geraeteordner');
  writeDataSet(folder, WALK_PICTURES, pool);
  const host = await startWithFolder(home, folder, hosts);
  const { page } = host;
  const levels = walkLevels();
  const t0 = Date.UTC(2025, 0, 1, 8);
  await saveWalks(page, Math.ceil(levels.at(-1) / WALK_POINTS), t0);
  await openBackup(page);
  const renderer = rendererOf(host.child.pid);
  const results = [];
  let walks = 0;
  for (const points of levels) {
    const wanted = Math.ceil(points / WALK_POINTS);
    let outcome;
    let step = 'seeding';
    try {
      await addRawTracks(page, walks, wanted, t0);
      walks = wanted;
      step = 'export';
      const run = await timedExport(page, 1_800_000);
      if (run.state !== 'ok') throw new Error(run.text);
      const archive = archiveIn(folder);
      const entry = snapshotEntry(archive);
      if (entry.raw !== walks * WALK_POINTS) throw new Error(`the archive holds ${entry.raw} raw points, not ${walks * WALK_POINTS}`);
      outcome = { points: walks * WALK_POINTS, ok: true, time: run.time, snapshot: entry.size, archive: statSync(archive).size };
      rmSync(archive);
    } catch (error) {
      // What the program said last names the cause when the renderer went away.
      const said = host.output.join('').split('\n').filter((line) => line.trim()).slice(-5).join(' | ');
      outcome = { points: wanted * WALK_POINTS, ok: false, error: `${step}: ${error?.message ?? error}; the program's last lines: ${said}` };
    }
    outcome.peak = peakBytes(renderer);
    results.push(outcome);
    console.log(outcome.ok
      ? `4. ${outcome.points} raw points: exported in ${seconds(outcome.time)}, ${SNAPSHOT_ENTRY} ${mib(outcome.snapshot)}, archive ${mib(outcome.archive)}, renderer VmHWM ${mib(outcome.peak)}`
      : `4. ${outcome.points} raw points: export failed: ${outcome.error}`);
    if (!outcome.ok) break;
  }
  await host.stop();
  hosts.splice(hosts.indexOf(host), 1);
  return results;
}

await runBench(async ({ home, hosts }) => {
  const space = spawnSync('df', ['-h', home], { encoding: 'utf8' }).stdout.trim().split('\n').pop();
  console.log(`disk where the files go: ${space}`);
  const homes = [];
  try {
    const pool = picturePool();
    if (ONLY === 'walks') {
      const results = await walkRuns(hosts, homes, pool);
      const largest = results.filter((result) => result.ok).at(-1);
      console.log(`\nlargest walk snapshot exported: ${largest ? `${largest.points} raw points, ${mib(largest.snapshot)}` : 'none'}`);
      return;
    }
    console.log(`1. ${PICTURES} pictures of ${PICTURE_BYTES / 1024} KiB (${POOL} distinct random JPEG-like blobs) on ${FINDS} finds`);
    const exported = await exportRun(hosts, homes, pool);
    console.log(`   export from the click to "${CREATED}": ${seconds(exported.time)} (${rate(exported.archiveBytes, exported.time)}), archive ${mib(exported.archiveBytes)}, unzip -t passed`);
    console.log(`   cp -r of the Quarnel folder (${mib(exported.bytes)}): ${seconds(exported.cp)}; export at ${(exported.cp / exported.time).toFixed(2)}× cp's speed (target ≥ 0.75)`);
    console.log(`   renderer VmHWM ${mib(exported.before)} before, ${mib(exported.after)} after (+${mib(exported.after - exported.before)})`);

    const restored = await restoreRuns(hosts, homes, exported);
    const { fresh, repeat } = restored;
    console.log(`2. restore into an empty folder: ${seconds(fresh.done)} to the closing line, ${seconds(fresh.restarted)} to the page started anew; cp -r of the picture folders ${seconds(fresh.cp)}`);
    console.log(`   at ${(fresh.cp / fresh.restarted).toFixed(2)}× cp's speed to the restart (target ≥ 0.7), ${(fresh.cp / fresh.done).toFixed(2)}× to the closing line; renderer VmHWM ${mib(fresh.before)} before, ${mib(fresh.after)} after`);
    console.log(`3. repeated restore onto the unchanged folder (median of ${REPEATS}): ${seconds(repeat.done)} to the closing line, ${seconds(repeat.restarted)} to the page started anew; listing both picture folders' sizes ${seconds(repeat.listing)}`);
    console.log(`   ratio ${(repeat.restarted / repeat.listing).toFixed(2)} to the restart (target ≤ 1.5), ${(repeat.done / repeat.listing).toFixed(2)} to the closing line`);

    const walkResults = await walkRuns(hosts, homes, pool);
    const largest = walkResults.filter((result) => result.ok).at(-1);
    const failed = walkResults.find((result) => !result.ok);

    const rows = [
      ['export', `${PICTURES} pictures, ${mib(exported.archiveBytes)}`, seconds(exported.time), `cp -r ${seconds(exported.cp)}`, `${(exported.cp / exported.time).toFixed(2)}× cp (≥ 0.75)`],
      ['export memory', 'renderer VmHWM', `${mib(exported.before)} → ${mib(exported.after)}`, '', `+${mib(exported.after - exported.before)}`],
      ['restore, empty folder', 'to the restart', seconds(fresh.restarted), `cp -r ${seconds(fresh.cp)}`, `${(fresh.cp / fresh.restarted).toFixed(2)}× cp (≥ 0.7)`],
      ['', 'to the closing line', seconds(fresh.done), '', `${(fresh.cp / fresh.done).toFixed(2)}× cp`],
      ['restore memory', 'renderer VmHWM', `${mib(fresh.before)} → ${mib(fresh.after)}`, '', `+${mib(fresh.after - fresh.before)}`],
      ['restore, unchanged', 'to the restart', seconds(repeat.restarted), `listing ${seconds(repeat.listing)}`, `${(repeat.restarted / repeat.listing).toFixed(2)} (≤ 1.5)`],
      ['', 'to the closing line', seconds(repeat.done), '', `${(repeat.done / repeat.listing).toFixed(2)}`],
      ['walk snapshot', largest ? `${largest.points} raw points` : 'none exported', largest ? seconds(largest.time) : '',
        largest ? `fundgaenge.json ${mib(largest.snapshot)}` : '', failed ? `failed at ${failed.points}` : `cap ${WALK_CAP} reached`],
    ];
    const widths = rows[0].map((_, column) => Math.max(...rows.map((row) => row[column].length)));
    console.log('\nfigures:');
    for (const row of rows) console.log(`  ${row.map((cell, column) => cell.padEnd(widths[column])).join('  ').trimEnd()}`);
  } finally {
    for (const host of [...hosts]) {
      await host.stop();
      hosts.splice(hosts.indexOf(host), 1);
    }
    for (const folder of homes) removeHome(folder);
  }
});
