// The migration archive's documents: batches of finds, the list, settings, revision and manifest
// documents, picture entries, the descriptor and the suggested file name.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { isValidBatch, isValidFundManifest } from '../../www/js/folder/fund-batches.js';
import {
  dataManifestDocument, fundBatchDocument, fundBatchEntryName, fundManifestDocument, imageEntry, imageEntryName,
  imageManifestDocument, listDocument, MIGRATION_FILE_TYPES, migrationDescriptor, migrationEntryNames,
  migrationFileCount, migrationFileName, revisionDocument, settingsDocument, splitIntoBatches,
} from '../../www/js/migration/migration-documents.js';

const createdAt = '2026-03-04T05:06:07.089Z';
const finds = (n, from = 0) => Array.from({ length: n }, (_, i) => ({ id: `f${from + i}`, title: `Fund ${from + i}` }));
const BATCH_NAME = /^funds-[0-9a-z]+-[0-9a-z]{6}-\d{4}\.json$/;

describe('the fixed entries', () => {
  test('are the documents in writing order under Quarnel/, the descriptor at the root', () => {
    assert.deepEqual(Object.values(migrationEntryNames), [
      'migration-manifest.json', 'Quarnel/data/history.json', 'Quarnel/data/categories.json', 'Quarnel/data/owners.json',
      'Quarnel/data/coin-types.json', 'Quarnel/data/settings.json', 'Quarnel/data/fundgaenge.json',
      'Quarnel/data/funds-manifest.json', 'Quarnel/data/revision.json', 'Quarnel/data-manifest.json', 'Quarnel/images-manifest.json',
    ]);
  });

  test('batches and pictures lie in their folders', () => {
    assert.equal(fundBatchEntryName('funds-a-b-0001.json'), 'Quarnel/data/funds/funds-a-b-0001.json');
    assert.equal(imageEntryName('fund', 'x.jpg'), 'Quarnel/fund-images/x.jpg');
    assert.equal(imageEntryName('coin', 'y.png'), 'Quarnel/coin-images/y.png');
    assert.throws(() => imageEntryName('find', 'x.jpg'));
  });

  test('the file count is the ten documents plus batches and pictures', () => {
    assert.equal(migrationFileCount(), 10);
    assert.equal(migrationFileCount({ batches: [{}, {}], fundImages: 3, coinImages: [{}] }), 16);
  });
});

describe('splitting finds into batches', () => {
  for (const [count, sizes] of [[0, []], [1, [1]], [200, [200]], [201, [200, 1]], [450, [200, 200, 50]]]) {
    test(`${count} finds give batches of ${sizes.join(', ') || 'none'}`, () => {
      const all = finds(count);
      const batches = splitIntoBatches(all, { now: 1_700_000_000_000 });
      assert.deepEqual(batches.map((batch) => batch.items.length), sizes);
      assert.deepEqual(batches.flatMap((batch) => batch.items), all, 'store order kept');
      batches.forEach((batch, i) => {
        assert.match(batch.file, BATCH_NAME);
        assert.ok(batch.file.startsWith(`funds-${(1_700_000_000_000).toString(36)}-`));
        assert.ok(batch.file.endsWith(`-${String(i + 1).padStart(4, '0')}.json`));
      });
      assert.equal(new Set(batches.map((batch) => batch.file)).size, batches.length);
    });
  }

  for (const [name, list, expected] of [
    ['a find without id', [{ id: 'a' }, { title: 'ohne' }], 'Fund ohne ID kann nicht in Batch gespeichert werden.'],
    ['a find with an empty id', [{ id: '' }], 'Fund ohne ID kann nicht in Batch gespeichert werden.'],
    ['an id twice', [{ id: 'a' }, { id: 'b' }, { id: 'a' }], 'Doppelte Fund-ID im Bestand: a'],
    ['a number and a text id alike', [{ id: 7 }, { id: '7' }], 'Doppelte Fund-ID im Bestand: 7'],
  ]) {
    test(`${name} is refused`, () => assert.throws(() => splitIntoBatches(list), { message: expected }));
  }

  test('201 finds: the manifest lists both batches with their ids and a count of 201', () => {
    const batches = splitIntoBatches(finds(201));
    const manifest = fundManifestDocument(batches, 17);
    assert.ok(isValidFundManifest(manifest));
    assert.equal(manifest.format, 'quarnel-fund-batches');
    assert.equal(manifest.version, 2);
    assert.equal(manifest.revision, 17);
    assert.equal(manifest.count, 201);
    assert.deepEqual(manifest.batches.map(({ file, count }) => ({ file, count })), batches.map(({ file, items }) => ({ file, count: items.length })));
    assert.deepEqual(manifest.batches[1].ids, ['f200']);
    assert.equal(manifest.batches[0].ids.length, 200);
  });

  test('an empty data set: count 0, no batches, revision 0 when unknown', () => {
    const manifest = fundManifestDocument(splitIntoBatches([]), undefined);
    assert.ok(isValidFundManifest(manifest));
    assert.deepEqual([manifest.count, manifest.batches, manifest.revision], [0, [], 0]);
  });

  test('a batch document is a valid batch file naming itself', () => {
    const [batch] = splitIntoBatches([{ id: 1 }, { id: 'b' }]);
    const document = fundBatchDocument(batch.items, { file: batch.file, updatedAt: createdAt });
    assert.ok(isValidBatch(document));
    assert.deepEqual(document, { format: 'quarnel-fund-batch', version: 1, updatedAt: createdAt, file: batch.file, count: 2, items: batch.items });
  });
});

describe('data documents', () => {
  test('list documents carry the records unchanged', () => {
    for (const format of ['quarnel-categories', 'quarnel-owners', 'quarnel-coin-types']) {
      const items = [{ id: 'x', name: 'X', extra: { kept: true } }];
      assert.deepEqual(listDocument(format, items, createdAt), { format, version: 1, createdAt, items });
    }
    assert.deepEqual(listDocument('quarnel-owners', undefined, createdAt).items, []);
    assert.throws(() => listDocument('quarnel-settings', [], createdAt));
  });

  test('the settings document leaves the Numista API key out and keeps everything else', () => {
    const settings = { numistaApiKey: 'geheim', storageMode: 'local', language: 'de', customFields: [{ id: 'custom_a' }] };
    const document = settingsDocument(settings, createdAt);
    assert.deepEqual(document, { format: 'quarnel-settings', version: 1, createdAt, value: { storageMode: 'local', language: 'de', customFields: [{ id: 'custom_a' }] } });
    assert.equal('numistaApiKey' in document.value, false);
    assert.equal(settings.numistaApiKey, 'geheim', 'the settings given are not changed');
    assert.deepEqual(settingsDocument(null, createdAt).value, {});
  });

  for (const [mode, driveMaster, master, sourceMaster] of [['local', false, 'local', 'windows-local'], ['Drive master', true, 'google-drive', 'google-sheets']]) {
    test(`the revision document in ${mode} mode has exactly the version 4 fields`, () => {
      const batches = splitIntoBatches(finds(201));
      assert.deepEqual(revisionDocument({ createdAt, revision: 42, deviceId: 'dev-1', deviceName: 'PC', batches, driveMaster }), {
        format: 'quarnel-revision', version: 4, createdAt, revision: 42, deviceId: 'dev-1', deviceName: 'PC',
        fundStorage: 'batches-200', fundBatchSize: 200, fundBatches: 2, master, sourceMaster,
      });
    });
  }

  test('the data manifest: version 3, all counts, the fixed file list', () => {
    assert.deepEqual(dataManifestDocument({ createdAt, revision: 3, counts: { funds: 201, coinTypes: 2, fundgaenge: 1, trackPoints: 9 } }), {
      format: 'quarnel-folder-data', version: 3, createdAt, source: 'windows-migration', fundStorage: 'batches-200', fundBatchSize: 200, revision: 3,
      counts: { funds: 201, coinTypes: 2, categories: 0, owners: 0, fundgaenge: 1, trackPoints: 9, rawTrackPoints: 0 },
      files: ['data/coin-types.json', 'data/categories.json', 'data/owners.json', 'data/settings.json', 'data/fundgaenge.json', 'data/funds/', 'data/funds-manifest.json', 'data/revision.json'],
    });
  });
});

describe('picture entries', () => {
  const bytes = new Uint8Array([1, 2, 3, 4, 5]);
  for (const [name, record, file, size] of [
    ['file first', { id: 'i', file: 'a.jpg', folderFile: 'b.jpg', size: 10, storedSize: 20 }, 'a.jpg', 10],
    ['then folderFile and storedSize', { id: 'i', file: '', folderFile: 'b.jpg', storedSize: 20 }, 'b.jpg', 20],
    ['then the id and the blob size', { id: 'i', folderFile: null, blob: new Blob([bytes]) }, 'i.jpg', 5],
    ['a size of 0 is a size', { id: 'i', size: 0, storedSize: 20 }, 'i.jpg', 0],
    ['a size that is no number falls through', { id: 'i', size: '12', storedSize: 20 }, 'i.jpg', 20],
    ['bytes under data', { id: 'i', data: bytes }, 'i.jpg', 5],
    ['nothing known', { id: 'i' }, 'i.jpg', 0],
  ]) {
    test(`${name}: ${file}, ${size} bytes`, () => {
      const entry = imageEntry(record, 'fund');
      assert.equal(entry.file, file);
      assert.equal(entry.size, size);
    });
  }

  test('ids, type and the record without its bytes', () => {
    const blob = new Blob([new Uint8Array(3)], { type: 'image/png' });
    const record = { id: 'c1', coinTypeId: 'ct', blob, role: 'obverse', folderFile: 'c1.png' };
    assert.deepEqual(imageEntry(record, 'coin'), {
      id: 'c1', fundId: null, coinTypeId: 'ct', file: 'c1.png', size: 3, mimeType: 'image/png',
      meta: { id: 'c1', coinTypeId: 'ct', role: 'obverse', folderFile: 'c1.png' },
    });
    assert.equal(record.blob, blob, 'the record is not changed');
    const find = imageEntry({ id: 'p', fundId: 'f1', mimeType: 'image/jpeg', data: new Uint8Array(2), order: 1 }, 'fund');
    assert.deepEqual([find.fundId, find.coinTypeId, find.mimeType, find.meta], ['f1', null, 'image/jpeg', { id: 'p', fundId: 'f1', mimeType: 'image/jpeg', order: 1 }]);
    assert.equal(imageEntry({ id: 'q' }, 'fund').mimeType, '');
    assert.throws(() => imageEntry({ id: 'q' }, 'other'));
  });

  test('the image manifest lists find pictures and coin pictures apart', () => {
    const fundImages = [imageEntry({ id: 'a', fundId: 'f' }, 'fund')];
    const coinImages = [imageEntry({ id: 'b', coinTypeId: 'c' }, 'coin')];
    assert.deepEqual(imageManifestDocument({ createdAt, fundImages, coinImages }), {
      format: 'quarnel-folder-images', version: 2, createdAt, source: 'windows-migration', fundImages, coinImages,
    });
  });
});

describe('descriptor and file', () => {
  test('the descriptor', () => {
    assert.deepEqual(migrationDescriptor({ createdAt, fileCount: 10, fundImages: 0, coinImages: 0 }), {
      format: 'quarnel-zip-migration', version: 1, zip64: true, createdAt, fileCount: 10, fundImages: 0, coinImages: 0, sourceRoot: 'Quarnel',
    });
    assert.deepEqual(migrationDescriptor({ createdAt, fileCount: 13, fundImages: [{}, {}], coinImages: 1 }).fundImages, 2);
  });

  for (const [now, name] of [
    [new Date('2026-01-31T23:30:00.000Z'), 'Quarnel-Migration-2026-01-31.zip'],
    [Date.UTC(2025, 11, 31, 0, 0, 1), 'Quarnel-Migration-2025-12-31.zip'],
    ['2024-02-29T12:00:00.000Z', 'Quarnel-Migration-2024-02-29.zip'],
  ]) {
    test(`suggested name ${name}`, () => assert.equal(migrationFileName(now), name));
  }

  test('the dialog offers ZIP files under the catalogue description', () => {
    assert.equal(MIGRATION_FILE_TYPES.length, 1);
    assert.equal(MIGRATION_FILE_TYPES[0].description, 'Quarnel ZIP64-Migration');
    assert.deepEqual(MIGRATION_FILE_TYPES[0].accept, { 'application/zip': ['.zip'] });
  });
});
