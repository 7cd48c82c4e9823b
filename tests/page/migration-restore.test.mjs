// Restoring a migration archive into the device folder, against an in-memory folder over the real
// store: the new data set in folder, store, walk stores, timeline and sync state; unchanged
// pictures left alone, obsolete ones deleted last; a failed write at every step and a damaged
// picture leaving the old data set exactly as it was; a cut-off after the commit finished at the
// next start; declining and a folder that is not the primary copy changing nothing.
import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { beforeEach, describe, test } from 'node:test';
import { germanText } from '../../www/js/i18n/index.js';
import * as store from '../../www/js/store/index.js';
import * as folder from '../../www/js/folder/index.js';
import { readHistory } from '../../www/js/history/index.js';
import { readWalks, readTrack } from '../../www/js/walks/walk-db.js';
import { writeMigration } from '../../www/js/migration/migration-export.js';
import { openArchive, restoreMigration } from '../../www/js/migration/migration-restore.js';
import { planPictures, restoreIntoFolder } from '../../www/js/migration/local-restore.js';
import { checkMigrationArchive } from '../../www/js/migration/migration-checks.js';
import { restoreIntoDrive } from '../../www/js/migration/drive-restore.js';
import { find, folderFinds, restart, settle, startWithNewFolder } from '../support/folder-fixtures.mjs';
import { forgetWalkDatabases } from '../support/walk-env.mjs';

const germanWith = (key, values) => germanText(key).replace(/\{(\w+)\}/g, (_, name) => values[name]);
const bytes = (seed, size) => Uint8Array.from({ length: size }, (_, i) => (i * seed + 7) & 0xff);
const jpeg = (seed, size) => new Blob([bytes(seed, size)], { type: 'image/jpeg' });

const ARCHIVE_FINDS = Array.from({ length: 201 }, (_, i) => find(`a${String(i).padStart(3, '0')}`));
const ANSWERED = { format: 'quarnel-history', version: 1, events: [], settings: { research: { 1850: { prompt: 'p', answer: 'Mühle' } } }, updatedAt: null };

// The archive's data set: three find pictures (one of another size than the live file of its
// name, one like the live one, one new), a coin picture, a walk with raw points, a timeline.
function archiveIo() {
  const snapshot = {
    format: 'quarnel-fundgaenge-backup', version: 3, createdAt: '2026-05-01T00:00:00Z',
    fundgaenge: [{ id: 'w1', startedAt: '2026-05-02T08:00:00Z', trimStartSec: 0, trimEndSec: 0 }],
    optimizedTracks: [{ id: 'w1:000000', fundgangId: 'w1', sequence: 0, time: 1, latitude: 50, longitude: 8, accuracy: 3, altitude: null }],
    rawTracks: Array.from({ length: 3 }, (_, i) => ({ id: `w1:${i}`, fundgangId: 'w1', sequence: i, time: i, latitude: 50, longitude: 8, accuracy: null, altitude: null })),
    counts: { fundgaenge: 1, trackPoints: 1, rawTrackPoints: 3 },
  };
  return {
    finds: async () => ARCHIVE_FINDS,
    coinTypes: async () => [{ id: 'numista:1', title: 'Kreuzer' }],
    categories: async () => [{ id: 'coins', name: 'Münzen' }],
    settings: async () => ({ language: 'de', mapStyle: 'archiv' }),
    owners: async () => [{ id: 'o1', name: 'Hof' }],
    syncState: async () => ({ revision: 17, deviceId: 'dev-archive', deviceName: 'Telefon' }),
    walkSnapshot: async () => snapshot,
    findImages: async () => [
      { id: 'p1', fundId: 'a000', folderFile: 'p1.jpg', mimeType: 'image/jpeg', blob: jpeg(3, 3000) },
      { id: 'same', fundId: 'a001', folderFile: 'same.jpg', mimeType: 'image/jpeg', blob: jpeg(5, 500) },
      { id: 'new', fundId: 'a002', folderFile: 'new.jpg', mimeType: 'image/jpeg', blob: jpeg(9, 2000) },
    ],
    coinImages: async () => [{ id: 'c1', coinTypeId: 'numista:1', folderFile: 'c1.jpg', mimeType: 'image/jpeg', blob: jpeg(11, 700) }],
    history: async () => ANSWERED,
    driveMaster: () => false,
  };
}

async function buildArchive(io = archiveIo()) {
  const chunks = [];
  const handle = {
    async createWritable() {
      return {
        async write(chunk) { chunks.push(chunk instanceof Blob ? new Uint8Array(await chunk.arrayBuffer()) : chunk.slice()); },
        async close() {},
        async abort() {},
      };
    },
    async getFile() { return new Blob(chunks); },
  };
  await writeMigration(handle, { io, onStatus: () => {} });
  return new Blob(chunks);
}

// Every file below the folder (the staging folder included) as path → hash of its bytes.
async function folderFiles(root) {
  const files = {};
  const walk = async (dir, prefix) => {
    for await (const [name, entry] of dir.entries()) {
      const path = prefix ? `${prefix}/${name}` : name;
      if (entry.kind === 'directory') await walk(entry, path);
      else files[path] = hashOf(new Uint8Array(await (await entry.getFile()).arrayBuffer()));
    }
  };
  await walk(root, '');
  return files;
}

const hashOf = (data) => createHash('sha1').update(data).digest('hex');
const pictureNames = (files, folderPath) => Object.keys(files).filter((path) => path.startsWith(`${folderPath}/`)).map((path) => path.slice(folderPath.length + 1)).sort();

let root;
beforeEach(async () => {
  await forgetWalkDatabases();
  root = await startWithNewFolder();
  // The old data set: two finds, a picture the archive has at another size, one it has alike,
  // one it does not name; a Numista key of this device; timeline answers.
  await store.saveFund(find('old1'));
  await store.saveFund(find('old2'));
  await store.saveSettings({ ...(await store.getSettings()), numistaApiKey: 'LOCAL-KEY' });
  await store.saveImage({ id: 'p1', fundId: 'old1', mimeType: 'image/jpeg', blob: jpeg(1, 100) });
  await store.saveImage({ id: 'same', fundId: 'old1', mimeType: 'image/jpeg', blob: jpeg(5, 500) });
  await store.saveImage({ id: 'keep', fundId: 'old2', mimeType: 'image/jpeg', blob: jpeg(2, 300) });
  await root.writeText('Quarnel/data/history.json', JSON.stringify({ ...ANSWERED, settings: { research: { 1900: { prompt: 'q', answer: 'alt' } } } }, null, 2));
  await settle();
});

const localReads = { syncState: store.getSyncState, settings: store.getSettings, history: readHistory };

async function restoreFile(file, { statuses = [], archive } = {}) {
  const opened = archive ?? (await openArchive(file));
  const checked = await checkMigrationArchive(opened);
  return restoreIntoFolder(opened, checked, { folder, reads: localReads, onStatus: (line) => statuses.push(line) });
}

describe('local restore', () => {
  test('replaces folder, store, walks, timeline and sync state; unchanged pictures stay, obsolete ones go last', async () => {
    const statuses = [];
    const closing = await restoreFile(await buildArchive(), { statuses });
    assert.equal(closing, germanWith('migration.restoreDone', { v0: 1, v1: 3, v2: 1 }));
    assert.deepEqual(statuses.slice(0, 2), [germanText('migration.restoreInventory'), germanWith('migration.restorePlan', { v0: 1, v1: 3, v2: 1 })]);
    assert.ok(statuses.includes(germanWith('migration.restoreCopied', { v0: 3, v1: 3, v2: 1 })));
    assert.equal(statuses.at(-1), germanWith('migration.restoreObsolete', { v0: 1, v1: 1 }));

    const files = await folderFiles(root);
    assert.deepEqual(pictureNames(files, 'Quarnel/fund-images'), ['new.jpg', 'p1.jpg', 'same.jpg']);
    assert.deepEqual(pictureNames(files, 'Quarnel/coin-images'), ['c1.jpg']);
    assert.equal(files['Quarnel/fund-images/p1.jpg'], hashOf(bytes(3, 3000)));
    assert.ok(!Object.keys(files).some((path) => path.includes('restore-')), 'no staging folder, no journal');
    const { manifest, finds } = await folderFinds(root);
    assert.deepEqual([manifest.count, manifest.revision, manifest.batches.map((batch) => batch.count)], [201, 17, [200, 1]]);
    assert.deepEqual(finds.map((item) => item.id), ARCHIVE_FINDS.map((item) => item.id));
    const index = JSON.parse(await root.readText('Quarnel/images-manifest.json'));
    assert.deepEqual(index.fundImages.map((entry) => [entry.id, entry.file, entry.size]), [['p1', 'p1.jpg', 3000], ['same', 'same.jpg', 500], ['new', 'new.jpg', 2000]]);

    // The working copy, refilled from the restored folder.
    assert.deepEqual((await store.getFunds()).map((item) => item.id).sort(), ARCHIVE_FINDS.map((item) => item.id));
    assert.deepEqual((await store.getAllImageMetadata()).map((row) => row.id).sort(), ['new', 'p1', 'same']);
    assert.deepEqual((await store.getOwners()).map((owner) => owner.id), ['o1']);
    const settings = await store.getSettings();
    assert.deepEqual([settings.mapStyle, settings.numistaApiKey, settings.storageMode], ['archiv', 'LOCAL-KEY', 'local']);
    const state = await store.getSyncState();
    assert.deepEqual([state.revision, state.lastSyncRevision, state.lastSyncSource, state.deviceId === 'dev-archive'], [17, 17, 'ZIP-Migration', false]);
    assert.deepEqual(await store.getChangesSince(0), []);
    // Walks with their raw points; the timeline, the old one kept as the previous state.
    assert.deepEqual((await readWalks()).map((walk) => walk.id), ['w1']);
    assert.equal((await readTrack('w1')).length, 1);
    assert.equal((await readHistory()).settings.research[1850].answer, 'Mühle');
    assert.equal(JSON.parse(await root.readText('Quarnel/data/history-previous.json')).settings.research[1900].answer, 'alt');
    const walkFile = JSON.parse(await root.readText('Quarnel/data/fundgaenge.json'));
    assert.equal(walkFile.rawTracks.length, 3);

    // The same archive once more: every picture is there already, no picture is read.
    const file = await buildArchive();
    const archive = await openArchive(file);
    const read = archive.read;
    const readNames = [];
    archive.read = (name) => {
      readNames.push(name);
      return read(name);
    };
    const again = [];
    await restoreFile(file, { statuses: again, archive });
    assert.deepEqual(readNames, []);
    assert.equal(again[1], germanWith('migration.restorePlan', { v0: 4, v1: 0, v2: 0 }));
  });

  // A write that fails at each step before the commit, and a damaged picture in the archive:
  // the folder holds exactly the old files afterwards, the working copy the old finds.
  const STAGED = 'Quarnel/restore-staging/Quarnel';
  const failures = [
    ['a new picture written to its place', (path) => path === 'Quarnel/fund-images/new.jpg'],
    ['a picture that replaces a live one', (path) => path === `${STAGED}/fund-images/p1.jpg`],
    ['the settings document', (path) => path === `${STAGED}/data/settings.json`],
    ['a fund batch', (path) => path.startsWith(`${STAGED}/data/funds/`)],
    ['the fund manifest', (path) => path === `${STAGED}/data/funds-manifest.json`],
    ['the picture index', (path) => path === `${STAGED}/images-manifest.json`],
    ['the walk snapshot', (path) => path === `${STAGED}/data/fundgaenge.json`],
    ['the timeline', (path) => path === `${STAGED}/data/history.json`],
    ['the restore journal (the commit itself)', (path) => path === 'Quarnel/restore-journal.json'],
  ];
  for (const [name, failing] of failures) {
    test(`a failed write of ${name} leaves the old data set`, async () => {
      const file = await buildArchive();
      const before = await folderFiles(root);
      root.faults.failWrite = failing;
      await assert.rejects(restoreFile(file));
      root.faults.failWrite = null;
      assert.deepEqual(await folderFiles(root), before);
      assert.deepEqual((await store.getFunds()).map((item) => item.id).sort(), ['old1', 'old2']);
      await restart(root);
      assert.deepEqual((await store.getFunds()).map((item) => item.id).sort(), ['old1', 'old2']);
      assert.deepEqual(await folderFiles(root), before);
    });
  }

  test('a damaged picture in the archive stops the copy with the check message and leaves the old data set', async () => {
    const good = await buildArchive();
    const entry = (await openArchive(good)).entry('Quarnel/fund-images/new.jpg');
    const damaged = new Uint8Array(await good.arrayBuffer());
    damaged[entry.start + 10] ^= 0xff;
    const before = await folderFiles(root);
    await assert.rejects(restoreFile(new Blob([damaged])), { message: germanWith('zip.checkFailed', { name: 'Quarnel/fund-images/new.jpg' }) });
    assert.deepEqual(await folderFiles(root), before);
  });

  test('a restore cut off after its commit is finished by the next start', async () => {
    root.faults.failWrite = (path) => path === 'Quarnel/data/funds-manifest.json';
    await assert.rejects(restoreFile(await buildArchive()));
    root.faults.failWrite = null;
    assert.ok((await folderFiles(root))['Quarnel/restore-journal.json'], 'the commit stands');
    // A start without write access leaves it waiting; the grant finishes it before any other write.
    root.faults.permission = 'prompt';
    await restart(root);
    assert.deepEqual((await store.getFunds()).map((item) => item.id).sort(), ['old1', 'old2']);
    await folder.fixWriteAccess();
    const files = await folderFiles(root);
    assert.ok(!Object.keys(files).some((path) => path.includes('restore-')));
    assert.deepEqual(pictureNames(files, 'Quarnel/fund-images'), ['new.jpg', 'p1.jpg', 'same.jpg']);
    assert.equal((await folderFinds(root)).finds.length, 201);
    assert.equal((await store.getFunds()).length, 201);
    assert.equal((await store.getSyncState()).lastSyncSource, 'ZIP-Migration');
  });

  test('a start takes away what a restore cut off before its commit staged and placed', async () => {
    const before = await folderFiles(root);
    await root.writeText('Quarnel/restore-staging/placed-pictures.json', JSON.stringify({ placed: [{ kind: 'fund', file: 'ghost.jpg' }, { kind: 'fund', file: 'keep.jpg' }] }));
    await root.writeText('Quarnel/restore-staging/Quarnel/data/settings.json', '{}');
    await root.writeText('Quarnel/fund-images/ghost.jpg', 'x');
    await restart(root);
    assert.deepEqual(await folderFiles(root), before);
  });
});

describe('restore question', () => {
  const mode = (calls) => ({
    prepare: () => folder.restoreTarget(),
    localAnswers: async () => 1,
    restore: async () => {
      calls.push('restore');
      return 'fertig';
    },
  });

  test('declining changes nothing; a folder that is not the primary copy is refused before the question', async () => {
    const file = await buildArchive();
    const before = await folderFiles(root);
    const calls = [];
    const asked = [];
    const declined = await restoreMigration(file, { mode: mode(calls), confirm: async (text) => asked.push(text) && false, onStatus: () => {} });
    assert.deepEqual([declined, calls], [{ declined: true }, []]);
    assert.equal(asked[0], germanWith('migration.confirm', { v0: 201, v1: 4, v2: 1 }));
    assert.deepEqual(await folderFiles(root), before);

    await folder.disableFolderPrimary();
    await assert.rejects(
      restoreMigration(file, { mode: mode(calls), confirm: async (text) => asked.push(text), onStatus: () => {} }),
      { message: germanText('migration.folderNotPrimary') },
    );
    assert.deepEqual([asked.length, calls], [1, []]);
  });
});

describe('picture plan', () => {
  const inventory = (entries) => new Map(entries);
  test('same name and size stay, other sizes and new names are copied, names the archive lacks go', () => {
    const plan = planPictures([
      { kind: 'fund', file: 'a.jpg', entrySize: 10 },
      { kind: 'fund', file: 'b.jpg', entrySize: 20 },
      { kind: 'fund', file: 'C.jpg', entrySize: 5 },
      { kind: 'coin', file: 'a.jpg', entrySize: 10 },
    ], { fund: inventory([['a.jpg', 10], ['b.jpg', 21], ['c.jpg', 5], ['old.jpg', 1]]), coin: inventory([]) });
    assert.deepEqual(plan.unchanged.map((p) => `${p.kind}/${p.file}`), ['fund/a.jpg']);
    // A name that differs from a live one only in case is staged and the live file not deleted.
    assert.deepEqual(plan.copy.map((p) => [`${p.kind}/${p.file}`, p.staged]), [['fund/b.jpg', true], ['fund/C.jpg', true], ['coin/a.jpg', false]]);
    assert.deepEqual(plan.obsolete, { fund: ['old.jpg'], coin: [] });
  });
});

describe('restore into Google Drive', () => {
  // A Drive that lists find pictures p1.jpg (the archive's real size; its index claims another),
  // same.jpg at another size and old.jpg the archive lacks; records every call in order.
  function fakeDrive({ failRestore = false, failWalks = false } = {}) {
    const calls = [];
    const listed = {
      'fund-images': [
        { id: 'd-p1', name: 'p1.jpg', size: '3000', mimeType: 'image/jpeg' },
        { id: 'd-same', name: 'same.jpg', size: '499', mimeType: 'image/jpeg' },
        { id: 'd-old', name: 'old.jpg', size: '10', mimeType: 'image/jpeg' },
        { id: 'd-sub', name: 'sub', mimeType: 'application/vnd.google-apps.folder' },
      ],
      'coin-images': [],
    };
    return {
      calls,
      drive: {
        files: {
          list: async (path) => listed[path],
          writeBlob: async (path, blob) => calls.push(['upload', path, blob.size]),
          deleteListed: async (item) => calls.push(['delete', item.id]),
        },
        workbook: {
          restore: async (payload) => {
            calls.push(['workbook', payload.funds.length, payload.settings.storageMode, payload.settings.numistaApiKey, payload.fundImages.map((row) => [row.id, row.driveFile, row.size])]);
            if (failRestore) throw new Error('Tabelle nicht geschrieben');
            return { funds: payload.funds.length };
          },
          commitState: async ({ change, counts }) => calls.push(['commit', change.kind, change.action, change.id, counts.funds]),
        },
        localSettings: async () => ({ numistaApiKey: 'LOCAL-KEY' }),
        hold: (work) => work(),
        restoreWalks: async (document) => {
          calls.push(['walks', document.fundgaenge.length]);
          if (failWalks) throw new Error(germanWith('migration.rawTracksFailed', { n: 2 }));
        },
        removeOlderLayout: async () => calls.push(['older layout']),
        forgetCaches: () => calls.push(['caches']),
      },
    };
  }

  async function archiveWithClaimedSize() {
    const io = archiveIo();
    const pictures = await io.findImages();
    // The index claims another size than the bytes the archive holds.
    pictures[0].size = 1;
    return openArchive(await buildArchive({ ...io, findImages: async () => pictures }));
  }

  test('new pictures first; replaced and obsolete ones only after workbook, state commit and walks', async () => {
    const archive = await archiveWithClaimedSize();
    const { calls, drive } = fakeDrive();
    const statuses = [];
    const closing = await restoreIntoDrive(archive, await checkMigrationArchive(archive), { drive, onStatus: (line) => statuses.push(line) });
    assert.equal(closing, germanText('migration.driveRestored'));
    assert.deepEqual(calls, [
      ['upload', 'fund-images/new.jpg', 2000],
      ['upload', 'coin-images/c1.jpg', 700],
      ['workbook', 201, 'drive', 'LOCAL-KEY', [['p1', 'p1.jpg', 3000], ['same', 'same.jpg', 500], ['new', 'new.jpg', 2000]]],
      ['commit', 'zip-restore', 'replace', null, 201],
      ['walks', 1],
      ['upload', 'fund-images/same.jpg', 500],
      ['delete', 'd-old'],
      ['older layout'],
      ['caches'],
    ]);
    assert.deepEqual(statuses, [2, 3, 4].map((done) => germanWith('migration.drivePictures', { done, total: 4 })));
  });

  const failures = [
    ['the workbook write', { failRestore: true }, 'Tabelle nicht geschrieben', ['upload', 'upload', 'workbook']],
    ['the raw-track upload', { failWalks: true }, germanWith('migration.rawTracksFailed', { n: 2 }), ['upload', 'upload', 'workbook', 'commit', 'walks']],
  ];
  for (const [name, faults, text, steps] of failures) {
    test(`a failure of ${name} replaces and deletes no Drive picture`, async () => {
      const archive = await archiveWithClaimedSize();
      const { calls, drive } = fakeDrive(faults);
      await assert.rejects(restoreIntoDrive(archive, await checkMigrationArchive(archive), { drive, onStatus: () => {} }), { message: text });
      assert.deepEqual(calls.map(([step]) => step), steps);
      assert.ok(calls.filter(([step]) => step === 'upload').every(([, path]) => !path.endsWith('same.jpg')));
    });
  }
});
