// The ZIP reader against damaged and hostile archives: truncations, changed header bytes, values
// pointing outside the file, overlapping entries, bombs and names leaving the target, then seeded
// random damage. Every case is indexed and extracted into an in-memory folder; each must end
// either with the archive's files or with one of the reader's catalogue messages, never another
// exception, never a path outside the folder, never more bytes made or read than the limits allow.
import assert from 'node:assert/strict';
import { posix } from 'node:path';
import { test } from 'node:test';
import { deflateRawSync } from 'node:zlib';
import { CATALOG } from '../../www/js/locales/catalog.js';
import { indexZip, readZipEntry } from '../../www/js/formats/zip-read.js';
import { countingInflate, craftZip, SparseFile, zipBytes } from '../support/zip-craft.mjs';

const TARGET = '/restore';
const LIMITS = { entryBytes: 2 ** 20 };
// What one push of the reader's smallest input piece can make beyond the recorded size.
const OVERSHOOT = 512 * 1024;
const RANDOM_CASES = 2000;

// The reader's messages: every zip text of the catalogue but the writer's own.
const MESSAGES = Object.entries(CATALOG.languages.de.messages)
  .filter(([key]) => key.startsWith('zip.') && key !== 'zip.tooLarge')
  .map(([key, text]) => [key, new RegExp(`^${text.replace(/[.*+?^$()[\]\\|]/g, '\\$&').replace(/\{[A-Za-z0-9_]+\}/g, '[^]*')}$`)]);

function readerMessage(error) {
  if (!(error instanceof Error) || error.constructor !== Error) return null;
  return MESSAGES.find(([key, pattern]) => error.code === key && pattern.test(error.message))?.[0] ?? null;
}

const json = JSON.stringify({ funds: Array.from({ length: 30 }, (_, i) => ({ id: `f-${i}`, name: 'Denar, Silber', depth: i })) });
const photo = Uint8Array.from({ length: 200 }, (_, i) => (i * 131) & 0xff);
const ENTRIES = [
  { name: 'Quarnel/data/funds-0001.json', data: json, method: 8 },
  { name: 'Quarnel/readme.txt', data: 'Quarnel-Sicherung' },
  { name: 'Bilder/1.jpg', data: photo },
  { name: 'Quarnel/empty', data: '' },
  { name: 'leer.json', data: '', method: 8 },
];
const BASES = [
  craftZip(ENTRIES),
  craftZip(ENTRIES.map((entry, i) => ({ ...entry, zip64: i % 2 === 0 })), { zip64: true, end: { count: 0xffff } }),
];

// Indexes and extracts one archive; returns 'ok' or the reader message's key.
async function extract(bytes, counter) {
  const file = SparseFile.fromBytes(bytes);
  const folder = new Map();
  let outcome = 'ok';
  try {
    const index = await indexZip(file);
    for (const entry of index.values()) {
      const before = counter.produced;
      let blob;
      try {
        blob = await readZipEntry(file, entry, { limits: LIMITS, inflate: counter.load });
      } finally {
        const made = counter.produced - before;
        assert.ok(made <= Math.min(entry.size, LIMITS.entryBytes) + OVERSHOOT, `${made} bytes inflated for ${entry.name}`);
      }
      assert.equal(blob.size, entry.size);
      assert.ok(blob.size <= LIMITS.entryBytes);
      const path = posix.normalize(`${TARGET}/${entry.name}`);
      assert.ok(path.startsWith(`${TARGET}/`) && !path.includes('/../'), `${entry.name} leaves the folder`);
      folder.set(path, new Uint8Array(await blob.arrayBuffer()));
    }
  } catch (error) {
    if (error instanceof assert.AssertionError) throw error;
    outcome = readerMessage(error);
    assert.ok(outcome, `not a reader message: ${error?.stack ?? error}`);
  }
  // Entries may not share bytes, so nothing is read much more often than the file holds.
  assert.ok(file.bytesRead() <= 3 * bytes.length + 256 * 1024, `${file.bytesRead()} bytes read of ${bytes.length}`);
  return { outcome, folder };
}

function patched(bytes, changes) {
  const copy = bytes.slice();
  const view = new DataView(copy.buffer);
  for (const [at, value, width] of changes) {
    if (at < 0 || at + width > copy.length) continue;
    if (width === 8) {
      view.setUint32(at, value % 2 ** 32, true);
      view.setUint32(at + 4, Math.floor(value / 2 ** 32) % 2 ** 32, true);
    } else view[`setUint${width * 8}`](at, width === 4 ? value % 2 ** 32 : value % 2 ** (width * 8), true);
  }
  return copy;
}

// Where the fixed parts of every record of an archive lie, and its offset and size fields.
function recordSpans(craft) {
  const { locals, centrals, endOffset, zip64EndOffset, locatorOffset } = craft.layout;
  const spans = [...locals.map((at) => [at, 30]), ...centrals.map((at) => [at, 46]), [endOffset, 22]];
  if (zip64EndOffset !== undefined) spans.push([zip64EndOffset, 56], [locatorOffset, 20]);
  return spans;
}

function valueFields(craft) {
  const { centrals, locals, endOffset, zip64EndOffset, locatorOffset } = craft.layout;
  const fields = [
    ...centrals.flatMap((at) => [[at + 20, 4], [at + 24, 4], [at + 42, 4], [at + 28, 2], [at + 30, 2], [at + 32, 2]]),
    ...locals.flatMap((at) => [[at + 26, 2], [at + 28, 2]]),
    [endOffset + 10, 2], [endOffset + 12, 4], [endOffset + 16, 4], [endOffset + 20, 2],
  ];
  if (zip64EndOffset !== undefined) {
    fields.push([zip64EndOffset + 32, 8], [zip64EndOffset + 40, 8], [zip64EndOffset + 48, 8], [locatorOffset + 8, 8]);
  }
  return fields;
}

function* corpus() {
  for (const [b, craft] of BASES.entries()) {
    const bytes = zipBytes(craft);
    for (let n = 0; n < bytes.length; n += 7) {
      yield [`base ${b} cut at ${n}`, bytes.subarray(0, n)];
      yield [`base ${b} without its first ${n} bytes`, bytes.subarray(n)];
    }
    for (const [start, length] of recordSpans(craft)) {
      for (let at = start; at < start + length; at += 1) {
        for (const value of [bytes[at] ^ 0xff, 0x00, 0x80]) yield [`base ${b} byte ${at} = ${value}`, patched(bytes, [[at, value, 1]])];
      }
    }
    const size = bytes.length;
    for (const [at, width] of valueFields(craft)) {
      const values = width === 2 ? [0, 1, 0xfffe, 0xffff] : [size, size - 1, 2 ** 31, 2 ** 32 - 1];
      if (width === 8) values.push(2 ** 53 - 1, 2 ** 53, 2 ** 64 - 1);
      for (const value of values) yield [`base ${b} field ${at} = ${value}`, patched(bytes, [[at, value, width]])];
    }
  }
  // Overlapping entries: two directory headers on one local header, an entry placed back over
  // another's data, one entry's data running into the next.
  const twice = BASES[0];
  yield ['two headers on one entry', patched(zipBytes(twice), [[twice.layout.centrals[1] + 42, twice.layout.locals[0], 4]]), 'zip.badEntry'];
  yield ['an entry placed back', zipBytes(craftZip([{ name: 'a', data: photo }, { name: 'b', data: photo, at: 40 }])), 'zip.badEntry'];
  yield ['data into the next entry', zipBytes(craftZip([{ name: 'a', data: 'x', compressed: 60, size: 60 }, { name: 'b', data: 'y' }])), 'zip.badEntry'];
  // Bombs: a small recorded size over 64 MiB of zeros, a recorded size DEFLATE cannot reach, one
  // above the limit, one exactly at it that inflates far beyond.
  const zeros = deflateRawSync(new Uint8Array(64 * 2 ** 20), { level: 9 });
  const bomb = (size, zip64 = false) => zipBytes(craftZip([{ name: 'bomb', method: 8, payload: zeros, size, crc: 0, zip64 }], { zip64 }));
  yield ['bomb small', bomb(100), 'zip.checkFailed'];
  yield ['bomb at the limit', bomb(LIMITS.entryBytes), 'zip.checkFailed'];
  yield ['bomb above the limit', bomb(LIMITS.entryBytes + 1), 'zip.entryTooLarge'];
  yield ['bomb 4 GiB', bomb(0xfffffff0), 'zip.entryTooLarge'];
  yield ['bomb ZIP64 1 TiB', bomb(2 ** 40, true), 'zip.entryTooLarge'];
  yield ['too large stored', zipBytes(craftZip([{ name: 'big', data: new Uint8Array(LIMITS.entryBytes + 1) }])), 'zip.entryTooLarge'];
  // Names that leave the folder.
  for (const name of ['../x', 'a/../../x', '/etc/passwd', '\\x', 'C:\\x', 'c:x', 'a\\..\\..\\x', '..', 'a/..', 'a\u0000b', '']) {
    yield [`name ${JSON.stringify(name)}`, zipBytes(craftZip([{ name: 'ok.txt', data: 'ok' }, { name, data: 'x' }])), 'zip.unsafeName'];
  }
}

// Seeded random damage: byte changes, random values in header fields, cuts, removed and repeated
// runs. mulberry32, so every run sees the same cases.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
  };
}

function* randomCases(count, seed) {
  const next = random(seed);
  const below = (n) => Math.floor(next() * n);
  for (let i = 0; i < count; i += 1) {
    const craft = BASES[below(BASES.length)];
    let bytes = zipBytes(craft);
    const rounds = 1 + below(4);
    for (let r = 0; r < rounds; r += 1) {
      const kind = below(5);
      if (kind === 0) {
        bytes = patched(bytes, [[below(bytes.length), below(256), 1]]);
      } else if (kind === 1) {
        const spans = recordSpans(craft);
        const [start, length] = spans[below(spans.length)];
        const width = [1, 2, 4][below(3)];
        bytes = patched(bytes, [[start + below(length), below(2 ** (8 * width)), width]]);
      } else if (kind === 2) {
        bytes = bytes.slice(0, below(bytes.length + 1));
      } else if (kind === 3) {
        const at = below(bytes.length + 1);
        bytes = Uint8Array.of(...bytes.subarray(0, at), ...bytes.subarray(at + 1 + below(16)));
      } else {
        const at = below(bytes.length + 1);
        const run = bytes.subarray(at, at + 1 + below(64));
        bytes = Uint8Array.of(...bytes.subarray(0, at), ...run, ...bytes.subarray(at));
      }
    }
    yield [`random ${seed}/${i}`, bytes];
  }
}

function tally(outcomes, outcome) {
  outcomes.set(outcome, (outcomes.get(outcome) ?? 0) + 1);
}

test('the undamaged archives extract completely', async () => {
  for (const craft of BASES) {
    const { outcome, folder } = await extract(zipBytes(craft), countingInflate());
    assert.equal(outcome, 'ok');
    assert.deepEqual([...folder.keys()].sort(), ENTRIES.map((entry) => `${TARGET}/${entry.name}`).sort());
    assert.equal(new TextDecoder().decode(folder.get(`${TARGET}/Quarnel/data/funds-0001.json`)), json);
  }
});

test('damaged and hostile archives end with the reader\'s messages only', async (t) => {
  for (const [label, cases] of [['made', corpus()], ['random', randomCases(RANDOM_CASES, 0x5eed)]]) {
    const outcomes = new Map();
    const counter = countingInflate();
    let count = 0;
    for (const [name, bytes, expected] of cases) {
      const { outcome } = await extract(bytes, counter).catch((error) => assert.fail(`${name}: ${error.message}`));
      if (expected) assert.equal(outcome, expected, name);
      tally(outcomes, outcome);
      count += 1;
    }
    t.diagnostic(`${label}: ${count} cases, ${counter.produced} bytes inflated; ${[...outcomes].map(([key, n]) => `${key} ${n}`).join(', ')}`);
    // Every case ended in a reader message or in a full extraction; most were refused.
    assert.ok(outcomes.size > 5);
  }
});
