// The raw-track archive: camera sessions archived once they are finished, the uploads to Drive
// with their counts, the track maps show, and a snapshot's raw points restored.
import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { freshStore } from '../support/store-env.mjs';
import { forgetWalkDatabases, points, walk } from '../support/walk-env.mjs';
import * as store from '../../www/js/store/index.js';
import { closeMetaForTests } from '../../www/js/folder/storage-meta.js';
import * as archiveDb from '../../www/js/walks/track-archive-db.js';
import { createTrackArchive, restoreRawTracks } from '../../www/js/walks/track-archive.js';
import * as walkDb from '../../www/js/walks/walk-db.js';

const T0 = Date.UTC(2026, 4, 2, 8);

// The recorder's database with sessions, their candidates and raw points.
async function cameraDatabase({ sessions = [], candidates = [], raw = [] }) {
  const open = globalThis.indexedDB.open('quarnel-gpscam', 1);
  await new Promise((resolve, reject) => {
    open.onupgradeneeded = () => {
      const db = open.result;
      db.createObjectStore('sessions', { keyPath: 'id' });
      db.createObjectStore('candidates', { keyPath: 'id' }).createIndex('sessionId', 'sessionId');
      db.createObjectStore('rawTrack', { keyPath: 'id' }).createIndex('sessionId', 'sessionId');
      db.createObjectStore('photos', { keyPath: 'id' }).createIndex('candidateId', 'candidateId');
    };
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction(['sessions', 'candidates', 'rawTrack'], 'readwrite');
      for (const row of sessions) tx.objectStore('sessions').put(row);
      for (const row of candidates) tx.objectStore('candidates').put(row);
      for (const row of raw) tx.objectStore('rawTrack').put(row);
      tx.oncomplete = () => {
        db.close();
        resolve();
      };
      tx.onerror = () => reject(tx.error);
    };
    open.onerror = () => reject(open.error);
  });
}

const rawRows = (sessionId, n) => points(n, { start: T0 }).map((point, i) => ({ id: `${sessionId}-${i}`, sessionId, ...point }));

// A Drive side that records uploads and fails for the ids it is told.
function fakeDrive({ wanted = true, failing = new Set(), files = new Map() } = {}) {
  const uploads = [];
  return {
    uploads, files, failing,
    wanted: () => wanted,
    async upload(id, list) {
      if (failing.has(id)) throw new Error('Drive HTTP 500');
      if (!list.length) throw new Error('leer');
      uploads.push([id, list.length]);
      return `file-${id}`;
    },
    async newestWithPoints(id) {
      return files.get(id) ?? null;
    },
  };
}

beforeEach(async () => {
  await closeMetaForTests();
  await forgetWalkDatabases();
  await freshStore();
  await store.initDB();
});

const archiveWith = (drive) => createTrackArchive({ drive: () => drive, readWalk: walkDb.readWalk, readTrack: walkDb.readTrack });

describe('archiving camera sessions', () => {
  test('only a finished session with an imported find and nothing pending is archived, once, and journalled', async () => {
    await cameraDatabase({
      sessions: [
        { id: 'done', endedAt: '2026-05-02T10:00:00Z' },
        { id: 'running', endedAt: null },
        { id: 'undecided', endedAt: '2026-05-02T10:00:00Z' },
        { id: 'nothing-taken', endedAt: '2026-05-02T10:00:00Z' },
      ],
      candidates: [
        { id: 'c1', sessionId: 'done', status: 'imported' },
        { id: 'c2', sessionId: 'running', status: 'imported' },
        { id: 'c3', sessionId: 'undecided', status: 'imported' },
        { id: 'c4', sessionId: 'undecided', status: 'pending' },
        { id: 'c5', sessionId: 'nothing-taken', status: 'discarded' },
      ],
      raw: [...rawRows('done', 5), ...rawRows('running', 3), ...rawRows('undecided', 3), ...rawRows('nothing-taken', 3)],
    });
    const drive = fakeDrive();
    const archive = archiveWith(drive);
    await archive.archiveFinishedSessions();
    assert.deepEqual((await archiveDb.readAllRaw()).map((record) => [record.fundgangId, record.pointCount, record.driveArchived]), [['done', 5, true]]);
    assert.deepEqual(drive.uploads, [['done', 5]]);
    // A second pass changes nothing.
    await archive.archiveFinishedSessions();
    assert.equal(drive.uploads.length, 1);
    assert.deepEqual((await store.getChangesSince(0)).map(({ kind, action, id }) => `${kind}/${action}/${id}`), ['fundgangRawTrack/save/done']);
  });

  test('a session without raw points gets no raw record', async () => {
    await cameraDatabase({ sessions: [{ id: 's', endedAt: '2026-05-02T10:00:00Z' }], candidates: [{ id: 'c', sessionId: 's', status: 'imported' }] });
    await archiveWith(fakeDrive()).archiveFinishedSessions();
    assert.deepEqual(await archiveDb.readAllRaw(), []);
  });

  test('a trigger during a pass runs one more pass', async () => {
    await cameraDatabase({ sessions: [{ id: 'a', endedAt: '2026-05-02T10:00:00Z' }], candidates: [{ id: 'c', sessionId: 'a', status: 'imported' }], raw: rawRows('a', 2) });
    const archive = archiveWith(fakeDrive());
    const first = archive.archiveFinishedSessions();
    // The session b ends while the first pass runs.
    await cameraDatabase({ sessions: [{ id: 'b', endedAt: '2026-05-02T12:00:00Z' }], candidates: [{ id: 'd', sessionId: 'b', status: 'imported' }], raw: rawRows('b', 2) });
    const second = archive.archiveFinishedSessions();
    await Promise.all([first, second]);
    assert.deepEqual((await archiveDb.readAllRaw()).map((record) => record.fundgangId).sort(), ['a', 'b']);
  });
});

describe('uploading raw tracks to Drive', () => {
  const raw = (id, extra = {}) => ({ fundgangId: id, createdAt: '2026-05-02T12:00:00.000Z', pointCount: 2, points: points(2), driveArchived: false, ...extra });

  test('the retry pass counts what it examined, found pending, uploaded, failed and skipped', async () => {
    for (const record of [raw('a'), raw('b', { driveArchived: true, driveFileId: 'x' }), raw('c'), raw('d')]) await archiveDb.writeRaw(record);
    const drive = fakeDrive({ failing: new Set(['c']) });
    assert.deepEqual(await archiveWith(drive).retryPending(), { total: 4, pending: 3, uploaded: 2, failed: 1, skipped: 1 });
    assert.deepEqual((await archiveDb.readAllRaw()).map((record) => [record.fundgangId, record.driveArchived, record.driveFileId ?? null]),
      [['a', true, 'file-a'], ['b', true, 'x'], ['c', false, null], ['d', true, 'file-d']]);
  });

  test('without Drive nothing is attempted and every count is 0', async () => {
    await archiveDb.writeRaw(raw('a'));
    const drive = fakeDrive({ wanted: false });
    assert.deepEqual(await archiveWith(drive).retryPending(), { total: 0, pending: 0, uploaded: 0, failed: 0, skipped: 0 });
    assert.deepEqual(drive.uploads, []);
  });
});

describe('the track of a Walk', () => {
  test('maps show the applied optimized track, else the raw track cut by the trim, else the stored one', async () => {
    const archive = archiveWith(fakeDrive({ wanted: false }));
    await walkDb.writeWalk(walk('plain'), points(3));
    assert.equal((await archive.displayTrack('plain')).length, 3);

    await walkDb.writeWalk(walk('raw'), points(3));
    await archiveDb.writeRaw({ fundgangId: 'raw', createdAt: 'x', pointCount: 100, points: points(100), driveArchived: false });
    await archive.saveParams('raw', { trimStartSec: 80, trimEndSec: 50 });
    const cut = await archive.displayTrack('raw');
    // 99 s of points: 80 s cut from the start leave 19 s, of which at most 18 s go from the end.
    assert.deepEqual([cut.length, cut[0].time - T0, cut.at(-1).time - T0, cut[0].sequence], [2, 80_000, 81_000, 0]);

    await walkDb.writeWalk(walk('optimized', { optimizerVersion: 'rizidi-lab-v2' }), points(4));
    await archiveDb.writeRaw({ fundgangId: 'optimized', createdAt: 'x', pointCount: 50, points: points(50), driveArchived: true });
    assert.equal((await archive.displayTrack('optimized')).length, 4);
  });

  test('a Walk without a raw record takes the newest file another device archived, and keeps it', async () => {
    const files = new Map([['w', { points: points(6), fileId: 'drive-1' }]]);
    const archive = archiveWith(fakeDrive({ files }));
    assert.equal((await archive.rawTrack('w')).length, 6);
    const kept = await archiveDb.readRaw('w');
    assert.deepEqual([kept.driveArchived, kept.driveFileId, kept.pointCount], [true, 'drive-1', 6]);
  });

  test('a snapshot restore replaces every raw record, grouped by Walk and not yet in Drive', async () => {
    await archiveDb.writeRaw({ fundgangId: 'old', createdAt: 'x', pointCount: 1, points: points(1), driveArchived: true });
    const list = [...points(3).map((p) => ({ ...p, fundgangId: 'a' })), ...points(2).map((p) => ({ ...p, fundgangId: 'b' }))];
    assert.equal(await restoreRawTracks(list), 2);
    assert.deepEqual((await archiveDb.readAllRaw()).map((record) => [record.fundgangId, record.pointCount, record.driveArchived]),
      [['a', 3, false], ['b', 2, false]]);
  });
});

test('a saved lab result keeps its stops with their span', async () => {
  const archive = archiveWith(fakeDrive({ wanted: false }));
  const stop = { sequence: 1, time: T0 + 20_000, latitude: 50.1, longitude: 8.6, accuracy: 3, altitude: null, kind: 'find-stop', stopStart: T0 + 5000, stopEnd: T0 + 35_000 };
  await archive.saveResult('w', { version: 'rizidi-lab-v2', stats: { motionStops: 1 }, track: [{ ...points(1)[0], sequence: 0, kind: 'gps' }, stop], params: {} });
  const saved = await archive.readResult('w');
  assert.deepEqual(saved.track[1], stop);
  assert.equal(saved.version, 'rizidi-lab-v2');
});
