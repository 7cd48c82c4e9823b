// The raw-track archive in Google Drive against the Google stand-in: a Walk's GPX file written
// once into fundgang-tracks and read back, the newest file with points chosen over empty or foreign
// ones, safe file names for any id, and a track without points refused.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createDriveFiles } from '../../www/js/drive/drive-files.js';
import { gpxText, rawArchiveName } from '../../www/js/formats/gpx.js';
import { createRawTrackDrive, rawTrackFileName } from '../../www/js/walks/raw-track-drive.js';
import { normalizeArchivePoints } from '../../www/js/walks/track-points.js';
import { useStandInDrive } from '../support/drive-session-env.mjs';
import { parseXml, validateGpx, xmllintMissing } from '../support/gpx-schema.mjs';

let google;
let files;
let drive;

useStandInDrive((stand) => {
  google = stand.google;
  const { session } = stand;
  files = createDriveFiles({ request: session.request, driveBase: session.bases.drive, connection: session.connection });
  drive = createRawTrackDrive({ files, parse: parseXml });
});

const T0 = Date.UTC(2026, 4, 1, 8, 0, 0);
const track = (count, from = T0) => Array.from({ length: count }, (_, index) => ({
  lat: 48 + index * 1e-4, lng: 13 + index * 1e-4, timestamp: from + index * 1000, accuracy: 3 + index, altitude: index % 2 ? null : 400,
}));
const count = (match = {}) => google.log.counts({ api: 'drive', ...match }).total;
const tracksFolder = () => google.drive.find('Quarnel/fundgang-tracks');
const children = () => google.drive.tree('user').children.find((node) => node.name === 'Quarnel').children;
const seedFile = (name, content, modifiedTime) => google.seed.file({
  account: 'user', parent: google.seed.path('Quarnel/fundgang-tracks'), name, content, mimeType: 'application/gpx+xml', modifiedTime,
});

test('file names: plain ids as they are, any other id safe, short and its own', () => {
  const cases = [
    ['w1', 'raw-w1.gpx'],
    ['2026-05-01_walk.7', 'raw-2026-05-01_walk.7.gpx'],
    ['x'.repeat(120), `raw-${'x'.repeat(120)}.gpx`],
  ];
  for (const [id, name] of cases) assert.equal(drive.fileNameOf(id), name, id);
  const hostile = ["o'brien \\ walk/1", 'a"b', 'a  b', 'a/b', 'Fund ü', '..', '\u0000x', 'x'.repeat(121), 'x'.repeat(300)];
  const made = hostile.map((id) => rawTrackFileName(id));
  for (const [index, name] of made.entries()) {
    assert.match(name, /^raw-[A-Za-z0-9._-]{1,120}\.gpx$/, hostile[index]);
    assert.equal(rawTrackFileName(hostile[index]), name, 'the same name every time');
  }
  assert.match(made[0], /^raw-o_brien_walk_1-[0-9a-f]{8}\.gpx$/);
  assert.match(made[2], /^raw-a_b-[0-9a-f]{8}\.gpx$/, 'a run of characters becomes one _');
  assert.equal(new Set([...made, 'raw-a_b.gpx']).size, made.length + 1, 'ids that differ only in unsafe characters or past 120 get their own file');
});

test('upload and read back: the folder and the file made once, GPX type, valid content; a second upload replaces it', async () => {
  const points = track(5);
  const fileId = await drive.upload('w1', points);
  const file = google.drive.find('Quarnel/fundgang-tracks/raw-w1.gpx');
  assert.equal(file.id, fileId);
  assert.equal(file.mimeType, 'application/gpx+xml');
  assert.equal(tracksFolder().mimeType, 'application/vnd.google-apps.folder');
  const content = Buffer.from(google.drive.content(fileId)).toString('utf8');
  assert.equal(content, gpxText(points, { name: rawArchiveName('w1'), walkId: 'w1' }));
  if (!xmllintMissing()) assert.ok(validateGpx(content).valid);

  assert.deepEqual(await drive.newestWithPoints('w1'), { points: normalizeArchivePoints(points), fileId });
  assert.equal(await drive.newestWithPoints('w2'), null);

  const again = await drive.upload('w1', track(3, T0 + 60_000));
  assert.equal(again, fileId, 'the same file');
  assert.deepEqual(children().map((node) => node.name), ['fundgang-tracks']);
  assert.deepEqual(children()[0].children.map((node) => node.name), ['raw-w1.gpx']);
  assert.equal((await drive.newestWithPoints('w1')).points.length, 3);
});

test('a lost answer to a create makes neither the folder nor the file twice', async () => {
  google.faults.dropAfterApply({ op: 'files.create' }, { times: 2 });
  const fileId = await drive.upload('w1', track(2));
  assert.equal(count({ op: 'files.create' }), 2, 'the folder and the file each created once, both answers lost');
  assert.deepEqual(children().map((node) => node.name), ['fundgang-tracks']);
  assert.deepEqual(children()[0].children.map((node) => [node.name, node.id]), [['raw-w1.gpx', fileId]]);
});

test('the newest file with points and of this Walk wins; empty, broken and foreign files are passed over', async () => {
  const name = drive.fileNameOf('w1');
  const older = gpxText(track(4), { name: rawArchiveName('w1'), walkId: 'w1' });
  const olderId = seedFile(name, older, '2026-05-01T10:00:00.000Z');
  seedFile(name, '', '2026-05-03T10:00:00.000Z');
  seedFile(name, older.slice(0, 300), '2026-05-04T10:00:00.000Z');
  seedFile(name, gpxText([], { name: rawArchiveName('w1'), walkId: 'w1' }), '2026-05-05T10:00:00.000Z');
  seedFile(name, gpxText(track(2), { name: rawArchiveName('w9'), walkId: 'w9' }), '2026-05-06T10:00:00.000Z');
  seedFile('raw-w1.gpx.bak', older, '2026-05-07T10:00:00.000Z');
  google.seed.folder({ account: 'user', parent: tracksFolder().id, name });
  const found = await drive.newestWithPoints('w1');
  assert.equal(found.fileId, olderId);
  assert.deepEqual(found.points.map((point) => point.sequence), [0, 1, 2, 3]);

  // A file without a description (another writer's) counts for the Walk its name gives.
  const bareId = seedFile(name, gpxText(track(1)), '2026-05-08T10:00:00.000Z');
  assert.equal((await drive.newestWithPoints('w1')).fileId, bareId);
  assert.equal(count({ op: 'files.delete' }), 0, 'nothing is deleted');
});

test('a hostile id: a safe file name, the true id in the file, and only that name in Drive\'s queries', async () => {
  const id = "o'brien \\ walk/1\"";
  const fileId = await drive.upload(id, track(3));
  const name = drive.fileNameOf(id);
  assert.deepEqual(children()[0].children.map((node) => node.name), [name]);
  const found = await drive.newestWithPoints(id);
  assert.equal(found.fileId, fileId);
  assert.equal(found.points.length, 3);
  const content = Buffer.from(google.drive.content(fileId)).toString('utf8');
  assert.ok(content.includes('<desc>Fundgang o&apos;brien \\ walk/1&quot;</desc>'));
  // Every name Drive was asked for is a quoted one without quotes or backslashes inside.
  const queries = google.log.filter({ api: 'drive', op: 'files.list' }).map((entry) => new URL(entry.url, 'http://x').searchParams.get('q'));
  assert.ok(queries.length > 0);
  for (const q of queries) {
    for (const [, value] of q.matchAll(/name = '((?:[^'\\]|\\.)*)'/g)) assert.match(value, /^[A-Za-z0-9._-]+$/, q);
  }
  // A Walk whose id differs only in the unsafe characters has a file of its own.
  await drive.upload("o'brien / walk/1\"", track(2, T0 + 10_000));
  assert.equal((await drive.newestWithPoints(id)).points.length, 3);
});

test('a track without points is refused before anything is written', async () => {
  for (const points of [[], null, [{ lat: 48, lng: 13 }], [{ lat: 'x', lng: 13, timestamp: T0 }]]) {
    await assert.rejects(drive.upload('w1', points), { message: 'Ein Rohtrack ohne Punkte wird nicht gespeichert.' });
  }
  assert.equal(count({ kind: 'write' }), 0);
  assert.equal(tracksFolder(), null);
});
