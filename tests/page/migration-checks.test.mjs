// The checks of a migration archive before the restore question, over a small archive built from
// the archive's own documents, and the question itself.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { message } from '../../www/js/i18n/index.js';
import { emptyHistory } from '../../www/js/history/history-document.js';
import { buildZip } from '../../www/js/formats/zip-build.js';
import { indexZip, readZipJson, zipError } from '../../www/js/formats/zip-read.js';
import { buildSnapshot } from '../../www/js/walks/walk-snapshot.js';
import {
  dataManifestDocument, fundBatchDocument, fundBatchEntryName, fundManifestDocument, imageEntry, imageEntryName,
  imageManifestDocument, listDocument, migrationDescriptor, migrationEntryNames as NAMES, migrationFileCount,
  revisionDocument, settingsDocument, splitIntoBatches,
} from '../../www/js/migration/migration-documents.js';
import { checkMigrationArchive, researchAnswerCount, restoreQuestion } from '../../www/js/migration/migration-checks.js';

const createdAt = '2026-03-04T05:06:07.089Z';
const finds = (n) => Array.from({ length: n }, (_, i) => ({ id: `f${i}`, title: `Fund ${i}` }));
const walk = (id) => ({ id, startedAt: '2026-05-02T08:00:00Z', trimStartSec: 0, trimEndSec: 0 });
const point = (fundgangId, sequence) => ({ fundgangId, sequence, time: 1000 + sequence, latitude: 50, longitude: 8 });

// The entries of an archive as the export writes them: name → content (documents as values,
// pictures as bytes), in writing order.
function archiveEntries({ findCount = 0, fundPictures = [], coinPictures = [], history = emptyHistory(), snapshot } = {}) {
  const batches = splitIntoBatches(finds(findCount));
  const fundImages = fundPictures.map((record) => imageEntry(record, 'fund'));
  const coinImages = coinPictures.map((record) => imageEntry(record, 'coin'));
  const walks = snapshot ?? buildSnapshot({ walks: [walk('w1'), walk('w2')], optimized: [point('w1', 0)], raw: [point('w1', 0), point('w1', 1)], createdAt });
  const entries = new Map([
    [NAMES.descriptor, migrationDescriptor({ createdAt, fileCount: migrationFileCount({ batches, fundImages, coinImages }), fundImages, coinImages })],
    [NAMES.history, history],
    [NAMES.categories, listDocument('quarnel-categories', [{ id: 'coins', name: 'Münzen' }], createdAt)],
    [NAMES.owners, listDocument('quarnel-owners', [{ id: 'o1', name: 'Hof' }], createdAt)],
    [NAMES.coinTypes, listDocument('quarnel-coin-types', [], createdAt)],
    [NAMES.settings, settingsDocument({ language: 'de', numistaApiKey: 'k' }, createdAt)],
    [NAMES.walkSnapshot, walks],
    [NAMES.fundManifest, fundManifestDocument(batches, 9)],
    [NAMES.revision, revisionDocument({ createdAt, revision: 12, deviceId: 'd', deviceName: 'PC', batches })],
    [NAMES.dataManifest, dataManifestDocument({ createdAt, revision: 12, counts: { funds: findCount } })],
    [NAMES.imageManifest, imageManifestDocument({ createdAt, fundImages, coinImages })],
  ]);
  for (const batch of batches) entries.set(fundBatchEntryName(batch.file), fundBatchDocument(batch.items, { file: batch.file }));
  for (const entry of fundImages) entries.set(imageEntryName('fund', entry.file), new Uint8Array(entry.size));
  for (const entry of coinImages) entries.set(imageEntryName('coin', entry.file), new Uint8Array(entry.size));
  return entries;
}

// The archive as the checks see it, straight from the entries (as the ZIP reader would give them).
function archiveOf(entries) {
  return {
    has: (name) => entries.has(name),
    readJson: async (name) => {
      if (!entries.has(name)) throw zipError('zip.backupFileMissing', { name });
      return structuredClone(entries.get(name));
    },
  };
}

const check = (entries) => checkMigrationArchive(archiveOf(entries));
const changed = (entries, name, change) => {
  const copy = new Map(entries);
  copy.set(name, change(structuredClone(entries.get(name))));
  return copy;
};
const without = (entries, name) => {
  const copy = new Map(entries);
  copy.delete(name);
  return copy;
};
const firstBatchName = (entries) => [...entries.keys()].find((name) => name.startsWith('Quarnel/data/funds/'));

describe('an archive that passes', () => {
  test('an empty data set: the descriptor and the ten documents, no batch, no picture', async () => {
    const entries = archiveEntries({ snapshot: buildSnapshot({ createdAt }) });
    assert.equal(entries.size, 11);
    assert.equal(entries.get(NAMES.descriptor).fileCount, 10);
    const checked = await check(entries);
    assert.deepEqual([checked.finds, checked.images, checked.walkCount], [[], [], 0]);
    assert.deepEqual([checked.fundManifest.count, checked.fundManifest.batches], [0, []]);
  });

  test('201 finds, pictures of both kinds, lists, settings and revision', async () => {
    const entries = archiveEntries({
      findCount: 201,
      fundPictures: [{ id: 'p1', fundId: 'f0', folderFile: 'p1.jpg', storedSize: 4 }, { id: 'p2', fundId: 'f1', size: 2 }],
      coinPictures: [{ id: 'c1', coinTypeId: 't1', file: 'c1.png', size: 3, mimeType: 'image/png' }],
    });
    const checked = await check(entries);
    assert.deepEqual(checked.finds, finds(201));
    assert.deepEqual(checked.images.map(({ kind, file, entryName, size }) => [kind, file, entryName, size]), [
      ['fund', 'p1.jpg', 'Quarnel/fund-images/p1.jpg', 4],
      ['fund', 'p2.jpg', 'Quarnel/fund-images/p2.jpg', 2],
      ['coin', 'c1.png', 'Quarnel/coin-images/c1.png', 3],
    ]);
    assert.deepEqual([checked.images[2].coinTypeId, checked.images[2].mimeType, checked.images[0].meta.folderFile], ['t1', 'image/png', 'p1.jpg']);
    assert.deepEqual(checked.categories, [{ id: 'coins', name: 'Münzen' }]);
    assert.deepEqual(checked.owners, [{ id: 'o1', name: 'Hof' }]);
    assert.deepEqual(checked.coinTypes, []);
    assert.deepEqual(checked.settings, { language: 'de' });
    assert.equal(checked.revision, 12);
    assert.equal(checked.walkCount, 2);
    assert.equal(checked.snapshot.format, 'quarnel-fundgaenge-backup');
    assert.deepEqual(checked.history, emptyHistory());
  });

  test('through the ZIP writer and reader', async () => {
    const entries = archiveEntries({ findCount: 3, fundPictures: [{ id: 'p1', fundId: 'f0', size: 5 }] });
    const file = await buildZip([...entries].map(([name, data]) => ({ name, data })));
    const index = await indexZip(file);
    const checked = await checkMigrationArchive({ has: (name) => index.has(name), readJson: (name) => readZipJson(file, index, name) });
    assert.deepEqual([checked.finds.length, checked.images.length, checked.walkCount], [3, 1, 2]);
  });

  for (const [name, change, expected] of [
    ['revision from the revision document', (e) => e, 12],
    ['else from the fund manifest', (e) => changed(e, NAMES.revision, (d) => ({ ...d, revision: null })), 9],
    ['else 0', (e) => changed(changed(e, NAMES.revision, (d) => ({ ...d, revision: 'x' })), NAMES.fundManifest, (d) => ({ ...d, revision: undefined })), 0],
  ]) {
    test(name, async () => assert.equal((await check(change(archiveEntries()))).revision, expected));
  }

  test('documents without their lists or value give empty ones', async () => {
    let entries = archiveEntries();
    for (const list of [NAMES.categories, NAMES.owners, NAMES.coinTypes]) entries = changed(entries, list, ({ items, ...rest }) => rest);
    entries = changed(entries, NAMES.settings, (d) => ({ ...d, value: null }));
    const checked = await check(entries);
    assert.deepEqual([checked.categories, checked.owners, checked.coinTypes, checked.settings], [[], [], [], {}]);
  });

  test('no history.json: the timeline restores as empty', async () => {
    const checked = await check(without(archiveEntries(), NAMES.history));
    assert.equal(checked.history, null);
    assert.equal(researchAnswerCount(checked.history), 0);
  });

  test('a data manifest is not needed', async () => {
    assert.ok(await check(without(archiveEntries(), NAMES.dataManifest)));
  });

  test('a version 1 walk snapshot with its points under tracks', async () => {
    const snapshot = { format: 'quarnel-fundgaenge-backup', version: 1, createdAt, fundgaenge: [walk('w1')], tracks: [point('w1', 0)] };
    assert.equal((await check(archiveEntries({ snapshot }))).walkCount, 1);
  });
});

describe('an archive that is refused', () => {
  const picture = { fundPictures: [{ id: 'p1', fundId: 'f0', size: 1 }], coinPictures: [{ id: 'c1', file: 'c1.jpg', size: 1 }] };
  const withPictureFile = (kind, file) => (e) => changed(e, NAMES.imageManifest, (d) => {
    d[kind][0].file = file;
    return d;
  });
  const firstBatch = (change) => (e) => changed(e, firstBatchName(e), change);
  const cases = [
    ['descriptor of version 2', (e) => changed(e, NAMES.descriptor, (d) => ({ ...d, version: 2 })), 'migration.invalid'],
    ['descriptor version as text', (e) => changed(e, NAMES.descriptor, (d) => ({ ...d, version: '1' })), 'migration.invalid'],
    ['another format', (e) => changed(e, NAMES.descriptor, (d) => ({ ...d, format: 'quarnel-backup' })), 'migration.invalid'],
    ['a descriptor that is no record', (e) => changed(e, NAMES.descriptor, () => [1]), 'migration.invalid'],
    ['no descriptor', (e) => without(e, NAMES.descriptor), 'zip.backupFileMissing', { name: NAMES.descriptor }],
    ...[NAMES.categories, NAMES.owners, NAMES.coinTypes, NAMES.settings, NAMES.walkSnapshot, NAMES.imageManifest, NAMES.fundManifest, NAMES.revision]
      .map((name) => [`no ${name}`, (e) => without(e, name), 'zip.backupFileMissing', { name }]),
    ['a walk snapshot of version 4', (e) => changed(e, NAMES.walkSnapshot, (d) => ({ ...d, version: 4 })), 'migration.walkBackupInvalid'],
    ['a walk snapshot without raw list', (e) => changed(e, NAMES.walkSnapshot, ({ rawTracks, ...d }) => d), 'migration.walkBackupInvalid'],
    ['a fund manifest of another batch size', (e) => changed(e, NAMES.fundManifest, (d) => ({ ...d, batchSize: 100 })), 'migration.fundManifestInvalid'],
    ['a fund manifest with a wrong count', (e) => changed(e, NAMES.fundManifest, (d) => ({ ...d, count: d.count + 1 })), 'migration.fundManifestInvalid'],
    ['a fund manifest naming a batch outside its folder', (e) => changed(e, NAMES.fundManifest, (d) => {
      d.batches[0].file = '../funds.json';
      return d;
    }), 'migration.fundManifestInvalid'],
    ['a batch that is missing', (e) => without(e, firstBatchName(e)), 'zip.backupFileMissing', (batch) => ({ name: fundBatchEntryName(batch) })],
    ['a batch of another format', firstBatch((d) => ({ ...d, format: 'quarnel-fund' })), 'migration.invalidBatch', (file) => ({ file })],
    ['a batch without items', firstBatch(({ items, ...d }) => d), 'migration.invalidBatch', (file) => ({ file })],
    ['a batch of 201 finds', firstBatch((d) => ({ ...d, items: [...d.items, ...finds(201).slice(1)] })), 'migration.batchTooLarge', (file) => ({ file })],
    ['a find without id', firstBatch((d) => ({ ...d, items: [{ title: 'x' }] })), 'migration.batchFindWithoutId', (file) => ({ file })],
    ['an id twice in a batch', firstBatch((d) => ({ ...d, items: [...d.items, { id: 'f0' }] })), 'migration.batchDuplicateId', (file) => ({ id: 'f0', file })],
    ['an unsafe find picture name', withPictureFile('fundImages', '../x.jpg'), 'migration.unsafePictureName', { file: '../x.jpg' }],
    ['a find picture name with a folder', withPictureFile('fundImages', 'a/b.jpg'), 'migration.unsafePictureName', { file: 'a/b.jpg' }],
    ['a coin picture name with a backslash', withPictureFile('coinImages', 'a\\b.jpg'), 'migration.unsafePictureName', { file: 'a\\b.jpg' }],
    ['a picture without name', withPictureFile('coinImages', undefined), 'migration.unsafePictureName', { file: '' }],
    ['a listed find picture missing', (e) => without(e, 'Quarnel/fund-images/p1.jpg'), 'migration.pictureMissingInZip', { file: 'p1.jpg' }],
    ['a coin picture listed as find picture', (e) => changed(e, NAMES.imageManifest, (d) => ({ ...d, fundImages: [...d.fundImages, d.coinImages[0]] })), 'migration.pictureMissingInZip', { file: 'c1.jpg' }],
    ['an image manifest of another format', (e) => changed(e, NAMES.imageManifest, (d) => ({ ...d, format: 'quarnel-images' })), 'migration.invalid'],
    ['a picture list that is no list', (e) => changed(e, NAMES.imageManifest, (d) => ({ ...d, coinImages: {} })), 'migration.invalid'],
    ['a timeline of another version', (e) => changed(e, NAMES.history, (d) => ({ ...d, version: 2 })), 'history.unsupportedVersion'],
    ['a timeline that is no timeline', (e) => changed(e, NAMES.history, () => ({ events: [] })), 'history.invalidFormat'],
  ];
  for (const [name, damage, key, values = {}] of cases) {
    test(name, async () => {
      const entries = archiveEntries({ findCount: 1, ...picture });
      const batch = firstBatchName(entries).slice(fundBatchEntryName('').length);
      const expected = message(key, typeof values === 'function' ? values(batch) : values);
      await assert.rejects(check(damage(entries)), { message: expected });
    });
  }
});

describe('the restore question', () => {
  const research = { ...emptyHistory(), settings: { research: { 1763: { prompt: 'Frage', answer: 'Antwort' } } } };
  const checked = (history) => ({ finds: finds(3), images: [{}, {}], walkCount: 4, history });
  const plain = '3 Funde, 2 Bilder und 4 Fundgänge vollständig wiederherstellen?';
  const loses = (count) => `${plain} ${message('migration.confirmLosesAnswers', { count })}`;
  for (const [name, history, localAnswers, expected] of [
    ['the numbers of finds, pictures and walks', emptyHistory(), 0, plain],
    ['no local answers', null, undefined, plain],
    ['local answers, the archive with none', emptyHistory(), 2, loses(2)],
    ['local answers, the archive without timeline', null, 1, loses(1)],
    ['local answers, the archive with its own', research, 5, plain],
  ]) {
    test(name, () => assert.equal(restoreQuestion(checked(history), localAnswers === undefined ? {} : { localAnswers }), expected));
  }

  test('the sentence names the count of answers', () => {
    assert.match(loses(2), /die 2 gespeicherten Antworten/);
  });

  test('answers are counted per year', () => {
    assert.deepEqual([researchAnswerCount(research), researchAnswerCount(emptyHistory()), researchAnswerCount(null), researchAnswerCount({ settings: {} })], [1, 0, 0, 0]);
  });
});
