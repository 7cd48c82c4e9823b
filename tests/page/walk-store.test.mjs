// The walk store in each storage mode: Walks and accepted tracks in the walk database, their
// journal entries, the device folder's walk journal and snapshot (kills, refused access, damaged
// files), and the workbook's walk tabs with writes that wait across restarts.
import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { MemoryFolderHandle } from '../support/memory-folder.mjs';
import { freshStore } from '../support/store-env.mjs';
import { restart, startWithNewFolder } from '../support/folder-fixtures.mjs';
import { forgetWalkDatabases, points, walk } from '../support/walk-env.mjs';
import * as store from '../../www/js/store/index.js';
import * as folder from '../../www/js/folder/folder-primary.js';
import { flushWalkFiles, replayPendingChanges } from '../../www/js/folder/folder-writes.js';
import { closeMetaForTests, createMetaList, pendingChanges } from '../../www/js/folder/storage-meta.js';
import { createWalkStore } from '../../www/js/walks/walk-store.js';
import * as walkDb from '../../www/js/walks/walk-db.js';

const local = { master: () => false, connected: () => false, tabs: () => null, pending: createMetaList('drivePendingWalks') };

async function freshLocal() {
  folder.resetFolderPrimaryForTests();
  await closeMetaForTests();
  await forgetWalkDatabases();
  await freshStore();
  await store.initDB();
}

const journal = async () => (await store.getChangesSince(0)).map(({ kind, action, id }) => `${kind}/${action}/${id}`);

describe('the walk store on this device', () => {
  beforeEach(freshLocal);

  test('a Walk is stored normalised and a new track replaces the old one whole', async () => {
    const walks = createWalkStore({ drive: local });
    const saved = await walks.saveFundgang({ ...walk(7), trimStartSec: 'abc', trimEndSec: -5 }, points(10));
    assert.equal(saved.id, '7');
    assert.deepEqual([saved.trimStartSec, saved.trimEndSec], [0, 0]);
    assert.ok(saved.updatedAt);
    await walks.saveFundgang(saved, points(3));
    const track = await walks.getFundgangTrack('7');
    assert.deepEqual(track.map((point) => point.id), ['7:000000', '7:000001', '7:000002']);
    assert.deepEqual(await journal(), ['fundgang/save/7', 'fundgangTrack/save/7', 'fundgang/save/7', 'fundgangTrack/save/7']);
    // A save without a track keeps the track.
    await walks.saveFundgang({ ...saved, importedCount: 2 });
    assert.equal((await walks.getFundgangTrack('7')).length, 3);
    assert.equal((await walks.getFundgang(7)).importedCount, 2);
  });

  test('many tracks at once leave out day groups, doubles and Walks without points', async () => {
    const walks = createWalkStore({ drive: local });
    await walks.saveFundgang(walk('a'), points(2));
    await walks.saveFundgang(walk('b'), []);
    const tracks = await walks.getFundgangTracks(['a', 'a', 'b', 'legacy-day:2026-05-02', 'unknown']);
    assert.deepEqual([...tracks.keys()], ['a']);
    assert.equal(tracks.get('a').length, 2);
  });

  test('a delete takes the Walk and its points and is journalled', async () => {
    const walks = createWalkStore({ drive: local });
    await walks.saveFundgang(walk('a'), points(4));
    await walks.saveFundgang(walk('b'), points(2));
    await walks.deleteFundgang('a');
    assert.deepEqual((await walks.getFundgaenge()).map((w) => w.id), ['b']);
    assert.deepEqual((await walkDb.readAllPoints()).map((p) => p.fundgangId), ['b', 'b']);
    assert.deepEqual((await journal()).slice(-2), ['fundgang/delete/a', 'fundgangTrack/delete/a']);
  });

  test('an unknown Walk reads as null and the camera-session database is never created', async () => {
    const walks = createWalkStore({ drive: local });
    assert.equal(await walks.getFundgang('nope'), null);
    assert.deepEqual(await walks.getFundgangTrack('nope'), []);
    assert.ok(!(await globalThis.indexedDB.databases()).some((entry) => entry.name === 'quarnel-gpscam'));
  });
});

describe('Walks with the device folder as the primary copy', () => {
  let root;
  beforeEach(async () => {
    await forgetWalkDatabases();
    root = await startWithNewFolder();
  });

  const folderJson = async (path) => JSON.parse(await root.readText(path));
  const snapshotIn = (handle) => handle.readText('Quarnel/data/fundgaenge.json').then(JSON.parse);

  // The engine may drop its whole database after a kill: a new page over the same folder.
  async function restartWithEmptyEngine(handle = root) {
    folder.resetFolderPrimaryForTests();
    await closeMetaForTests();
    await forgetWalkDatabases();
    await freshStore();
    folder.useFolderForTests(handle);
    await store.initDB();
  }

  test('a save returns once the folder holds it, and the snapshot follows', async () => {
    const walks = createWalkStore({ drive: local });
    await walks.saveFundgang(walk('w1', { trimStartSec: 30 }), points(5));
    const recorded = await folderJson('Quarnel/data/fundgaenge-journal.json');
    assert.deepEqual(recorded.changes.map((change) => [change.id, change.optimizedTracks.length]), [['w1', 5]]);
    await flushWalkFiles();
    const snapshot = await snapshotIn(root);
    assert.equal(snapshot.format, 'quarnel-fundgaenge-backup');
    assert.equal(snapshot.version, 3);
    assert.deepEqual(snapshot.fundgaenge.map((w) => [w.id, w.trimStartSec]), [['w1', 30]]);
    assert.deepEqual(snapshot.counts, { fundgaenge: 1, trackPoints: 5, rawTrackPoints: 0 });
    assert.deepEqual((await folderJson('Quarnel/data/fundgaenge-journal.json')).changes, []);
  });

  test('a save while the snapshot is rewritten returns without waiting for it and stays in the journal', async () => {
    const walks = createWalkStore({ drive: local });
    await walks.saveFundgang(walk('first'), points(3));
    let release;
    const held = new Promise((resolve) => {
      release = resolve;
    });
    root.faults.holdWrite = (path) => (path.endsWith('fundgaenge.json') ? held : null);
    const folding = flushWalkFiles();
    await new Promise((resolve) => setTimeout(resolve, 20));
    await walks.saveFundgang(walk('during'), points(2));
    assert.deepEqual((await folderJson('Quarnel/data/fundgaenge-journal.json')).changes.map((change) => change.id), ['first', 'during']);
    release();
    await folding;
    root.faults.holdWrite = null;
    // The rewrite began before the second save: the journal keeps it until the next one.
    assert.deepEqual((await folderJson('Quarnel/data/fundgaenge-journal.json')).changes.map((change) => change.id), ['during']);
    await flushWalkFiles();
    assert.deepEqual((await snapshotIn(root)).fundgaenge.map((w) => w.id).sort(), ['during', 'first']);
    assert.deepEqual((await folderJson('Quarnel/data/fundgaenge-journal.json')).changes, []);
  });

  test('a snapshot that does not land whole keeps the journal', async () => {
    const walks = createWalkStore({ drive: local });
    await walks.saveFundgang(walk('kept'), points(40));
    for (const fault of [{ shortWrite: (path) => (path.endsWith('fundgaenge.json') ? 100 : null) }, { failWrite: (path) => path.endsWith('fundgaenge.json') }]) {
      Object.assign(root.faults, fault);
      await assert.rejects(flushWalkFiles());
      Object.assign(root.faults, { shortWrite: null, failWrite: null });
      assert.deepEqual((await folderJson('Quarnel/data/fundgaenge-journal.json')).changes.map((change) => change.id), ['kept']);
    }
    await restartWithEmptyEngine();
    assert.equal((await createWalkStore({ drive: local }).getFundgangTrack('kept')).length, 40);
  });

  test('after the engine lost its database, the folder brings Walks and tracks back (journal and snapshot)', async () => {
    const walks = createWalkStore({ drive: local });
    await walks.saveFundgang(walk('folded'), points(4));
    await flushWalkFiles();
    // This one is only in the journal when the program dies.
    await walks.saveFundgang(walk('journalled'), points(2));
    await restartWithEmptyEngine();
    const back = createWalkStore({ drive: local });
    assert.deepEqual((await back.getFundgaenge()).map((w) => w.id).sort(), ['folded', 'journalled']);
    assert.equal((await back.getFundgangTrack('folded')).length, 4);
    assert.equal((await back.getFundgangTrack('journalled')).length, 2);
  });

  test('without write access walk changes wait, survive a restart and reach the folder when replayed', async () => {
    const walks = createWalkStore({ drive: local });
    root.faults.permission = 'prompt';
    await walks.saveFundgang(walk('waiting'), points(3));
    assert.deepEqual((await pendingChanges()).map((change) => [change.type, change.id]), [['walk', 'waiting']]);
    assert.equal(await root.readText('Quarnel/data/fundgaenge-journal.json').catch(() => null), null);
    await restart(root);
    assert.equal((await createWalkStore({ drive: local }).getFundgangTrack('waiting')).length, 3, 'the walk database kept it');
    // What "Beheben" does: the waiting changes first, then the refill.
    root.faults.permission = 'granted';
    assert.equal(await replayPendingChanges(), 0);
    assert.ok((await folder.refillWorkingCopy()).walks.refilled);
    await flushWalkFiles();
    assert.deepEqual((await snapshotIn(root)).fundgaenge.map((w) => w.id), ['waiting']);
  });

  test('a damaged or newer snapshot never replaces the Walks of this device', async () => {
    const walks = createWalkStore({ drive: local });
    await walks.saveFundgang(walk('mine'), points(2));
    await flushWalkFiles();
    for (const text of ['{"format": "quarnel-fundgaenge-backup", "vers', JSON.stringify({ format: 'quarnel-fundgaenge-backup', version: 4, fundgaenge: [], optimizedTracks: [], rawTracks: [] })]) {
      await root.writeText('Quarnel/data/fundgaenge.json', text);
      await restart(root);
      assert.deepEqual((await createWalkStore({ drive: local }).getFundgaenge()).map((w) => w.id), ['mine']);
      // Nor is the file overwritten from here: it may be a newer program's.
      await walks.saveFundgang(walk('mine', { importedCount: 3 }), points(2));
      await flushWalkFiles();
      assert.equal(await root.readText('Quarnel/data/fundgaenge.json'), text);
    }
  });

  test('a folder chosen with Walks of its own keeps them and takes the ones it lacks', async () => {
    const walks = createWalkStore({ drive: local });
    await walks.saveFundgang(walk('here'), points(2));
    await flushWalkFiles();
    const other = new MemoryFolderHandle('Anderer');
    await other.writeText('Quarnel/data/fundgaenge.json', JSON.stringify({
      format: 'quarnel-fundgaenge-backup', version: 1, fundgaenge: [walk('there')],
      tracks: [{ id: 'there:000000', fundgangId: 'there', sequence: 0, time: 1, latitude: 50, longitude: 8 }],
    }));
    await other.writeText('Quarnel/data/revision.json', JSON.stringify({ format: 'quarnel-revision', version: 3, revision: 1 }));
    await folder.activateFolder(other);
    await restart(other);
    await replayPendingChanges();
    await flushWalkFiles();
    assert.deepEqual((await snapshotIn(other)).fundgaenge.map((w) => w.id).sort(), ['here', 'there']);
    assert.deepEqual((await createWalkStore({ drive: local }).getFundgaenge()).map((w) => w.id).sort(), ['here', 'there']);
  });
});

// The workbook's walk tabs as a fake that can fail: rows by id, points by Walk.
function fakeTabs() {
  const tabs = {
    failing: false, walks: new Map(), tracks: new Map(), calls: [],
    check(name) {
      tabs.calls.push(name);
      if (tabs.failing) throw new Error('Google Sheets HTTP 503');
    },
    async saveWalk(record, points) {
      tabs.check('saveWalk');
      tabs.walks.set(record.id, structuredClone(record));
      if (points) tabs.tracks.set(record.id, structuredClone(points));
    },
    async deleteWalk(id) {
      tabs.check('deleteWalk');
      tabs.walks.delete(id);
      tabs.tracks.delete(id);
    },
    async readWalks() {
      tabs.check('readWalks');
      return [...tabs.walks.values()].map((record) => structuredClone(record));
    },
    async readTracks(ids) {
      tabs.check('readTracks');
      return new Map([...tabs.tracks].filter(([id]) => !ids || ids.includes(id)).map(([id, list]) => [id, structuredClone(list)]));
    },
  };
  return tabs;
}

describe('Walks with Google Drive as the data store', () => {
  let tabs;
  let drive;
  beforeEach(async () => {
    await freshLocal();
    tabs = fakeTabs();
    drive = { master: () => true, connected: () => true, tabs: () => tabs, pending: createMetaList('drivePendingWalks') };
  });

  test('a Sheets failure keeps the save here, journalled and pending across a restart, and sends it on reconnect', async () => {
    const walks = createWalkStore({ drive });
    tabs.failing = true;
    await assert.rejects(walks.saveFundgang(walk('w'), points(3)), /Google Sheets HTTP 503/);
    assert.deepEqual(await journal(), ['fundgang/save/w', 'fundgangTrack/save/w']);
    assert.equal((await walkDb.readTrack('w')).length, 3);
    // A new page: the pending list is all that remembers the write.
    const later = createWalkStore({ drive });
    assert.equal(await later.replayPending(), 1);
    tabs.failing = false;
    assert.equal(await later.replayPending(), 0);
    assert.equal(tabs.tracks.get('w').length, 3);
  });

  test('reads fall back to the cache when Sheets is down', async () => {
    const walks = createWalkStore({ drive });
    await walks.saveFundgang(walk('cached'), points(2));
    tabs.failing = true;
    assert.deepEqual((await walks.getFundgaenge()).map((w) => w.id), ['cached']);
    assert.equal((await walks.getFundgangTrack('cached')).length, 2);
    assert.equal((await walks.getFundgangTracks(['cached'])).get('cached').length, 2);
  });

  test('a Walk with an unsent write is never replaced from the workbook', async () => {
    const walks = createWalkStore({ drive });
    await walks.saveFundgang(walk('w', { importedCount: 1 }), points(2));
    tabs.failing = true;
    await assert.rejects(walks.saveFundgang(walk('w', { importedCount: 5 }), points(4)));
    tabs.failing = false;
    // Another device's older row is what the workbook shows meanwhile.
    tabs.walks.set('other', { ...walk('other'), trimStartSec: 0, trimEndSec: 0 });
    assert.equal((await walks.getFundgaenge()).find((w) => w.id === 'w').importedCount, 5);
    assert.equal((await walks.getFundgangTrack('w')).length, 4);
    tabs.calls.length = 0;
    const counts = await walks.refreshFundgangDriveCache();
    assert.equal(tabs.calls[0], 'saveWalk', 'the waiting write went first');
    assert.deepEqual(counts, { fundgaenge: 2, withTrack: 1, trackPoints: 4 });
    assert.equal((await walkDb.readWalk('w')).importedCount, 5);
    assert.equal((await walkDb.readWalk('other')).id, 'other');
  });

  test('a delete that Sheets refuses leaves the Walk everywhere', async () => {
    const walks = createWalkStore({ drive });
    await walks.saveFundgang(walk('w'), points(2));
    tabs.failing = true;
    await assert.rejects(walks.deleteFundgang('w'));
    assert.ok(await walkDb.readWalk('w'));
    tabs.failing = false;
    await walks.deleteFundgang('w');
    assert.equal(await walkDb.readWalk('w'), null);
    assert.equal(tabs.walks.size, 0);
  });

  test('two saves at once both reach the workbook', async () => {
    const walks = createWalkStore({ drive });
    await Promise.all([walks.saveFundgang(walk('a'), points(3)), walks.saveFundgang(walk('b'), points(5))]);
    assert.deepEqual([...tabs.tracks.keys()].sort(), ['a', 'b']);
    assert.deepEqual([tabs.tracks.get('a').length, tabs.tracks.get('b').length], [3, 5]);
  });

  test('the cache refresh needs Drive as the data store and a connection', async () => {
    await assert.rejects(createWalkStore({ drive: local }).refreshFundgangDriveCache(), /nicht der aktive Speicher/);
    await assert.rejects(createWalkStore({ drive: { ...drive, connected: () => false } }).refreshFundgangDriveCache(), /nicht verbunden/);
  });
});
