// Writing the migration archive from given store reads into a file handle kept in memory: the
// entries in their order, the descriptor's counts, pictures without data left out of archive and
// manifest (the end an error naming them), no Numista key, the walk snapshot as compact JSON in
// pieces, and every failure after the file was opened aborting it.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { germanText } from '../../www/js/i18n/index.js';
import { indexZip, readZipEntry, readZipJson } from '../../www/js/formats/zip-read.js';
import { compactJsonPieces, finishedStatus, writeMigration } from '../../www/js/migration/migration-export.js';

const germanWith = (key, values) => germanText(key).replace(/\{(\w+)\}/g, (_, name) => values[name]);
const NOW = new Date('2026-05-04T10:20:30.000Z');

// A file handle in memory: what was written, whether it was closed or aborted; sizeDelta
// falsifies the size read back.
function memoryHandle({ sizeDelta = 0 } = {}) {
  const chunks = [];
  const handle = {
    state: 'none',
    async createWritable() {
      handle.state = 'open';
      return {
        // A Blob is read as the engine reads it when writing it: through its stream.
        async write(chunk) { chunks.push(chunk instanceof Blob ? new Uint8Array(await new Response(chunk.stream()).arrayBuffer()) : chunk.slice()); },
        async close() { handle.state = 'closed'; },
        async abort() { handle.state = 'aborted'; },
      };
    },
    file: () => new Blob(chunks),
    async getFile() {
      const file = handle.file();
      return { size: file.size + sizeDelta };
    },
  };
  return handle;
}

const jpeg = (seed, size = 3000) => new Blob([Uint8Array.from({ length: size }, (_, i) => (i * seed) & 0xff)], { type: 'image/jpeg' });

// A Blob that reads once (for its checksum) and is gone at the second read.
class VanishingBlob extends Blob {
  reads = 0;
  stream() {
    this.reads += 1;
    if (this.reads > 1) throw new DOMException('gone', 'NotFoundError');
    return super.stream();
  }
}

function dataSet({ finds = 3, findImages, coinImages } = {}) {
  const snapshot = {
    format: 'quarnel-fundgaenge-backup', version: 3, createdAt: '2026-05-01T00:00:00Z',
    fundgaenge: [{ id: 'w1', trimStartSec: 0, trimEndSec: 0 }],
    optimizedTracks: [{ id: 'w1:000000', fundgangId: 'w1', sequence: 0, time: 1, latitude: 50, longitude: 8, accuracy: 3, altitude: null }],
    rawTracks: Array.from({ length: 3 }, (_, i) => ({ id: `w1:${i}`, fundgangId: 'w1', sequence: i, time: i, latitude: 50, longitude: 8, accuracy: null, altitude: null })),
    counts: { fundgaenge: 1, trackPoints: 1, rawTrackPoints: 3 },
  };
  return {
    finds: async () => Array.from({ length: finds }, (_, i) => ({ id: `f${i}`, title: `Fund ${i}` })),
    coinTypes: async () => [{ id: 'numista:1', title: 'Kreuzer' }],
    categories: async () => [{ id: 'coins', name: 'Münzen' }],
    settings: async () => ({ language: 'de', numistaApiKey: 'SECRET-KEY-123' }),
    owners: async () => [{ id: 'o1', name: 'Hof' }],
    syncState: async () => ({ revision: 17, deviceId: 'dev-1', deviceName: 'Laptop' }),
    walkSnapshot: async () => snapshot,
    findImages: async () => findImages ?? [{ id: 'p1', fundId: 'f0', folderFile: 'p1.jpg', mimeType: 'image/jpeg', blob: jpeg(3) }],
    coinImages: async () => coinImages ?? [{ id: 'c1', coinTypeId: 'numista:1', folderFile: 'c1.jpg', blob: jpeg(5, 700) }],
    history: async () => ({ format: 'quarnel-history', version: 1, events: [], settings: { research: { 1850: { prompt: 'p', answer: 'a' } } }, updatedAt: null }),
    driveMaster: () => false,
  };
}

async function run(io, handle = memoryHandle()) {
  const statuses = [];
  const result = await writeMigration(handle, { io, now: () => NOW, onStatus: (text, state) => statuses.push([text, state]) });
  return { handle, statuses, result };
}

describe('migration archive', () => {
  test('entries in order, counts, documents and pictures as given', async () => {
    const { handle, statuses, result } = await run(dataSet({ finds: 401 }));
    assert.equal(handle.state, 'closed');
    assert.deepEqual(result.missing, []);
    const file = handle.file();
    assert.equal(result.written, file.size);
    const index = await indexZip(file);
    const names = [...index.keys()];
    assert.deepEqual(names.slice(0, 11), [
      'migration-manifest.json', 'Quarnel/data/history.json', 'Quarnel/data/categories.json', 'Quarnel/data/owners.json',
      'Quarnel/data/coin-types.json', 'Quarnel/data/settings.json', 'Quarnel/data/fundgaenge.json',
      'Quarnel/data/funds-manifest.json', 'Quarnel/data/revision.json', 'Quarnel/data-manifest.json', 'Quarnel/images-manifest.json',
    ]);
    assert.match(names[11], /^Quarnel\/data\/funds\/funds-[0-9a-z]+-[0-9a-z]{6}-0001\.json$/);
    assert.match(names[13], /-0003\.json$/);
    assert.deepEqual(names.slice(14), ['Quarnel/fund-images/p1.jpg', 'Quarnel/coin-images/c1.jpg']);
    assert.deepEqual(await readZipJson(file, index, 'migration-manifest.json'), {
      format: 'quarnel-zip-migration', version: 1, zip64: true, createdAt: NOW.toISOString(), fileCount: 15, fundImages: 1, coinImages: 1, sourceRoot: 'Quarnel',
    });
    const manifest = await readZipJson(file, index, 'Quarnel/data/funds-manifest.json');
    assert.deepEqual([manifest.count, manifest.revision, manifest.batches.map((batch) => batch.count)], [401, 17, [200, 200, 1]]);
    const batches = await Promise.all(names.slice(11, 14).map((name) => readZipJson(file, index, name)));
    assert.deepEqual(batches.flatMap((batch) => batch.items.map((find) => find.id)), Array.from({ length: 401 }, (_, i) => `f${i}`));
    const revision = await readZipJson(file, index, 'Quarnel/data/revision.json');
    assert.deepEqual([revision.version, revision.revision, revision.deviceName, revision.fundBatches, revision.master], [4, 17, 'Laptop', 3, 'local']);
    assert.equal((await readZipJson(file, index, 'Quarnel/data/history.json')).settings.research[1850].answer, 'a');
    // Pictures byte for byte, the manifest naming them.
    const picture = await readZipEntry(file, index.get('Quarnel/coin-images/c1.jpg'));
    assert.deepEqual(new Uint8Array(await picture.arrayBuffer()), new Uint8Array(await jpeg(5, 700).arrayBuffer()));
    const images = await readZipJson(file, index, 'Quarnel/images-manifest.json');
    assert.deepEqual(images.coinImages.map((entry) => [entry.file, entry.size, entry.coinTypeId]), [['c1.jpg', 700, 'numista:1']]);
    // Compact JSON throughout, the walk snapshot too, and no Numista key anywhere.
    const text = Buffer.from(await file.arrayBuffer()).toString('latin1');
    assert.ok(!text.includes('SECRET-KEY-123') && !text.includes('numistaApiKey'));
    const walks = await readZipEntry(file, index.get('Quarnel/data/fundgaenge.json'));
    const walksText = await walks.text();
    assert.ok(!/\n/.test(walksText));
    assert.deepEqual(JSON.parse(walksText).counts, { fundgaenge: 1, trackPoints: 1, rawTrackPoints: 3 });
    assert.equal(JSON.parse(walksText).rawTracks.length, 3);
    // Progress after every entry, counting the descriptor as the first.
    assert.deepEqual(statuses[0], [germanText('migration.preparing'), 'neutral']);
    assert.deepEqual(statuses.slice(1).map(([line]) => line), Array.from({ length: 16 }, (_, i) => germanWith('migration.progress', { done: i + 1, total: 16 })));
    assert.deepEqual(finishedStatus(result.missing), { text: germanText('migration.created'), state: 'ok' });
  });

  test('pictures without data are left out of archive and manifest, and the end says so', async () => {
    const findImages = [
      { id: 'p1', fundId: 'f0', folderFile: 'p1.jpg', blob: jpeg(3) },
      { id: 'p2', fundId: 'f1', folderFile: 'p2.jpg' },
      { id: 'p3', fundId: 'f1', folderFile: 'p3.jpg', blob: new Blob([]) },
    ];
    const coinImages = [{ id: 'c1', coinTypeId: 'numista:1' }];
    const { handle, result } = await run(dataSet({ findImages, coinImages }));
    assert.equal(handle.state, 'closed');
    assert.deepEqual(result.missing, ['p2.jpg', 'p3.jpg', 'c1.jpg']);
    const file = handle.file();
    const index = await indexZip(file);
    assert.deepEqual([...index.keys()].filter((name) => name.includes('images/')), ['Quarnel/fund-images/p1.jpg']);
    const images = await readZipJson(file, index, 'Quarnel/images-manifest.json');
    assert.deepEqual([images.fundImages.map((entry) => entry.file), images.coinImages], [['p1.jpg'], []]);
    const descriptor = await readZipJson(file, index, 'migration-manifest.json');
    assert.deepEqual([descriptor.fileCount, descriptor.fundImages, descriptor.coinImages], [index.size - 1, 1, 0]);
    assert.deepEqual(finishedStatus(result.missing), {
      text: germanWith('migration.picturesLeftOut.other', { count: 3, files: 'p2.jpg, p3.jpg, c1.jpg' }), state: 'error',
    });
    assert.equal(finishedStatus(['a.jpg']).text, germanWith('migration.picturesLeftOut.one', { count: 1, files: 'a.jpg' }));
  });

  const failures = [
    ['a picture gone while written', () => dataSet({ findImages: [{ id: 'p9', folderFile: 'p9.jpg', blob: new VanishingBlob([new Uint8Array(10)]) }] }), {},
      germanWith('migration.pictureMissing', { file: 'p9.jpg' })],
    ['two finds of one id', () => ({ ...dataSet(), finds: async () => [{ id: 'a' }, { id: 'a' }] }), {}, germanWith('migration.duplicateFindId', { id: 'a' })],
    ['a find without id', () => ({ ...dataSet(), finds: async () => [{ title: 'x' }] }), {}, germanText('migration.findWithoutId')],
    ['a store read failing', () => ({ ...dataSet(), owners: async () => { throw new Error('Lesefehler'); } }), {}, 'Lesefehler'],
    ['a saved file shorter than written', () => dataSet(), { sizeDelta: -1 }, germanText('migration.incomplete')],
  ];
  for (const [name, io, handleOptions, expected] of failures) {
    test(`${name}: the file is aborted with the message`, async () => {
      const handle = memoryHandle(handleOptions);
      await assert.rejects(run(io(), handle), { message: expected });
      assert.equal(handle.state, 'aborted');
    });
  }

  // Google Drive as the data store: index entries without bytes, each picture fetched when its
  // turn comes, the timeline empty.
  function driveSet(fetch) {
    const index = [{ id: 'p1', fundId: 'f0', file: 'p1.jpg', size: 3000, mimeType: 'image/jpeg' }, { id: 'p2', fundId: 'f1', file: 'p2.jpg', size: 3000 }];
    return {
      ...dataSet(), driveMaster: () => true, history: async () => ({ format: 'quarnel-history', version: 1, events: [], settings: { research: {} }, updatedAt: null }),
      findImages: async () => index, coinImages: async () => [{ id: 'c1', coinTypeId: 'numista:1', file: 'c1.jpg', size: 700 }], pictureBytes: fetch,
    };
  }

  test('Drive as the data store: pictures fetched one by one just before each is written', async () => {
    const handle = memoryHandle();
    const fetches = [];
    const { result } = await run(driveSet(async (kind, entry) => {
      fetches.push([kind, entry.file, handle.file().size]);
      return entry.file === 'c1.jpg' ? jpeg(5, 700) : jpeg(entry.file === 'p1.jpg' ? 3 : 4);
    }), handle);
    assert.deepEqual(result.missing, []);
    assert.deepEqual(fetches.map(([kind, file]) => [kind, file]), [['fund', 'p1.jpg'], ['fund', 'p2.jpg'], ['coin', 'c1.jpg']]);
    // Each fetch comes after the entry before it was written.
    assert.ok(fetches[0][2] < fetches[1][2] && fetches[1][2] < fetches[2][2]);
    const file = handle.file();
    const index = await indexZip(file);
    const picture = await readZipEntry(file, index.get('Quarnel/fund-images/p2.jpg'));
    assert.deepEqual(new Uint8Array(await picture.arrayBuffer()), new Uint8Array(await jpeg(4).arrayBuffer()));
    const revision = await readZipJson(file, index, 'Quarnel/data/revision.json');
    assert.deepEqual([revision.master, revision.sourceMaster], ['google-drive', 'google-sheets']);
  });

  const driveFailures = [
    ['the fetch failing', async () => { throw new Error('HTTP 404'); }],
    ['no bytes', async () => new Blob([])],
    ['fewer bytes than the index names', async (kind, entry) => jpeg(3, entry.size - 1)],
  ];
  for (const [name, fetch] of driveFailures) {
    test(`Drive as the data store, ${name}: the export ends naming the picture`, async () => {
      const handle = memoryHandle();
      await assert.rejects(run(driveSet(fetch), handle), { message: germanWith('migration.pictureMissing', { file: 'p1.jpg' }) });
      assert.equal(handle.state, 'aborted');
    });
  }

  test('compact pieces join to the document\'s JSON', () => {
    const document = { format: 'x', list: [{ a: 1 }, null, 'zwei', [3]], empty: [], counts: { n: 4 }, gone: undefined };
    for (const size of [1, 5, 1 << 20]) {
      const pieces = [...compactJsonPieces(document, size)];
      assert.equal(pieces.join(''), JSON.stringify(document));
      if (size === 1) assert.ok(pieces.length > 3);
    }
  });
});
