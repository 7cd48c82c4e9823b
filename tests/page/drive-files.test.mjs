// The Drive file layer against the Google stand-in: paths, the multipart body, reads and writes
// with their request counts, tolerant image reads, the delete guard of the older fund batches, and
// the faults that could double a file (parallel writes, a lost create answer), and big uploads.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createDriveFiles } from '../../www/js/drive/drive-files.js';
import { multipartBody, multipartBoundary } from '../../www/js/drive/drive-multipart.js';
import { normalizeDrivePath } from '../../www/js/drive/drive-paths.js';
import { useStandInDrive } from '../support/drive-session-env.mjs';

let google;
let files;
let session;

// A connected session whose tokens come from the stand-in, and the file layer on it.
useStandInDrive((drive) => {
  ({ google, session } = drive);
  files = createDriveFiles({ request: session.request, driveBase: session.bases.drive, connection: session.connection });
});

const count = (match = {}) => google.log.counts({ api: 'drive', ...match }).total;
const tree = () => google.drive.tree('user');
const found = (path) => google.drive.find(`Quarnel/${path}`);
const textOf = (path) => Buffer.from(google.drive.content(found(path).id)).toString('utf8');

test('paths: backslashes are slashes, empty segments are dropped, the empty path is the folder', () => {
  const cases = [
    ['fund-images//x.jpg', 'fund-images/x.jpg'],
    ['/fund-images/x.jpg/', 'fund-images/x.jpg'],
    ['fund-images\\x.jpg', 'fund-images/x.jpg'],
    ['a\\\\b//c', 'a/b/c'],
    ['', ''],
    ['///', ''],
    [null, ''],
    ['sync-state.json', 'sync-state.json'],
  ];
  for (const [raw, normal] of cases) assert.equal(normalizeDrivePath(raw), normal, String(raw));
});

test('multipart body: boundary, CR LF lines, all 256 byte values kept as bytes', () => {
  const boundary = multipartBoundary(1718000000000, () => 0.75);
  assert.equal(boundary, 'quarnel_1718000000000_cccccccccccccccc');
  assert.match(multipartBoundary(), /^quarnel_\d+_[0-9a-f]{16}$/);
  const bytes = Uint8Array.from({ length: 256 }, (_, index) => index);
  const { contentType, body } = multipartBody({ boundary, metadata: { name: 'x.bin', parents: ['p1'] }, contentType: 'image/jpeg', bytes });
  assert.equal(contentType, `multipart/related; boundary=${boundary}`);
  const expected = Buffer.concat([
    Buffer.from(`--${boundary}\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n{"name":"x.bin","parents":["p1"]}\r\n`
      + `--${boundary}\r\nContent-Type: image/jpeg\r\n\r\n`, 'latin1'),
    Buffer.from(bytes),
    Buffer.from(`\r\n--${boundary}--`, 'latin1'),
  ]);
  assert.deepEqual(Buffer.from(body), expected);
});

test('write, read, exists, list and delete, with created and the requests a cached path saves', async () => {
  const first = await files.writeText('device-sync/state.json', '{"a":1}');
  assert.equal(first.created, true);
  assert.equal(first.name, 'state.json');
  assert.equal(await files.readText('device-sync\\state.json'), '{"a":1}');
  google.log.clear();
  const second = await files.writeText('device-sync/state.json', '{"a":2}');
  assert.equal(second.created, false);
  assert.equal(second.id, first.id);
  assert.equal(count(), 1, 'a cached path costs only the upload');
  assert.equal(textOf('device-sync/state.json'), '{"a":2}');

  const bytes = Uint8Array.from({ length: 256 }, (_, index) => 255 - index);
  await files.writeBlob('fund-images/f1.jpg', new Blob([bytes], { type: 'image/jpeg' }));
  assert.deepEqual(new Uint8Array(await (await files.readImage('fund-images/f1.jpg', 256)).arrayBuffer()), bytes);
  assert.equal(found('fund-images/f1.jpg').mimeType, 'image/jpeg');

  const listed = await files.list('fund-images');
  assert.deepEqual(listed.map((item) => [item.name, item.size]), [['f1.jpg', '256']]);
  google.log.clear();
  await files.writeText('fund-images/f2.json', '1');
  assert.equal(count(), 1, 'a new name in a listed folder costs one upload');

  assert.deepEqual(await files.list('nowhere'), []);
  assert.equal(await files.exists('fund-images/f2.json'), true);
  assert.equal(await files.delete('fund-images/f2.json'), true);
  assert.equal(await files.exists('fund-images/f2.json'), false);
  assert.equal(await files.delete('fund-images/f2.json'), false);
  await assert.rejects(files.readText('fund-images/f2.json'), { message: 'Drive-Datei fehlt: fund-images/f2.json' });
  await assert.rejects(files.readListedBlob({ name: 'x' }), { message: 'Drive-Datei-ID fehlt.' });
});

test('listing 2,500 children takes three pages and returns all', async () => {
  const folder = google.seed.path('Quarnel/many');
  for (let index = 0; index < 2500; index += 1) google.seed.file({ account: 'user', parent: folder, name: `n${index}.json`, content: '' });
  const listed = await files.list('many');
  assert.equal(listed.length, 2500);
  assert.equal(count({ op: 'files.list' }), 3 + 1);
});

test('a file deleted elsewhere: reading fails as missing, writing makes it anew', async () => {
  await files.writeText('a.json', 'one');
  await files.readText('a.json');
  google.seed.path('Quarnel');
  const id = found('a.json').id;
  await session.request(`${google.googleBase}/drive/v3/files/${id}`, { method: 'DELETE' });
  await assert.rejects(files.readText('a.json'), { message: 'Drive-Datei fehlt: a.json' });
  const again = await files.writeText('a.json', 'two');
  assert.equal(again.created, true);
  assert.equal(textOf('a.json'), 'two');
});

test('duplicates: reads pick by size, then newest then id; writing by path is refused as ambiguous', async () => {
  const folder = google.seed.path('Quarnel/fund-images');
  const seed = (content, modifiedTime) => google.seed.file({ account: 'user', parent: folder, name: 'x.jpg', content: Buffer.from(content), mimeType: 'image/jpeg', modifiedTime });
  seed('small', '2025-01-03T00:00:00.000Z');
  seed('the-big-one', '2025-01-01T00:00:00.000Z');
  seed('newer', '2025-01-04T00:00:00.000Z');
  const read = async (size) => Buffer.from(await (await files.readImage('fund-images/x.jpg', size)).arrayBuffer()).toString();
  assert.equal(await read(11), 'the-big-one');
  assert.equal(await read(0), 'newer');
  assert.equal(await read(999), 'newer');
  assert.equal(await Buffer.from(await (await files.readBlob('fund-images/x.jpg')).arrayBuffer()).toString(), 'newer');
  await assert.rejects(files.writeText('fund-images/x.jpg', 'y'), { message: 'Mehrdeutiger Google-Drive-Pfad: fund-images/x.jpg (3 Einträge mit gleichem Namen).' });
  assert.equal(count({ op: 'files.delete' }), 0, 'no duplicate is deleted');
});

test('the delete guard keeps batches a valid fund manifest names', async () => {
  const manifest = (file) => JSON.stringify({
    format: 'quarnel-fund-batches', version: 2, batchSize: 200, revision: 1, count: 1, batches: [{ file, ids: ['f1'], count: 1 }],
  });
  const cases = [
    { label: 'named by a valid manifest', manifest: manifest('funds-a.json'), kept: true },
    { label: 'manifest names another batch', manifest: manifest('funds-b.json'), kept: false },
    { label: 'invalid manifest', manifest: '{"format":"quarnel-fund-batches"}', kept: false },
    { label: 'unreadable manifest', manifest: 'not json', kept: false },
    { label: 'no manifest', manifest: null, kept: false },
  ];
  for (const entry of cases) {
    await files.delete('data');
    google.seed.path('Quarnel/data/funds/funds-a.json', '[]');
    if (entry.manifest !== null) google.seed.path('Quarnel/data/funds-manifest.json', entry.manifest);
    assert.equal(await files.delete('data/funds/funds-a.json'), !entry.kept, entry.label);
    assert.equal(Boolean(found('data/funds/funds-a.json')), entry.kept, entry.label);
  }
});

test('two parallel writes of a new a/b/c.json make each folder and the file once', async () => {
  const results = await Promise.all([files.writeText('a/b/c.json', '1'), files.writeText('a/b/c.json', '2'), files.writeText('a/b/d.json', '3')]);
  assert.deepEqual(results.map((item) => item.created), [true, false, true]);
  const names = [];
  const walk = (node) => {
    for (const child of node?.children ?? []) {
      names.push(child.name);
      walk(child);
    }
  };
  walk(tree());
  const tally = (name) => names.filter((value) => value === name).length;
  assert.deepEqual(['a', 'b', 'c.json', 'd.json'].map(tally), [1, 1, 1, 1], JSON.stringify(tree()));
  assert.equal(textOf('a/b/c.json'), '2');
});

test('a create whose answer was lost is looked for before it is sent again: one file', async () => {
  google.faults.dropAfterApply({ op: 'files.create' });
  const item = await files.writeText('sync-state.json', '{"v":1}');
  assert.equal(item.created, true);
  assert.equal(count({ op: 'files.create' }), 1);
  google.faults.dropAfterApply({ op: 'files.create' });
  await files.writeText('new-folder/x.json', '2');
  const quarnel = google.drive.find('Quarnel');
  const children = (await files.list('')).map((child) => child.name).sort();
  assert.ok(quarnel);
  assert.deepEqual(children, ['new-folder', 'sync-state.json']);
  assert.deepEqual((await files.list('new-folder')).map((child) => child.name), ['x.json']);

  google.faults.fail({ op: 'files.create' }, { error: 503 });
  google.faults.dropBeforeApply({ op: 'files.create' });
  await files.writeText('other.json', '3');
  assert.equal((await files.list('')).filter((child) => child.name === 'other.json').length, 1);
});

test('files over 5 MB go by resumable upload, created and replaced', async () => {
  const big = new Uint8Array(5 * 1024 * 1024 + 17).map((_, index) => index % 251);
  const made = await files.writeBlob('fundgang-tracks/raw-w1.gpx', new Blob([big], { type: 'application/gpx+xml' }));
  assert.equal(made.created, true);
  assert.equal(made.size, String(big.length));
  assert.ok(count({ op: 'upload.session' }) >= 1);
  big[0] = 7;
  const replaced = await files.writeBlob('fundgang-tracks/raw-w1.gpx', new Blob([big]));
  assert.equal(replaced.created, false);
  assert.deepEqual(Buffer.from(google.drive.content(made.id)), Buffer.from(big));
});

test('without a connection every operation says so', async () => {
  const offline = createDriveFiles({ request: session.request, driveBase: session.bases.drive, connection: () => ({ connected: false, rootFolderId: '' }) });
  assert.equal(offline.available(), false);
  await assert.rejects(offline.readText('a'), { message: 'Google Drive ist nicht verbunden.' });
  await assert.rejects(offline.list(''), { message: 'Google Drive ist nicht verbunden.' });
});

test('names with quotes, ambiguous folders, files where folders should be, and older batches read without the caches', async () => {
  const made = await files.writeText("fund-images/o'brien \\ x.json", 'q');
  assert.equal(made.name, ' x.json', 'a backslash is a slash');
  await files.writeText("it's.json", 'quoted');
  files.clearCache();
  assert.equal(await files.readText("it's.json"), 'quoted');

  google.seed.path('Quarnel/twice/one.json', '1');
  google.seed.folder({ account: 'user', parent: google.drive.find('Quarnel').id, name: 'twice' });
  await assert.rejects(files.writeText('twice/x.json', 'x'), { message: 'Mehrdeutiger Google-Drive-Pfad: twice (2 Einträge mit gleichem Namen).' });
  await files.writeText('plain', 'file');
  await assert.rejects(files.writeText('plain/x.json', 'x'), { message: 'Google-Drive-Pfad ist kein Ordner: plain' });
  await assert.rejects(files.readTextUncached('plain/x.json'), { message: 'Google-Drive-Pfad ist kein Ordner: plain' });

  google.seed.path('Quarnel/data/funds/funds-1.json', '[1]');
  assert.equal(await files.readTextUncached('data/funds/funds-1.json'), '[1]');
  google.log.clear();
  assert.equal(await files.readTextUncached('data/funds/funds-1.json'), '[1]');
  assert.equal(count({ op: 'files.list' }), 3, 'every segment asked again');
});

test('a token expiring during 200 listed downloads is renewed; every download carries a valid one', async () => {
  const folder = google.seed.path('Quarnel/fund-images');
  for (let index = 0; index < 200; index += 1) {
    google.seed.file({ account: 'user', parent: folder, name: `p${index}.jpg`, content: Buffer.from(`picture ${index}`), mimeType: 'image/jpeg' });
  }
  const items = await files.list('fund-images');
  const contents = [];
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const item = items[next];
      next += 1;
      if (next === 100) google.accounts.expire('user');
      contents.push(Buffer.from(await (await files.readListedBlob(item)).arrayBuffer()).toString());
    }
  };
  await Promise.all(Array.from({ length: 6 }, worker));
  assert.equal(contents.length, 200);
  assert.equal(new Set(contents).size, 200);
  const downloads = google.log.counts({ op: 'files.download' });
  assert.ok(downloads.byStatus['401'] >= 1, 'the expired token was refused at least once');
  assert.equal(downloads.byStatus['200'], 200);
});
