// The ZIP writers: every header field of a small archive, the kinds of entry data, progress, the
// entry-name check, the 4 GiB entry limit, ZIP64 records and extra fields with small thresholds and
// at the real 65,535-entry boundary, and the real outputs checked by unzip -t, zipinfo and Python's
// zipfile: a small archive, 70,000 entries and an archive past 4 GiB written as a sparse file.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, rmSync, statSync, writeFileSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import * as zlib from 'node:zlib';
import { germanText } from '../../www/js/i18n/index.js';
import { crc32, crc32Begin, crc32End, crc32Update } from '../../www/js/formats/crc32.js';
import {
  assertSafeEntryName, buildZip, createZipStreamWriter, dataBytesOf, entryNameProblem, isPlainFileName, ZIP_LIMITS,
} from '../../www/js/formats/index.js';
import { crc32OfData } from '../../www/js/formats/zip-records.js';

const work = mkdtempSync(join(tmpdir(), 'quarnel-zip-'));
after(() => rmSync(work, { recursive: true, force: true }));

const utf8 = (text) => new TextEncoder().encode(text);
const text = (bytes) => new TextDecoder().decode(bytes);
const germanWith = (key, values) => germanText(key).replace(/\{(\w+)\}/g, (_, name) => values[name]);

// Sinks: one keeping every byte, one keeping only the count and the tail, one writing a real file
// at explicit positions that leaves holes for chunks of the shared zero buffer.
function memorySink() {
  const chunks = [];
  return {
    writes: 0,
    async write(chunk) {
      this.writes += 1;
      chunks.push(chunk instanceof Uint8Array ? chunk.slice() : new Uint8Array(await chunk.arrayBuffer()));
    },
    bytes: () => new Uint8Array(Buffer.concat(chunks)),
  };
}

function tailSink(keep = 256) {
  let tail = new Uint8Array(0);
  return {
    size: 0,
    async write(chunk) {
      this.size += chunk.length;
      const joined = new Uint8Array(tail.length + chunk.length);
      joined.set(tail);
      joined.set(chunk, tail.length);
      tail = joined.slice(Math.max(0, joined.length - keep));
    },
    tail: () => tail,
  };
}

const ZERO = new Uint8Array(1 << 20);

function fileSink(path) {
  const fd = openSync(path, 'w');
  return {
    position: 0,
    async write(data) {
      const chunk = data instanceof Blob ? new Uint8Array(await data.arrayBuffer()) : data;
      if (chunk.buffer !== ZERO.buffer) writeSync(fd, chunk, 0, chunk.length, this.position);
      this.position += chunk.length;
    },
    close: () => closeSync(fd),
  };
}

// Data of a given size read as a stream of chunks of the shared zero buffer, like a Blob.
const zeros = (size) => ({
  size,
  streamed: 0,
  stream() {
    this.streamed += 1;
    let left = size;
    return new ReadableStream({
      pull(controller) {
        if (left === 0) return controller.close();
        const length = Math.min(left, ZERO.length);
        left -= length;
        controller.enqueue(ZERO.subarray(0, length));
      },
    });
  },
});

// The CRC-32 of n zero bytes: zlib's when Node has it (a few hundred milliseconds for 4 GiB),
// else the page's own.
function zerosCrc(n) {
  let state = typeof zlib.crc32 === 'function' ? 0 : crc32Begin();
  for (let left = n; left > 0; left -= ZERO.length) {
    const piece = ZERO.subarray(0, Math.min(left, ZERO.length));
    state = typeof zlib.crc32 === 'function' ? zlib.crc32(piece, state) : crc32Update(state, piece);
  }
  return typeof zlib.crc32 === 'function' ? state : crc32End(state);
}

async function streamed(entries, options) {
  const sink = memorySink();
  const writer = createZipStreamWriter(sink, options);
  for (const { name, data } of entries) await writer.add(name, data);
  const total = await writer.finish();
  const bytes = sink.bytes();
  assert.equal(total, bytes.length, 'finish() counts every byte written');
  return bytes;
}

const built = async (entries) => new Uint8Array(await (await buildZip(entries)).arrayBuffer());

// An independent reading of the records, to check the writers field by field.
const u64 = (view, at) => view.getUint32(at + 4, true) * 2 ** 32 + view.getUint32(at, true);

function readEnd(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const at = bytes.length - 22;
  const end = {
    signature: view.getUint32(at, true), disk: view.getUint16(at + 4, true), directoryDisk: view.getUint16(at + 6, true),
    diskEntries: view.getUint16(at + 8, true), totalEntries: view.getUint16(at + 10, true),
    directorySize: view.getUint32(at + 12, true), directoryOffset: view.getUint32(at + 16, true),
    commentLength: view.getUint16(at + 20, true),
  };
  let zip64 = null;
  let locator = null;
  if (at >= 20 && view.getUint32(at - 20, true) === 0x07064b50) {
    const l = at - 20;
    locator = {
      at: l, disk: view.getUint32(l + 4, true), zip64EndOffset: u64(view, l + 8), totalDisks: view.getUint32(l + 16, true),
    };
    const z = l - 56;
    zip64 = {
      at: z, signature: view.getUint32(z, true), recordSize: u64(view, z + 4), versionMadeBy: view.getUint16(z + 12, true),
      versionNeeded: view.getUint16(z + 14, true), disk: view.getUint32(z + 16, true), directoryDisk: view.getUint32(z + 20, true),
      diskEntries: u64(view, z + 24), totalEntries: u64(view, z + 32), directorySize: u64(view, z + 40),
      directoryOffset: u64(view, z + 48),
    };
  }
  return { end, zip64, locator };
}

function readCentral(bytes, offset, count) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const headers = [];
  let at = offset;
  for (let i = 0; i < count; i += 1) {
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    headers.push({
      at,
      signature: view.getUint32(at, true), versionMadeBy: view.getUint16(at + 4, true), versionNeeded: view.getUint16(at + 6, true),
      flags: view.getUint16(at + 8, true), method: view.getUint16(at + 10, true), time: view.getUint16(at + 12, true),
      date: view.getUint16(at + 14, true), crc: view.getUint32(at + 16, true), compressedSize: view.getUint32(at + 20, true),
      size: view.getUint32(at + 24, true), nameLength, extraLength, commentLength: view.getUint16(at + 32, true),
      disk: view.getUint16(at + 34, true), internalAttributes: view.getUint16(at + 36, true),
      externalAttributes: view.getUint32(at + 38, true), localHeaderOffset: view.getUint32(at + 42, true),
      name: text(bytes.subarray(at + 46, at + 46 + nameLength)),
      extra: [...bytes.subarray(at + 46 + nameLength, at + 46 + nameLength + extraLength)],
    });
    at += 46 + nameLength + extraLength + headers.at(-1).commentLength;
  }
  return { headers, end: at };
}

function readLocal(bytes, at) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const nameLength = view.getUint16(at + 26, true);
  const extraLength = view.getUint16(at + 28, true);
  const size = view.getUint32(at + 22, true);
  const start = at + 30 + nameLength + extraLength;
  return {
    signature: view.getUint32(at, true), versionNeeded: view.getUint16(at + 4, true), flags: view.getUint16(at + 6, true),
    method: view.getUint16(at + 8, true), time: view.getUint16(at + 10, true), date: view.getUint16(at + 12, true),
    crc: view.getUint32(at + 14, true), compressedSize: view.getUint32(at + 18, true), size, nameLength, extraLength,
    name: text(bytes.subarray(at + 30, at + 30 + nameLength)), data: bytes.slice(start, start + size), next: start + size,
  };
}

// The entries of an archive small enough to hold in memory, through its central directory.
function entriesOf(bytes) {
  const { end, zip64 } = readEnd(bytes);
  const count = zip64 ? zip64.totalEntries : end.totalEntries;
  const offset = zip64 ? zip64.directoryOffset : end.directoryOffset;
  return readCentral(bytes, offset, count).headers.map((header) => {
    const extraOffset = header.extra.length ? u64(new DataView(Uint8Array.from(header.extra).buffer), 4) : null;
    const local = readLocal(bytes, extraOffset ?? header.localHeaderOffset);
    return { ...header, local };
  });
}

// Outside tools; a case skips with a message only when its tool is not installed.
const missing = (command) => (spawnSync(command, ['-h'], { stdio: 'ignore' }).error?.code === 'ENOENT'
  ? `${command} is not installed (scripts/setup.sh --with-tests installs it)` : null);
const TOOLS = { unzip: missing('unzip'), zipinfo: missing('zipinfo'), python3: missing('python3') };

function run(command, args) {
  const result = spawnSync(command, args, { encoding: 'utf8', maxBuffer: 64 << 20, env: { ...process.env, LC_ALL: 'C.UTF-8' } });
  assert.equal(result.status, 0, `${command} ${args.join(' ')}:\n${result.stdout}\n${result.stderr}`);
  return result.stdout;
}

// Python's zipfile, one run for several archives: for each, the entry count, the CRC check of every
// entry (testzip) or of the entries named in check, and the central-directory facts of the entries
// named in report (all when not given).
const PYTHON = `
import json, sys, zipfile
def examine(path, check='all', report=None):
    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
        bad = archive.testzip() if check == 'all' else None
        if check != 'all':
            for name in check:
                archive.read(name)
        chosen = infos if report is None else [archive.getinfo(name) for name in report]
        return {'count': len(infos), 'bad': bad, 'entries': [
            {'name': i.filename, 'offset': i.header_offset, 'create': i.create_version, 'extract': i.extract_version,
             'extra': i.extra.hex(), 'crc': i.CRC, 'size': i.file_size, 'compressed': i.compress_size,
             'flags': i.flag_bits, 'method': i.compress_type} for i in chosen]}
print(json.dumps([examine(**job) for job in json.loads(sys.argv[1])]))
`;
const python = (jobs) => JSON.parse(run('python3', ['-c', PYTHON, JSON.stringify(jobs)]));

const TWO = [
  { name: 'a.txt', data: 'Hallo' },
  { name: 'Fundstücke/ä.json', data: { ok: true, n: [1, 2] } },
];

describe('a two-entry archive', () => {
  test('both writers write the same bytes, every field as laid down', async () => {
    const fromBuilder = await built(TWO);
    const fromStream = await streamed(TWO);
    assert.deepEqual(fromStream, fromBuilder);
    const bytes = fromBuilder;
    const datas = [utf8('Hallo'), utf8('{"ok":true,"n":[1,2]}')];
    const names = TWO.map(({ name }) => utf8(name));
    const localCommon = { signature: 0x04034b50, versionNeeded: 20, flags: 0x0800, method: 0, time: 0, date: 0, extraLength: 0 };
    let at = 0;
    const offsets = [];
    for (const [i, data] of datas.entries()) {
      const local = readLocal(bytes, at);
      offsets.push(at);
      assert.deepEqual(local, {
        ...localCommon, crc: crc32(data), compressedSize: data.length, size: data.length, nameLength: names[i].length,
        name: TWO[i].name, data, next: at + 30 + names[i].length + data.length,
      });
      at = local.next;
    }
    const { headers, end: directoryEnd } = readCentral(bytes, at, 2);
    headers.forEach((header, i) => assert.deepEqual(header, {
      at: header.at, signature: 0x02014b50, versionMadeBy: 20, versionNeeded: 20, flags: 0x0800, method: 0, time: 0, date: 0,
      crc: crc32(datas[i]), compressedSize: datas[i].length, size: datas[i].length, nameLength: names[i].length,
      extraLength: 0, commentLength: 0, disk: 0, internalAttributes: 0, externalAttributes: 0,
      localHeaderOffset: offsets[i], name: TWO[i].name, extra: [],
    }));
    assert.equal(directoryEnd, bytes.length - 22, 'the end record follows the directory');
    assert.deepEqual(readEnd(bytes), {
      end: {
        signature: 0x06054b50, disk: 0, directoryDisk: 0, diskEntries: 2, totalEntries: 2,
        directorySize: directoryEnd - at, directoryOffset: at, commentLength: 0,
      },
      zip64: null,
      locator: null,
    });
  });

  test('the builder gives a Blob of type application/zip', async () => {
    assert.equal((await buildZip(TWO)).type, 'application/zip');
  });
});

describe('entry data', () => {
  const blobLike = { size: 3, stream: () => new Blob(['xyz']).stream() };
  const cases = [
    ['empty text', '', new Uint8Array(0)],
    ['empty bytes', new Uint8Array(0), new Uint8Array(0)],
    ['empty Blob', new Blob([]), new Uint8Array(0)],
    ['text as UTF-8', 'Grüße, Münze', utf8('Grüße, Münze')],
    ['bytes', Uint8Array.of(0, 255, 7), Uint8Array.of(0, 255, 7)],
    ['an ArrayBuffer', Uint8Array.of(9, 8).buffer, Uint8Array.of(9, 8)],
    ['a view on part of a buffer', new Uint8Array(Uint8Array.of(1, 2, 3, 4).buffer, 1, 2), Uint8Array.of(2, 3)],
    ['a Blob', new Blob(['ab', Uint8Array.of(0)]), Uint8Array.of(97, 98, 0)],
    ['a Blob-like', blobLike, utf8('xyz')],
    ['an object as compact JSON', { fundgangId: 'w1', items: [1, 'ä'] }, utf8('{"fundgangId":"w1","items":[1,"ä"]}')],
    ['an array as JSON', [1, null], utf8('[1,null]')],
    ['a number as JSON', 42, utf8('42')],
    ['null as JSON', null, utf8('null')],
  ];
  for (const [label, data, expected] of cases) {
    test(label, async () => {
      for (const bytes of [await built([{ name: 'x', data }]), await streamed([{ name: 'x', data }])]) {
        const [entry] = entriesOf(bytes);
        assert.deepEqual(entry.local.data, expected);
        assert.equal(entry.crc, crc32(expected));
        assert.equal(entry.size, expected.length);
        if (expected.length === 0) assert.equal(entry.crc, 0, 'an empty entry has CRC-32 0');
      }
    });
  }

  test('dataBytesOf keeps Blobs as they are and makes bytes of the rest', async () => {
    const blob = new Blob(['q']);
    assert.equal(dataBytesOf(blob), blob);
    assert.deepEqual(dataBytesOf({ a: 'b' }), utf8('{"a":"b"}'));
    assert.deepEqual(await crc32OfData(blob), { crc: crc32(utf8('q')), size: 1 });
  });
});

test('the builder reports progress after each entry', async () => {
  const calls = [];
  await buildZip([{ name: 'a', data: 'x' }, { name: 'b/c', data: new Blob(['y']) }, { name: 'd', data: {} }], {
    onProgress: (...args) => calls.push(args),
  });
  assert.deepEqual(calls, [[1, 3, 'a'], [2, 3, 'b/c'], [3, 3, 'd']]);
});

describe('entry names', () => {
  const UNSAFE = [
    ['../a', 'parent'], ['a/../b', 'parent'], ['a\\..\\b', 'parent'], ['..', 'parent'], ['a/..', 'parent'],
    ['/abs', 'absolute'], ['\\abs', 'absolute'], ['C:x', 'drive'], ['c:\\x', 'drive'],
    ['a\u0000b', 'control'], ['a\nb', 'control'], ['a\u001fb', 'control'], ['a\u007fb', 'control'],
    ['', 'empty'], [undefined, 'notText'], ['ä'.repeat(32768), 'tooLong'],
  ];
  const SAFE = ['a.txt', 'Fundstücke/ä.json', 'pictures/2024/x.jpg', 'a..b', '..a', 'a/...', 'dir/', 'Fund 12:30.txt', '€'.repeat(21845)];

  test('the check names the reason, or null for a safe name', () => {
    for (const [name, reason] of UNSAFE) assert.equal(entryNameProblem(name), reason, JSON.stringify(name));
    for (const name of SAFE) assert.equal(entryNameProblem(name), null, name.slice(0, 20));
  });

  test('both writers refuse unsafe names, the stream writer before writing anything', async () => {
    for (const [name] of UNSAFE) {
      const expected = { message: germanWith('zip.unsafeName', { name: String(name) }) };
      assert.throws(() => assertSafeEntryName(name), expected);
      await assert.rejects(buildZip([{ name: 'ok', data: 'x' }, { name, data: 'x' }]), expected);
      const sink = memorySink();
      const writer = createZipStreamWriter(sink);
      await writer.add('ok', 'x');
      const before = sink.bytes();
      await assert.rejects(writer.add(name, 'x'), expected);
      assert.deepEqual(sink.bytes(), before, JSON.stringify(name));
      // A refused entry leaves the writer usable.
      await writer.add('after', 'y');
      await writer.finish();
      assert.deepEqual(entriesOf(sink.bytes()).map((entry) => entry.name), ['ok', 'after']);
    }
  });

  test('a plain file name is one segment naming a file', () => {
    const plain = ['backup.json', 'Fund ä.jpg', '..x', 'x..'];
    const notPlain = ['', '.', '..', 'a/b', 'a\\b', '/a', 'C:a', 'a\u0000', 'a\tb', 'a\u007f', undefined, 5];
    for (const name of plain) assert.equal(isPlainFileName(name), true, name);
    for (const name of notPlain) assert.equal(isPlainFileName(name), false, JSON.stringify(name));
  });
});

test('an entry of 4 GiB or more is refused before anything is written or read', async () => {
  for (const size of [ZIP_LIMITS.size, 2 ** 32, 5 * 2 ** 30]) {
    const sink = memorySink();
    const writer = createZipStreamWriter(sink);
    const data = zeros(size);
    await assert.rejects(writer.add('big.bin', data), { message: germanWith('zip.tooLarge', { name: 'big.bin' }) });
    assert.equal(data.streamed, 0, 'the data is not read');
    assert.equal(sink.writes, 0, 'nothing is written');
  }
});

test('data that changes between the CRC pass and the copy breaks the archive for good', async () => {
  let reads = 0;
  const shifty = { size: 4, stream: () => new Blob([(reads += 1) === 1 ? 'abcd' : 'abcde']).stream() };
  const writer = createZipStreamWriter(memorySink());
  const failure = { message: germanWith('zip.checkFailed', { name: 's' }) };
  await assert.rejects(writer.add('s', shifty), failure);
  await assert.rejects(writer.add('next', 'x'), failure);
  await assert.rejects(writer.finish(), failure);
});

test("a Blob-like's data is copied in its stream's own chunks", async () => {
  const pieces = [utf8('erste'), utf8('zweite'), utf8('dritte')];
  let queue = [...pieces];
  const source = {
    size: 17,
    stream: () => new ReadableStream({ pull(controller) { const next = queue.shift(); if (next) controller.enqueue(next); else controller.close(); } }),
  };
  const sizes = [];
  const writer = createZipStreamWriter({ write: async (chunk) => { sizes.push(chunk.length); } }, {
    checksum: async (data) => { const result = await crc32OfData(data); queue = [...pieces]; return result; },
  });
  await writer.add('teile.txt', source);
  assert.deepEqual(sizes, [30 + 9, 5, 6, 6]);
});

test('a Blob goes to the file in one write after its header, and the archive holds its bytes', async () => {
  const written = [];
  const sink = memorySink();
  const writer = createZipStreamWriter({ write: async (chunk) => { written.push(chunk instanceof Blob ? 'blob' : chunk.length); await sink.write(chunk); } });
  const picture = new Blob([new Uint8Array(300_000).fill(7)]);
  await writer.add('bild.jpg', picture);
  assert.deepEqual(written, [30 + 8, 'blob']);
  await writer.finish();
  const bytes = sink.bytes();
  assert.equal(bytes.slice(38, 38 + 300_000).every((byte) => byte === 7), true);
});

test('calls made without waiting run in order', async () => {
  const sink = memorySink();
  const writer = createZipStreamWriter(sink);
  const names = ['1', '2', '3', '4'];
  const adds = names.map((name) => writer.add(name, new Blob([name.repeat(3)])));
  const total = await writer.finish();
  await Promise.all(adds);
  assert.equal(total, sink.bytes().length);
  assert.deepEqual(entriesOf(sink.bytes()).map((entry) => text(entry.local.data)), ['111', '222', '333', '444']);
  await assert.rejects(writer.add('late', 'x'));
});

describe('ZIP64 records', () => {
  // Entry i is 'e<i>' holding 10 bytes: each local header plus data takes 42 bytes, each central
  // header 48 (58 with the ZIP64 extra).
  const entries = (count, nameLength = 2) => Array.from({ length: count }, (_, i) => ({
    name: `e${i}`.padEnd(nameLength, '_'), data: '0123456789',
  }));
  const cases = [
    { label: 'one entry below the count threshold', thresholds: { entries: 3 }, count: 2, zip64: false, entryZip64: [false, false] },
    { label: 'the count threshold reached', thresholds: { entries: 3 }, count: 3, zip64: true, entryZip64: [false, false, false] },
    // Local headers at 0, 42, 84; the directory at 126, 144 bytes long without ZIP64 extras.
    { label: 'a local header offset at the threshold', thresholds: { offset: 84 }, count: 3, zip64: true, entryZip64: [false, false, true] },
    { label: 'a local header offset past the threshold', thresholds: { offset: 30 }, count: 3, zip64: true, entryZip64: [false, true, true] },
    { label: 'the directory offset at the threshold', thresholds: { offset: 126 }, count: 3, zip64: true, entryZip64: [false, false, false] },
    { label: 'the directory offset and size below the threshold', thresholds: { offset: 145 }, count: 3, zip64: false, entryZip64: [false, false, false] },
    // One entry with a 200-byte name: the directory starts at 240 and is 246 bytes long.
    { label: 'the directory size alone at the threshold', thresholds: { offset: 246 }, count: 1, nameLength: 200, zip64: true, entryZip64: [false] },
    { label: 'the directory size below the threshold', thresholds: { offset: 247 }, count: 1, nameLength: 200, zip64: false, entryZip64: [false] },
  ];
  const written = [];
  for (const { label, thresholds, count, nameLength, zip64, entryZip64 } of cases) {
    test(label, async () => {
      const list = entries(count, nameLength);
      const bytes = await streamed(list, { thresholds });
      const { end, zip64: record, locator } = readEnd(bytes);
      const listed = entriesOf(bytes);
      assert.deepEqual(listed.map((entry) => entry.name), list.map((entry) => entry.name));
      for (const [i, entry] of listed.entries()) {
        const offset = i * (30 + list[0].name.length + 10);
        const expectZip64 = entryZip64[i];
        assert.equal(entry.versionMadeBy, expectZip64 ? 45 : 20, `entry ${i} made by`);
        assert.equal(entry.versionNeeded, expectZip64 ? 45 : 20, `entry ${i} needs`);
        assert.equal(entry.localHeaderOffset, expectZip64 ? 0xffffffff : offset, `entry ${i} offset field`);
        const extra = expectZip64 ? [1, 0, 8, 0, offset, 0, 0, 0, 0, 0, 0, 0] : [];
        assert.deepEqual(entry.extra, extra, `entry ${i} extra`);
        assert.equal(entry.local.versionNeeded, 20);
        assert.equal(text(entry.local.data), '0123456789');
      }
      const directoryOffset = count * (30 + list[0].name.length + 10);
      const directorySize = bytes.length - directoryOffset - 22 - (zip64 ? 76 : 0);
      if (!zip64) {
        assert.equal(record, null);
        assert.equal(locator, null);
        assert.deepEqual([end.totalEntries, end.diskEntries, end.directoryOffset, end.directorySize], [count, count, directoryOffset, directorySize]);
      } else {
        assert.deepEqual(record, {
          at: directoryOffset + directorySize, signature: 0x06064b50, recordSize: 44, versionMadeBy: 45, versionNeeded: 45,
          disk: 0, directoryDisk: 0, diskEntries: count, totalEntries: count, directorySize, directoryOffset,
        });
        assert.deepEqual(locator, { at: record.at + 56, disk: 0, zip64EndOffset: record.at, totalDisks: 1 });
        const limit = thresholds.offset ?? Infinity;
        assert.deepEqual(end, {
          signature: 0x06054b50, disk: 0, directoryDisk: 0, diskEntries: 0xffff, totalEntries: 0xffff,
          directorySize: directorySize >= limit ? 0xffffffff : directorySize,
          directoryOffset: directoryOffset >= limit ? 0xffffffff : directoryOffset,
          commentLength: 0,
        });
      }
      const path = join(work, `thresholds-${written.length}.zip`);
      writeFileSync(path, bytes);
      written.push({ path, names: list.map((entry) => entry.name), entrySize: 30 + list[0].name.length + 10 });
    });
  }

  test('Python reads each of these archives', (t) => {
    if (TOOLS.python3) return t.skip(TOOLS.python3);
    const reports = python(written.map(({ path }) => ({ path })));
    for (const [i, report] of reports.entries()) {
      assert.equal(report.bad, null, written[i].path);
      assert.deepEqual(report.entries.map((entry) => [entry.name, entry.offset]), written[i].names.map((name, n) => [name, n * written[i].entrySize]));
    }
  });

  // The classic count field holds at most 65,534 entries; 65,535 is the all-ones value a reader takes
  // as "see ZIP64", so that count already needs the ZIP64 record. (One below is the small-threshold
  // case above; 70,000 entries are checked with outside tools below.)
  test('65,535 entries with the real thresholds', async () => {
    const sink = tailSink();
    const writer = createZipStreamWriter(sink);
    for (let i = 0; i < 65_535; i += 1) await writer.add(`${i}`, '');
    assert.equal(await writer.finish(), sink.size);
    const { end, zip64: record } = readEnd(sink.tail());
    assert.deepEqual([end.totalEntries, end.diskEntries, record?.totalEntries, record?.diskEntries], [0xffff, 0xffff, 65_535, 65_535]);
  });
});

describe('outside tools on real files', () => {
  test('a small archive', async (t) => {
    const entries = [...TWO, { name: 'leer', data: '' }, { name: 'bild.bin', data: new Blob([Uint8Array.of(1, 2, 3)]) }];
    const paths = { builder: join(work, 'small-built.zip'), stream: join(work, 'small-stream.zip') };
    const sink = fileSink(paths.stream);
    const writer = createZipStreamWriter(sink);
    for (const { name, data } of entries) await writer.add(name, data);
    const total = await writer.finish();
    sink.close();
    assert.equal(statSync(paths.stream).size, total);
    const blob = await buildZip(entries);
    const fd = openSync(paths.builder, 'w');
    writeSync(fd, new Uint8Array(await blob.arrayBuffer()));
    closeSync(fd);
    for (const path of Object.values(paths)) {
      await t.test(`unzip -t ${path}`, (tt) => {
        if (TOOLS.unzip) return tt.skip(TOOLS.unzip);
        assert.match(run('unzip', ['-t', path]), /No errors detected/);
      });
      await t.test(`zipinfo ${path}`, (tt) => {
        if (TOOLS.zipinfo) return tt.skip(TOOLS.zipinfo);
        const out = run('zipinfo', ['-v', path]);
        assert.match(out, /central directory contains 4 entries/);
        assert.equal(out.match(/version of encoding software:\s+2\.0/g)?.length, 4);
        assert.equal(out.match(/minimum software version required to extract:\s+2\.0/g)?.length, 4);
        assert.equal(out.match(/compression method:\s+none \(stored\)/g)?.length, 4);
        assert.equal(out.match(/extended local header:\s+no/g)?.length, 4);
      });
    }
    await t.test('Python zipfile', (tt) => {
      if (TOOLS.python3) return tt.skip(TOOLS.python3);
      for (const report of python(Object.values(paths).map((path) => ({ path })))) {
        assert.equal(report.bad, null);
        assert.deepEqual(report.entries.map((entry) => [entry.name, entry.size, entry.flags, entry.method, entry.create, entry.extract]), [
          ['a.txt', 5, 0x800, 0, 20, 20], ['Fundstücke/ä.json', 21, 0x800, 0, 20, 20], ['leer', 0, 0x800, 0, 20, 20], ['bild.bin', 3, 0x800, 0, 20, 20],
        ]);
        assert.equal(report.entries[2].crc, 0);
      }
    });
  });

  test('70,000 entries carry the ZIP64 end record', async (t) => {
    const path = join(work, 'many.zip');
    const sink = fileSink(path);
    const writer = createZipStreamWriter(sink);
    for (let i = 0; i < 70_000; i += 1) await writer.add(`funde/${i}.json`, { i });
    const total = await writer.finish();
    sink.close();
    assert.equal(statSync(path).size, total);
    await t.test('unzip -t', (tt) => {
      if (TOOLS.unzip) return tt.skip(TOOLS.unzip);
      assert.match(run('unzip', ['-tqq', path]), /^$/);
    });
    await t.test('zipinfo', (tt) => {
      if (TOOLS.zipinfo) return tt.skip(TOOLS.zipinfo);
      assert.match(run('zipinfo', ['-t', path]), /^70000 files,/);
    });
    await t.test('Python zipfile', (tt) => {
      if (TOOLS.python3) return tt.skip(TOOLS.python3);
      const [report] = python([{ path, check: 'all', report: ['funde/0.json', 'funde/69999.json'] }]);
      assert.equal(report.count, 70_000);
      assert.equal(report.bad, null);
      assert.deepEqual(report.entries.map((entry) => entry.size), [7, 11]);
    });
  });

  // Past 4 GiB: the largest entry allowed (4 GiB - 1 byte of zeros) puts the next local headers
  // beyond 0xFFFFFFFF. The file is sparse (the zeros are never written) and the zeros' CRC-32 is
  // taken by zlib rather than by the page's table CRC, which is tested above on real data.
  test('an archive past 4 GiB', async (t) => {
    const path = join(work, 'big.zip');
    const padding = zeros(ZIP_LIMITS.size - 1);
    const sink = fileSink(path);
    const writer = createZipStreamWriter(sink, {
      checksum: (source) => (source === padding ? { crc: zerosCrc(padding.size), size: padding.size } : crc32OfData(source)),
    });
    await writer.add('vorher.txt', 'vor dem Polster');
    await writer.add('polster.bin', padding);
    const after = [['danach.txt', 'nach 4 GiB'], ['leer', ''], ['fund.json', { fundgangId: 'w7' }]];
    for (const [name, data] of after) await writer.add(name, data);
    const total = await writer.finish();
    sink.close();
    assert.equal(statSync(path).size, total);
    assert.ok(total > 2 ** 32);
    const firstAfter = 30 + 10 + 15 + 30 + 11 + padding.size;
    assert.ok(firstAfter > 0xffffffff);
    await t.test('unzip -t on the entries past 4 GiB', (tt) => {
      if (TOOLS.unzip) return tt.skip(TOOLS.unzip);
      const out = run('unzip', ['-t', path, 'vorher.txt', ...after.map(([name]) => name)]);
      assert.match(out, /No errors detected/);
      assert.equal(out.match(/OK/g)?.length, 4);
    });
    await t.test('zipinfo', (tt) => {
      if (TOOLS.zipinfo) return tt.skip(TOOLS.zipinfo);
      const out = run('zipinfo', ['-v', path, 'danach.txt']);
      assert.match(out, new RegExp(`offset of local header from start of archive:\\s+${firstAfter}\\b`));
      assert.match(out, /version of encoding software:\s+4\.5/);
      assert.match(out, /minimum software version required to extract:\s+4\.5/);
      assert.match(out, /subfield with ID 0x0001/);
    });
    await t.test('Python zipfile', (tt) => {
      if (TOOLS.python3) return tt.skip(TOOLS.python3);
      // Every entry but the padding is read back and its CRC checked.
      const [report] = python([{
        path,
        check: ['vorher.txt', ...after.map(([name]) => name)],
        report: ['vorher.txt', 'polster.bin', ...after.map(([name]) => name)],
      }]);
      assert.equal(report.count, 5);
      const [before, pad, next] = report.entries;
      assert.deepEqual([before.offset, before.create, before.extra], [0, 20, '']);
      assert.deepEqual([pad.offset, pad.create, pad.size, pad.crc], [55, 20, ZIP_LIMITS.size - 1, zerosCrc(padding.size)]);
      const extra = Buffer.alloc(12);
      extra.writeUInt16LE(1, 0);
      extra.writeUInt16LE(8, 2);
      extra.writeBigUInt64LE(BigInt(firstAfter), 4);
      assert.deepEqual([next.offset, next.create, next.extract, next.extra], [firstAfter, 45, 45, extra.toString('hex')]);
    });
  });
});
