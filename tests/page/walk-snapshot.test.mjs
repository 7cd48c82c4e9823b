// The walk snapshot document: which documents are read, how two are compared, and its text
// written in pieces.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { buildSnapshot, readSnapshot, sameSnapshot, snapshotPieces } from '../../www/js/walks/walk-snapshot.js';
import { points, walk } from '../support/walk-env.mjs';

const point = (fundgangId, sequence, extra = {}) => ({ id: `${fundgangId}:${String(sequence).padStart(6, '0')}`, fundgangId, sequence, time: 1000 + sequence, latitude: 50, longitude: 8, ...extra });

describe('reading a snapshot', () => {
  const base = { format: 'quarnel-fundgaenge-backup', fundgaenge: [walk('a')] };
  for (const [name, document, expected] of [
    ['version 1 with its points under tracks', { ...base, version: 1, tracks: [point('a', 0)] }, { optimized: 1, raw: 0 }],
    ['version 2', { ...base, version: 2, optimizedTracks: [point('a', 0)], rawTracks: [point('a', 0), point('a', 1)] }, { optimized: 1, raw: 2 }],
    ['version 3', { ...base, version: 3, optimizedTracks: [], rawTracks: [point('a', 0)] }, { optimized: 0, raw: 1 }],
    ['version 4', { ...base, version: 4, optimizedTracks: [], rawTracks: [] }, null],
    ['another format', { ...base, format: 'quarnel-fund-batch', version: 3, optimizedTracks: [], rawTracks: [] }, null],
    ['walks that are no list', { ...base, fundgaenge: {}, version: 3, optimizedTracks: [], rawTracks: [] }, null],
    ['raw points that are no list', { ...base, version: 3, optimizedTracks: [], rawTracks: 'x' }, null],
    ['nothing', null, null],
  ]) {
    test(name, () => {
      const read = readSnapshot(document);
      assert.deepEqual(read && { optimized: read.optimized.length, raw: read.raw.length }, expected);
    });
  }

  test('walks and points are normalised on the way in', () => {
    const read = readSnapshot({ format: 'quarnel-fundgaenge-backup', version: 3, fundgaenge: [{ ...walk(12), trimStartSec: 'x', trimEndSec: -3 }],
      optimizedTracks: [{ fundgangId: 12, lat: 50, lng: 8, timestamp: 5 }], rawTracks: [] });
    assert.deepEqual([read.walks[0].id, read.walks[0].trimStartSec, read.walks[0].trimEndSec], ['12', 0, 0]);
    assert.deepEqual(read.optimized[0], { id: '12:000000', fundgangId: '12', sequence: 0, time: 5, latitude: 50, longitude: 8, accuracy: null, altitude: null });
  });
});

describe('building and comparing snapshots', () => {
  test('a Walk without trims takes the positive trims of its saved lab parameters', () => {
    const snapshot = buildSnapshot({ walks: [walk('a'), walk('b', { trimStartSec: 5 })], params: new Map([['a', { trimStartSec: 40, trimEndSec: 0 }], ['b', { trimStartSec: 99 }]]) });
    assert.deepEqual(snapshot.fundgaenge.map((w) => [w.trimStartSec, w.trimEndSec]), [[40, 0], [5, 0]]);
  });

  test('order, creation times and missing values do not make two snapshots differ; a changed point does', () => {
    const one = buildSnapshot({ walks: [walk('a'), walk('b')], optimized: [point('a', 0), point('a', 1), point('b', 0)], createdAt: '2026-01-01T00:00:00Z' });
    const two = buildSnapshot({ walks: [walk('b'), walk('a')], optimized: [point('b', 0), point('a', 1), point('a', 0, { accuracy: undefined })], createdAt: '2026-02-01T00:00:00Z' });
    assert.equal(sameSnapshot(one, two), true);
    const three = buildSnapshot({ walks: [walk('a'), walk('b')], optimized: [point('a', 0), point('a', 1, { latitude: 51 }), point('b', 0)] });
    assert.equal(sameSnapshot(one, three), false);
    assert.equal(sameSnapshot(one, { ...one, version: 4 }), false);
  });

  test('the text in pieces parses to the snapshot, whatever the piece size', () => {
    const snapshot = buildSnapshot({
      walks: [walk('a', { note: 'Acker "Süd" \u2028' }), walk('b')],
      optimized: points(50).map((p, i) => ({ ...p, fundgangId: 'a', sequence: i })),
      raw: [],
    });
    for (const size of [1, 64, 1 << 20]) {
      const pieces = [...snapshotPieces(snapshot, size)];
      assert.deepEqual(JSON.parse(pieces.join('')), snapshot);
      if (size === 64) assert.ok(pieces.length > 10);
    }
  });
});

describe('restoring a snapshot', async () => {
  await import('../support/page-env.mjs');
  const { freshStore } = await import('../support/store-env.mjs');
  const { forgetWalkDatabases } = await import('../support/walk-env.mjs');
  const { restoreWalkSnapshot } = await import('../../www/js/walks/snapshots.js');
  const walkDb = await import('../../www/js/walks/walk-db.js');
  const archiveDb = await import('../../www/js/walks/track-archive-db.js');

  const document = {
    format: 'quarnel-fundgaenge-backup', version: 3, fundgaenge: [walk('a'), walk('b')],
    optimizedTracks: [point('a', 1), point('a', 0)], rawTracks: [point('b', 0), point('b', 1), point('b', 2)],
  };

  async function restore(doc, { master = false, failed = 0 } = {}) {
    await forgetWalkDatabases();
    await freshStore();
    const stages = [];
    const written = [];
    const announced = [];
    const trackArchive = { retryPending: async () => ({ total: 1, pending: 1, uploaded: 1 - failed, failed, skipped: 0 }) };
    const drive = { master: () => master, tabs: () => ({ replaceAll: async (walks, points) => written.push([walks.length, points.length]) }) };
    const result = await restoreWalkSnapshot(doc, { trackArchive, drive, announce: (detail) => announced.push(detail), onStage: (stage) => stages.push(stage) });
    return { result, stages, written, announced };
  }

  test('the walk stores are replaced, the workbook too with Google Drive, and the change is announced', async () => {
    await walkDb.writeWalk(walk('old'), points(3));
    const { result, stages, written, announced } = await restore(document, { master: true });
    assert.deepEqual((await walkDb.readWalks()).map((w) => w.id).sort(), ['a', 'b']);
    assert.deepEqual((await walkDb.readTrack('a')).map((p) => p.id), ['a:000000', 'a:000001']);
    assert.equal((await archiveDb.readRaw('b')).pointCount, 3);
    assert.deepEqual(stages, ['local', 'raw-local', 'sheets', 'raw-drive']);
    assert.deepEqual(written, [[2, 2]]);
    assert.equal(announced.length, 1);
    assert.deepEqual([result.fundgaenge, result.trackPoints, result.rawTrackPoints], [2, 2, 3]);
  });

  test('a version 4 snapshot is refused; failed raw uploads fail the restore', async () => {
    await assert.rejects(restore({ ...document, version: 4 }), { message: 'Fundgang-Backup ist ungültig.' });
    await assert.rejects(restore(document, { master: true, failed: 2 }), { message: '2 Rohtracks konnten nicht nach Google Drive übertragen werden.' });
  });

  test('a version 1 snapshot restores without raw tracks', async () => {
    const { stages } = await restore({ format: 'quarnel-fundgaenge-backup', version: 1, fundgaenge: [walk('a')], tracks: [point('a', 0)] });
    assert.deepEqual(stages, ['local']);
    assert.equal((await walkDb.readTrack('a')).length, 1);
  });
});

describe('the snapshot of the walk stores', () => {
  test('written Walk by Walk into a Blob, it is the document the stores give at once', async () => {
    await import('../support/page-env.mjs');
    const { freshStore } = await import('../support/store-env.mjs');
    const { forgetWalkDatabases } = await import('../support/walk-env.mjs');
    const walkDb = await import('../../www/js/walks/walk-db.js');
    const { restoreRawTracks } = await import('../../www/js/walks/track-archive.js');
    const { createWalkSnapshot, createWalkSnapshotBlob } = await import('../../www/js/walks/snapshots.js');
    await forgetWalkDatabases();
    await freshStore();
    const track = (id, n) => points(n).map((p, i) => ({ ...p, id: `${id}:${String(i).padStart(6, '0')}`, fundgangId: id, sequence: i }));
    await walkDb.writeWalk(walk('w1'), track('w1', 3));
    await walkDb.writeWalk(walk('w2', { trimStartSec: 4 }), track('w2', 2));
    await restoreRawTracks([...track('w1', 5), ...track('w2', 1)]);
    const createdAt = '2026-05-04T10:00:00.000Z';
    const { blob, counts } = await createWalkSnapshotBlob(createdAt);
    const expected = { ...(await createWalkSnapshot()), createdAt };
    assert.deepEqual(JSON.parse(await blob.text()), JSON.parse(JSON.stringify(expected)));
    assert.deepEqual(counts, { fundgaenge: 2, trackPoints: 5, rawTrackPoints: 6 });
    await forgetWalkDatabases();
  });
});
