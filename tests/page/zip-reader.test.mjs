// The random-access ZIP reader: archives from Python's zipfile and Info-ZIP, the end record search,
// ZIP64 records and extra fields (also for an entry beyond 4 GiB in a sparse stand-in file),
// bounds, names, methods, size and CRC checks, bombs, and that it reads only what it needs.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { deflateRawSync } from 'node:zlib';
import { message } from '../../www/js/i18n/message.js';
import { indexZip, readZipEntry, readZipJson } from '../../www/js/formats/zip-read.js';
import { countingInflate, craftManyEmpty, craftZip, SparseFile, zipBlob, zipBytes } from '../support/zip-craft.mjs';

const inflate = () => import('fflate').then((module) => module.Inflate);
const text = async (blob) => new TextDecoder().decode(await blob.arrayBuffer());

async function rejectsWith(promise, key, values = {}) {
  await assert.rejects(promise, (error) => {
    assert.equal(error.constructor, Error);
    assert.equal(error.code, key);
    assert.equal(error.message, message(key, values));
    return true;
  });
}

async function readAll(file) {
  const index = await indexZip(file);
  const contents = {};
  for (const [name, entry] of index) contents[name] = await text(await readZipEntry(file, entry, { inflate }));
  return contents;
}

const hasTool = (command, args) => spawnSync(command, args, { stdio: 'ignore' }).status === 0;
const python = hasTool('python3', ['-c', 'import zipfile']);
const infoZip = hasTool('zip', ['-v']);

function withTempDir(run) {
  const dir = mkdtempSync(join(tmpdir(), 'quarnel-zip-'));
  try {
    return run(dir);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Writes the entries with Python's zipfile: deflated unless `stored`, `force64` through
// zf.open(..., force_zip64=True); `limit` lowers zipfile's ZIP64 thresholds so even a small
// archive gets ZIP64 extra fields and end records.
const PYTHON_WRITER = `
import json, sys, warnings, zipfile
warnings.simplefilter('ignore')
out, spec = sys.argv[1], json.loads(sys.argv[2])
if spec.get('limit'):
    zipfile.ZIP64_LIMIT = spec['limit']
    zipfile.ZIP_FILECOUNT_LIMIT = 2
with zipfile.ZipFile(out, 'w', compression=zipfile.ZIP_DEFLATED) as zf:
    for e in spec['entries']:
        data = e['text'].encode()
        if e.get('force64'):
            with zf.open(e['name'], 'w', force_zip64=True) as f:
                f.write(data)
        else:
            zf.writestr(e['name'], data, compress_type=zipfile.ZIP_STORED if e.get('stored') else zipfile.ZIP_DEFLATED)
`;

function pythonZip(spec) {
  return withTempDir((dir) => {
    const out = join(dir, 'out.zip');
    execFileSync('python3', ['-c', PYTHON_WRITER, out, JSON.stringify(spec)]);
    return new Blob([readFileSync(out)]);
  });
}

const FIND_JSON = JSON.stringify({ id: 'f-1', name: 'Fibel, Bronze', notes: 'Acker am Waldrand, 2. Jh. '.repeat(40) });

test('archives written by Python zipfile are read back entry by entry', { skip: !python && 'python3 is not installed' }, async () => {
  const entries = [
    { name: 'Quarnel/data/funds-0001.json', text: FIND_JSON },
    { name: 'Quarnel/readme.txt', text: 'Sicherung', stored: true },
    { name: 'Quarnel/big.json', text: FIND_JSON.repeat(3), force64: true },
    { name: 'Quarnel/empty.txt', text: '' },
    { name: 'Bilder/Münze – Ærø.txt', text: 'Денарий' },
    { name: 'twice.txt', text: 'first' },
    { name: 'twice.txt', text: 'second' },
  ];
  const expected = Object.fromEntries(entries.map((entry) => [entry.name, entry.text]));
  for (const spec of [{ entries }, { entries, limit: 64 }]) {
    assert.deepEqual(await readAll(pythonZip(spec)), expected, spec.limit ? 'with ZIP64 records' : 'plain');
  }
});

test('an archive written by Info-ZIP zip -fz is read back, directories included', { skip: !infoZip && 'zip is not installed' }, async () => {
  const files = { 'a.txt': 'Fundgang 12', 'sub/numbers.txt': Array.from({ length: 2000 }, (_, i) => i).join('\n'), 'sub/empty': '' };
  const file = withTempDir((dir) => {
    mkdirSync(join(dir, 'in', 'sub'), { recursive: true });
    for (const [name, content] of Object.entries(files)) writeFileSync(join(dir, 'in', name), content);
    execFileSync('zip', ['-q', '-fz', '-r', join(dir, 'out.zip'), '.'], { cwd: join(dir, 'in') });
    return new Blob([readFileSync(join(dir, 'out.zip'))]);
  });
  assert.deepEqual(await readAll(file), { ...files, 'sub/': '' });
});

test('the end record is found behind up to 131,050 bytes and nowhere else', async () => {
  const entries = [{ name: 'a.txt', data: 'Silbermünze' }];
  const comment = new Uint8Array(65535).fill(0x2d);
  const cases = [
    ['no comment', {}, true],
    ['a full comment', { comment }, true],
    ['131,050 bytes after the record', { comment, trailing: new Uint8Array(131050 - 65535) }, true],
    ['131,051 bytes after the record', { comment, trailing: new Uint8Array(131051 - 65535) }, false],
    ['a comment holding an end signature', { comment: Uint8Array.of(0x50, 0x4b, 0x05, 0x06, ...new Uint8Array(30)) }, true],
  ];
  for (const [label, options, found] of cases) {
    const file = zipBlob(craftZip(entries, options));
    if (found) assert.deepEqual(await readAll(file), { 'a.txt': 'Silbermünze' }, label);
    else await rejectsWith(indexZip(file), 'zip.noEndRecord');
  }
  const whole = zipBytes(craftZip(entries));
  for (const bytes of [whole.subarray(0, whole.length - 1), new Uint8Array(21), new Uint8Array(5000)]) {
    await rejectsWith(indexZip(new Blob([bytes])), 'zip.noEndRecord');
  }
});

test('entries read back: stored, deflated, empty, a repeated name, and checks of size and CRC', async () => {
  const craft = craftZip([
    { name: 'same.txt', data: 'old' },
    { name: 'data.json', data: FIND_JSON, method: 8 },
    { name: 'empty-stored', data: '' },
    { name: 'empty-deflated', data: '', method: 8 },
    { name: 'same.txt', data: 'new' },
  ]);
  const bytes = zipBytes(craft);
  const index = await indexZip(new Blob([bytes]));
  assert.deepEqual([...index.keys()], ['data.json', 'empty-stored', 'empty-deflated', 'same.txt']);
  assert.deepEqual(await readAll(new Blob([bytes])), { 'data.json': FIND_JSON, 'empty-stored': '', 'empty-deflated': '', 'same.txt': 'new' });
  for (const name of ['empty-stored', 'empty-deflated']) {
    assert.equal(index.get(name).crc, 0);
    assert.equal((await readZipEntry(new Blob([bytes]), index.get(name), { inflate })).size, 0);
  }
  assert.deepEqual(await readZipJson(new Blob([bytes]), index, 'data.json', { inflate }), JSON.parse(FIND_JSON));

  // One changed byte inside the deflated data, inside the stored data; recorded values that lie.
  const deflated = index.get('data.json');
  const damaged = (at) => {
    const copy = bytes.slice();
    copy[at] ^= 0x10;
    return new Blob([copy]);
  };
  for (const offset of [1, Math.floor(deflated.compressed / 2), deflated.compressed - 2]) {
    await rejectsWith(readZipEntry(damaged(deflated.start + offset), deflated, { inflate }), 'zip.checkFailed', { name: 'data.json' });
  }
  await rejectsWith(readZipEntry(damaged(index.get('same.txt').start), index.get('same.txt')), 'zip.checkFailed', { name: 'same.txt' });
  const lies = [
    { name: 'x', data: 'abc', crc: 1 },
    { name: 'x', data: 'abc', compressed: 2 },
    { name: 'x', data: FIND_JSON, method: 8, size: FIND_JSON.length - 1 },
    { name: 'x', data: FIND_JSON, method: 8, size: FIND_JSON.length + 1 },
    { name: 'x', data: FIND_JSON, method: 8, payload: deflateRawSync(FIND_JSON).subarray(0, 40) },
  ];
  for (const entry of lies) {
    const file = zipBlob(craftZip([entry]));
    await rejectsWith(readZipEntry(file, (await indexZip(file)).get('x'), { inflate }), 'zip.checkFailed', { name: 'x' });
  }
});

test('ZIP64: the record is used whenever its locator is there and required by a sentinel', async () => {
  const entries = [{ name: 'a.txt', data: 'Fibel' }, { name: 'b.txt', data: 'Denar', zip64: true }];
  const expected = { 'a.txt': 'Fibel', 'b.txt': 'Denar' };
  // The classic record holds wrong values that are no sentinels: only the ZIP64 record is right.
  assert.deepEqual(await readAll(zipBlob(craftZip(entries, { zip64: true, end: { count: 7, offset: 3, size: 5 } }))), expected);
  for (const end of [{ count: 0xffff }, { offset: 0xffffffff }, { size: 0xffffffff }]) {
    assert.deepEqual(await readAll(zipBlob(craftZip(entries, { zip64: true, end }))), expected);
    await rejectsWith(indexZip(zipBlob(craftZip(entries, { end }))), 'zip.noZip64');
  }
  const big = 2 ** 53;
  const faults = [
    [{ zip64: true, locatorOffset: 0 }, 'zip.badZip64'],
    [{ zip64: true, locatorOffset: 10 ** 9 }, 'zip.outOfBounds'],
    [{ zip64: true, locatorOffset: big }, 'zip.zip64TooLarge'],
    [{ zip64: true, zip64End: { count: big } }, 'zip.zip64TooLarge'],
    [{ zip64: true, zip64End: { offset: big - 1 } }, 'zip.outOfBounds'],
    [{ zip64: true, zip64End: { count: 3 } }, 'zip.countMismatch', { found: 2, expected: 3 }],
  ];
  for (const [options, key, values] of faults) await rejectsWith(indexZip(zipBlob(craftZip(entries, options))), key, values);

  // A sentinel in a central header needs its value in a ZIP64 extra field, safe as a Number.
  const plain = craftZip(entries.map(({ name, data }) => ({ name, data })));
  const plainBytes = zipBytes(plain);
  for (const field of [20, 24, 42]) {
    const copy = plainBytes.slice();
    new DataView(copy.buffer).setUint32(plain.layout.centrals[1] + field, 0xffffffff, true);
    await rejectsWith(indexZip(new Blob([copy])), 'zip.badZip64');
  }
  const craft64 = craftZip(entries.map((entry) => ({ ...entry, zip64: true })));
  const bytes64 = zipBytes(craft64);
  const extra64 = craft64.layout.centrals[1] + 46 + 'b.txt'.length;
  for (const field of [0, 8, 16]) {
    const copy = bytes64.slice();
    new DataView(copy.buffer).setUint32(extra64 + 4 + field + 4, 0x200000, true);
    await rejectsWith(indexZip(new Blob([copy])), 'zip.zip64TooLarge');
  }
  const shortExtra = bytes64.slice();
  new DataView(shortExtra.buffer).setUint16(extra64 + 2, 16, true);
  await rejectsWith(indexZip(new Blob([shortExtra])), 'zip.badZip64');
});

test('ZIP64: an entry beyond 4 GiB and a directory of 70,000 entries', async () => {
  const far = 4.5 * 2 ** 30;
  const craft = craftZip([
    { name: 'near.txt', data: 'near' },
    { name: 'far.json', data: FIND_JSON, zip64: true, at: far },
  ], { zip64: true });
  const file = SparseFile.of(craft);
  const index = await indexZip(file);
  assert.equal(index.get('far.json').start, far + 30 + 'far.json'.length);
  assert.equal(await text(await readZipEntry(file, index.get('far.json'))), FIND_JSON);
  assert.ok(file.bytesRead() < 200_000, `${file.bytesRead()} bytes read`);

  const many = craftManyEmpty(70_000, (i) => `Bilder/${i}.jpg`);
  const view = new DataView(zipBytes(many).buffer);
  assert.equal(view.getUint16(many.layout.endOffset + 10, true), 0xffff);
  const manyIndex = await indexZip(zipBlob(many));
  assert.equal(manyIndex.size, 70_000);
  assert.equal(manyIndex.get('Bilder/69999.jpg').start, many.layout.starts[69_999]);
});

test('values pointing outside the file, the directory or each other are refused', async () => {
  const entries = [{ name: 'a.txt', data: 'Fibel' }, { name: 'b.txt', data: 'Denar' }];
  const craft = craftZip(entries);
  const { centrals, locals, directoryOffset, directorySize } = craft.layout;
  const bytes = zipBytes(craft);
  const patch = (...changes) => {
    const copy = bytes.slice();
    const view = new DataView(copy.buffer);
    for (const [at, value, width = 4] of changes) view[`setUint${width * 8}`](at, value, true);
    return new Blob([copy]);
  };
  const end = craft.layout.endOffset;
  const cases = [
    ['directory past the end', patch([end + 16, bytes.length]), 'zip.outOfBounds'],
    ['directory too long', patch([end + 12, directorySize + 100]), 'zip.outOfBounds'],
    ['local header past the end', patch([centrals[1] + 42, bytes.length - 10]), 'zip.outOfBounds'],
    ['data past the end', patch([centrals[1] + 20, bytes.length], [centrals[1] + 24, bytes.length]), 'zip.outOfBounds'],
    ['local name length past the end', patch([locals[1] + 26, 0xffff, 2]), 'zip.outOfBounds'],
    ['name past the directory', patch([centrals[1] + 28, 0x4000, 2]), 'zip.badEntry'],
    ['comment past the directory', patch([centrals[0] + 32, 0x100, 2]), 'zip.badEntry'],
    ['broken central signature', patch([centrals[1], 0x02014b51]), 'zip.badEntry'],
    ['broken local signature', patch([locals[1], 0x04034b51]), 'zip.badEntry'],
    ['two entries on one local header', patch([centrals[1] + 42, locals[0]]), 'zip.badEntry'],
    ['data running into the next entry', patch([centrals[0] + 20, 40], [centrals[0] + 24, 40]), 'zip.badEntry'],
    ['data running into the directory', patch([centrals[1] + 20, directoryOffset - locals[1] - 30], [centrals[1] + 24, directoryOffset - locals[1] - 30]), 'zip.badEntry'],
    ['more recorded than written', patch([end + 8, 3, 2], [end + 10, 3, 2]), 'zip.countMismatch', { found: 2, expected: 3 }],
    ['fewer recorded than written', patch([end + 8, 1, 2], [end + 10, 1, 2]), 'zip.countMismatch', { found: 2, expected: 1 }],
    ['UTF-8 flag on a name that is not', patch([centrals[0] + 46, 0xff, 1]), 'zip.badEntry'],
  ];
  for (const [label, file, key, values] of cases) {
    await rejectsWith(indexZip(file), key, values).catch((error) => assert.fail(`${label}: ${error.message}`));
  }
  // Fewer recorded than written, the directory's size taking in only those: the rest is left.
  const firstHeader = centrals[1] - centrals[0];
  assert.deepEqual([...(await indexZip(patch([end + 8, 1, 2], [end + 10, 1, 2], [end + 12, firstHeader]))).keys()], ['a.txt']);
});

test('names that would leave the target folder refuse the whole archive', async () => {
  for (const name of ['../evil.txt', 'Bilder/../../evil.txt', '/etc/passwd', '\\windows\\x', 'C:/x', 'a\u0000b', '']) {
    await rejectsWith(indexZip(zipBlob(craftZip([{ name: 'ok.txt', data: 'x' }, { name, data: 'x' }]))), 'zip.unsafeName', { name });
  }
  const latin1 = zipBlob(craftZip([{ name: '', nameBytes: Uint8Array.of(0x4d, 0xfc, 0x6e, 0x7a, 0x65), flags: 0, data: 'x' }]));
  assert.deepEqual([...(await indexZip(latin1)).keys()], ['Münze']);
});

test('methods, missing entries, the decompressor and the caller\'s size limit', async () => {
  const craft = craftZip([
    { name: 'lzma.bin', data: 'x', method: 14 },
    { name: 'packed.json', data: FIND_JSON, method: 8 },
    { name: 'text.txt', data: 'kein JSON' },
  ]);
  const file = zipBlob(craft);
  const index = await indexZip(file);
  await rejectsWith(readZipEntry(file, index.get('lzma.bin'), { inflate }), 'zip.unsupportedMethod', { method: 14 });
  for (const loader of [() => Promise.reject(new Error('no module')), async () => undefined, () => { throw new Error('sync'); }]) {
    await rejectsWith(readZipEntry(file, index.get('packed.json'), { inflate: loader }), 'zip.noDeflate');
  }
  await rejectsWith(readZipEntry(file, index.get('nothing')), 'zip.entryMissing');
  await rejectsWith(readZipJson(file, index, 'Quarnel/data/owners.json'), 'zip.backupFileMissing', { name: 'Quarnel/data/owners.json' });
  await rejectsWith(readZipJson(file, index, 'text.txt'), 'zip.checkFailed', { name: 'text.txt' });
  const limits = { entryBytes: FIND_JSON.length - 1 };
  await rejectsWith(readZipEntry(file, index.get('packed.json'), { inflate, limits }), 'zip.entryTooLarge', { name: 'packed.json' });
  await rejectsWith(readZipEntry(file, index.get('text.txt'), { limits: { entryBytes: 3 } }), 'zip.entryTooLarge', { name: 'text.txt' });
  assert.equal(await text(await readZipEntry(file, index.get('packed.json'), { inflate, limits: { entryBytes: FIND_JSON.length } })), FIND_JSON);
});

test('a bomb stops soon after its recorded size, and a size DEFLATE cannot reach is refused before inflating', async () => {
  const zeros = new Uint8Array(64 * 2 ** 20);
  const payload = deflateRawSync(zeros, { level: 9 });
  const counter = countingInflate();
  const small = zipBlob(craftZip([{ name: 'bomb.bin', method: 8, payload, size: 1000, crc: 0 }]));
  await rejectsWith(readZipEntry(small, (await indexZip(small)).get('bomb.bin'), { inflate: counter.load }), 'zip.checkFailed', { name: 'bomb.bin' });
  assert.ok(counter.produced < 1000 + 2 ** 20, `${counter.produced} bytes inflated`);

  let loaded = false;
  const huge = zipBlob(craftZip([{ name: 'huge.bin', method: 8, payload: payload.subarray(0, 100), size: 0xfffffff0 }]));
  const loader = () => {
    loaded = true;
    return inflate();
  };
  const options = { inflate: loader, limits: { entryBytes: 2 ** 32 } };
  await rejectsWith(readZipEntry(huge, (await indexZip(huge)).get('huge.bin'), options), 'zip.checkFailed', { name: 'huge.bin' });
  assert.equal(loaded, false);
});

test('indexing and reading one entry touch only the tail, the directory, the headers and that entry', async () => {
  const photo = new Uint8Array(3 * 2 ** 20).map((_, i) => i * 31);
  const craft = craftZip([
    { name: 'Bilder/1.jpg', data: photo },
    { name: 'Bilder/2.jpg', data: photo },
    { name: 'Quarnel/data/revision.json', data: '{"revision":7}' },
  ]);
  const file = SparseFile.of(craft);
  const index = await indexZip(file);
  assert.deepEqual(await readZipJson(file, index, 'Quarnel/data/revision.json'), { revision: 7 });
  assert.ok(file.bytesRead() < 200_000, `${file.bytesRead()} of ${file.size} bytes read`);
  const picture = await readZipEntry(file, index.get('Bilder/2.jpg'));
  assert.deepEqual(new Uint8Array(await picture.arrayBuffer()), photo);
});
