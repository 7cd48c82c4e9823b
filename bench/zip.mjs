// The ZIP writer and reader.
// 1. The streaming writer in the real executable, writing stored pictures through the save
//    dialog's file stream: ENTRIES pictures (ENTRY_BYTES each, made of POOL distinct JPEG-like
//    random blobs) against cp -r of the same files on disk (target: at least 0.8× cp's speed),
//    fflate's streaming Zip with ZipPassThrough in the same page into the same kind of stream,
//    and Info-ZIP's zip -0 of the folder. The renderer's peak resident memory (VmHWM) before and
//    after writing a quarter and the whole of that, a fresh host each: it should stay flat. Our
//    CRC-32 over 256 MiB in Node against zlib.crc32.
// 2. indexZip over a 70,000-entry archive (ZIP64 end records) made by the same writer in Node,
//    read from the file as a Blob, against unzip -l.
// QUARNEL_BENCH_ZIP_ENTRIES scales part 1 down (e.g. 400) for a quick check of the bench itself.
import { spawnSync } from 'node:child_process';
import { randomFillSync } from 'node:crypto';
import { mkdirSync, openAsBlob, rmSync, statSync, writeFileSync } from 'node:fs';
import { open } from 'node:fs/promises';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import * as zlib from 'node:zlib';
import { crc32 } from '../www/js/formats/crc32.js';
import { indexZip } from '../www/js/formats/zip-read.js';
import { createZipStreamWriter } from '../www/js/formats/zip-stream.js';
import { launchHost, makeHome, removeHome } from '../tests/support/host-launcher.mjs';
import { waitFor } from '../tests/support/wait.mjs';
import { median, runBench } from './bench-run.mjs';
import { rendererOf, statusKb } from './processes.mjs';

const ENTRIES = Number(process.env.QUARNEL_BENCH_ZIP_ENTRIES) || 8000;
const SMALL_ENTRIES = Math.round(ENTRIES / 4);
const ENTRY_BYTES = 256 * 1024;
const POOL = 20;
const INDEX_ENTRIES = 70_000;
const CRC_BYTES = 256 * 1024 * 1024;
const MiB = 1048576;
const mib = (bytes) => `${(bytes / MiB).toFixed(1)} MiB`;
const seconds = (time) => `${(time / 1000).toFixed(2)} s`;
const rate = (bytes, time) => `${(bytes / MiB / (time / 1000)).toFixed(0)} MiB/s`;
const entryName = (i) => `bilder/fund-${String(i).padStart(5, '0')}.jpg`;

const peakBytes = (pid) => statusKb(pid, 'VmHWM') * 1024;

// Dirty pages of the previous step are written out before the next is timed.
const sync = () => spawnSync('sync');

function timed(command, args, options = {}) {
  sync();
  const start = performance.now();
  const result = spawnSync(command, args, { stdio: ['ignore', 'ignore', 'pipe'], ...options });
  const time = performance.now() - start;
  if (result.status !== 0) throw new Error(`${command} failed: ${result.stderr}`);
  return time;
}

function measureCrc() {
  const bytes = randomFillSync(Buffer.alloc(CRC_BYTES));
  const ours = [];
  const theirs = [];
  let values;
  for (let run = 0; run < 3; run += 1) {
    let start = performance.now();
    const mine = crc32(bytes);
    ours.push(performance.now() - start);
    start = performance.now();
    const reference = zlib.crc32(bytes);
    theirs.push(performance.now() - start);
    values = [mine, reference];
  }
  if (values[0] !== values[1]) throw new Error(`CRC-32 differs: ${values[0]} against zlib's ${values[1]}`);
  return { ours: median(ours), zlib: median(theirs) };
}

// A file handle as the writer's stream: every byte of each piece written, in order.
function fileSink(handle) {
  return {
    async write(bytes) {
      for (let done = 0; done < bytes.length;) {
        const { bytesWritten } = await handle.write(bytes, done, bytes.length - done);
        done += bytesWritten;
      }
    },
  };
}

async function measureIndex(folder) {
  const path = join(folder, 'index-70000.zip');
  const handle = await open(path, 'w');
  try {
    const zip = createZipStreamWriter(fileSink(handle));
    const data = new TextEncoder().encode('JPEG-Platzhalter');
    for (let i = 0; i < INDEX_ENTRIES; i += 1) await zip.add(entryName(i), data);
    await zip.finish();
  } finally {
    await handle.close();
  }
  const times = [];
  let count = 0;
  for (let run = 0; run < 5; run += 1) {
    const start = performance.now();
    const index = await indexZip(await openAsBlob(path));
    times.push(performance.now() - start);
    count = index.size;
  }
  if (count !== INDEX_ENTRIES) throw new Error(`indexZip found ${count} entries`);
  const listed = spawnSync('unzip', ['-l', path], { encoding: 'utf8', maxBuffer: 64 * MiB });
  const unzipCount = Number(/(\d+) files\s*$/.exec(listed.stdout)?.[1]);
  if (unzipCount !== INDEX_ENTRIES) throw new Error(`unzip -l lists ${unzipCount} entries`);
  const unzipTimes = Array.from({ length: 5 }, () => timed('unzip', ['-l', path]));
  return { bytes: statSync(path).size, ours: median(times), unzip: median(unzipTimes), path };
}

// POOL random blobs of ENTRY_BYTES with a JPEG's first and last markers, kept in the page, and a
// button whose click opens the save dialog and hands the stream to globalThis.benchJob.
async function preparePage(page) {
  return page.evaluate(async (poolSize, size) => {
    const pool = [];
    for (let i = 0; i < poolSize; i += 1) {
      const bytes = new Uint8Array(size);
      for (let at = 0; at < size; at += 65536) crypto.getRandomValues(bytes.subarray(at, Math.min(size, at + 65536)));
      bytes.set([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00], 0);
      bytes.set([0xff, 0xd9], size - 2);
      pool.push(new Blob([bytes], { type: 'image/jpeg' }));
    }
    globalThis.benchPool = pool;
    const button = document.createElement('button');
    button.id = 'bench-save';
    button.textContent = 'Speichern';
    button.addEventListener('click', async () => {
      globalThis.benchResult = null;
      try {
        const handle = await globalThis.showSaveFilePicker({ suggestedName: globalThis.benchName });
        const start = performance.now();
        const writable = await handle.createWritable();
        const written = await globalThis.benchJob(writable);
        await writable.close();
        globalThis.benchResult = { time: performance.now() - start, written, size: (await handle.getFile()).size };
      } catch (error) {
        globalThis.benchResult = { error: String(error?.stack ?? error) };
      }
    });
    document.body.prepend(button);
  }, POOL, ENTRY_BYTES);
}

// Our writer: entry i is pool picture i mod POOL.
function installOurs(page, count) {
  return page.evaluate((total) => {
    globalThis.benchJob = async (writable) => {
      const { createZipStreamWriter: create } = await import('/js/formats/zip-stream.js');
      const zip = create(writable);
      for (let i = 0; i < total; i += 1) {
        await zip.add(`bilder/fund-${String(i).padStart(5, '0')}.jpg`, globalThis.benchPool[i % globalThis.benchPool.length]);
      }
      return zip.finish();
    };
  }, count);
}

// fflate's streaming Zip, stored entries (ZipPassThrough) fed from each blob's stream; its output
// chunks go to the stream one after another, and each chunk's write is awaited before the next
// blob chunk is pushed.
function installFflate(page, count) {
  return page.evaluate((total) => {
    globalThis.benchJob = async (writable) => {
      const { Zip, ZipPassThrough } = await import('/vendor/fflate/fflate.js');
      let pending = Promise.resolve();
      let written = 0;
      let done;
      const ended = new Promise((resolve, reject) => { done = { resolve, reject }; });
      const zip = new Zip((error, chunk, final) => {
        if (error) {
          done.reject(error);
          return;
        }
        pending = pending.then(() => writable.write(chunk));
        written += chunk.length;
        if (final) pending.then(done.resolve, done.reject);
      });
      for (let i = 0; i < total; i += 1) {
        const file = new ZipPassThrough(`bilder/fund-${String(i).padStart(5, '0')}.jpg`);
        zip.add(file);
        const reader = globalThis.benchPool[i % globalThis.benchPool.length].stream().getReader();
        for (;;) {
          const { done: last, value } = await reader.read();
          if (last) break;
          file.push(value);
          await pending;
        }
        file.push(new Uint8Array(0), true);
        await pending;
      }
      zip.end();
      await ended;
      return written;
    };
  }, count);
}

// Clicks the button and waits for the job's result; the written file is removed afterwards.
async function runJob(page, folder, name) {
  sync();
  await page.evaluate((fileName) => { globalThis.benchName = fileName; }, name);
  await page.click('#bench-save');
  const result = await waitFor(() => page.evaluate(() => globalThis.benchResult), `the archive ${name}`, 3_600_000);
  if (result.error) throw new Error(`${name}: ${result.error}`);
  if (result.size !== result.written) throw new Error(`${name}: ${result.size} bytes in the file, ${result.written} written`);
  const path = join(folder, name);
  const test = spawnSync('unzip', ['-tqq', path], { encoding: 'utf8' });
  if (test.status !== 0) throw new Error(`${name} fails unzip -t: ${test.stdout}${test.stderr}`);
  rmSync(path);
  return result;
}

// The pool's bytes from the page, written as the same ENTRIES files into a folder.
async function writeFolder(page, folder) {
  const pool = await page.evaluate(async () => Promise.all(globalThis.benchPool.map(async (blob) => {
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let text = '';
    for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
    return btoa(text);
  })));
  const buffers = pool.map((base64) => Buffer.from(base64, 'base64'));
  mkdirSync(join(folder, 'bilder'), { recursive: true });
  for (let i = 0; i < ENTRIES; i += 1) writeFileSync(join(folder, entryName(i)), buffers[i % buffers.length]);
}

// A fresh host: the pool made, the renderer's peak read, count pictures written by our writer,
// the peak read again.
async function memoryRun(count, hosts) {
  const home = makeHome();
  try {
    const host = await launchHost({ home });
    hosts.push(host);
    await preparePage(host.page);
    await installOurs(host.page, count);
    const renderer = rendererOf(host.child.pid);
    const before = peakBytes(renderer);
    const result = await runJob(host.page, host.folderPath, `memory-${count}.zip`);
    const after = peakBytes(renderer);
    await host.stop();
    hosts.splice(hosts.indexOf(host), 1);
    return { before, after, bytes: result.written, time: result.time };
  } finally {
    removeHome(home);
  }
}

await runBench(async ({ home, hosts }) => {
  const space = spawnSync('df', ['-h', home], { encoding: 'utf8' }).stdout.trim().split('\n').pop();
  console.log(`disk where the files go: ${space}`);

  const crc = measureCrc();
  console.log(`CRC-32 over ${mib(CRC_BYTES)} in Node: ours ${seconds(crc.ours)} (${rate(CRC_BYTES, crc.ours)}), zlib.crc32 ${seconds(crc.zlib)} (${rate(CRC_BYTES, crc.zlib)}); ours takes ${(crc.ours / crc.zlib).toFixed(1)}× zlib's time`);

  const index = await measureIndex(home);
  console.log(`2. ${INDEX_ENTRIES} entries (${mib(index.bytes)}, ZIP64 end records): indexZip over the file as a Blob ${index.ours.toFixed(0)} ms, unzip -l ${index.unzip.toFixed(0)} ms (medians of 5); ratio ${(index.ours / index.unzip).toFixed(2)}`);
  rmSync(index.path);

  // 1. The 2-GB-class run in a fresh host, its memory read first; then fflate in the same page.
  const host = await launchHost({ home });
  hosts.push(host);
  const { page } = host;
  await preparePage(page);
  const source = join(home, 'quelle');
  await writeFolder(page, source);
  const total = ENTRIES * ENTRY_BYTES;
  console.log(`1. ${ENTRIES} pictures of ${ENTRY_BYTES / 1024} KiB (${POOL} distinct random JPEG-like blobs), ${mib(total)} in all`);
  await installOurs(page, ENTRIES);
  const renderer = rendererOf(host.child.pid);
  const before = peakBytes(renderer);
  const ours = await runJob(page, host.folderPath, 'ours.zip');
  const after = peakBytes(renderer);
  console.log(`   createZipStreamWriter into the save dialog's stream: ${seconds(ours.time)} (${rate(total, ours.time)}), archive ${mib(ours.written)}`);

  const copy = join(home, 'kopie');
  const cp = timed('cp', ['-r', source, copy]);
  rmSync(copy, { recursive: true, force: true });
  console.log(`   cp -r of the folder: ${seconds(cp)} (${rate(total, cp)}); our writer at ${(cp / ours.time).toFixed(2)}× cp's speed (target ≥ 0.8)`);

  await installFflate(page, ENTRIES);
  const fflate = await runJob(page, host.folderPath, 'fflate.zip');
  console.log(`   fflate Zip + ZipPassThrough into the same kind of stream: ${seconds(fflate.time)} (${rate(total, fflate.time)}), archive ${mib(fflate.written)}; ours takes ${(ours.time / fflate.time).toFixed(2)}× its time`);

  const infoZip = join(home, 'infozip.zip');
  const zipTime = timed('zip', ['-0', '-q', '-r', infoZip, '.'], { cwd: source });
  console.log(`   Info-ZIP zip -0 -q -r: ${seconds(zipTime)} (${rate(total, zipTime)}), archive ${mib(statSync(infoZip).size)}; ours takes ${(ours.time / zipTime).toFixed(2)}× its time`);
  rmSync(infoZip);
  await host.stop();
  hosts.length = 0;
  rmSync(source, { recursive: true, force: true });

  const small = await memoryRun(SMALL_ENTRIES, hosts);
  console.log(`   renderer VmHWM, fresh host each: ${SMALL_ENTRIES} pictures (${mib(small.bytes)}): ${mib(small.before)} before, ${mib(small.after)} after (+${mib(small.after - small.before)}); ${ENTRIES} pictures (${mib(ours.written)}): ${mib(before)} before, ${mib(after)} after (+${mib(after - before)})`);
});
