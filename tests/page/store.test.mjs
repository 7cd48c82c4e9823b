import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { createRawDatabase, freshStore, recordingHooks } from '../support/store-env.mjs';
import * as records from '../../www/js/records/index.js';
import * as store from '../../www/js/store/index.js';

const coinFind = (id, extra = {}) => ({
  id,
  title: 'Kreuzer',
  categoryId: 'coins',
  coinData: { title: 'Kreuzer', source: 'Numista', numistaId: 95420, weight: 0.8, diameter: 16 },
  ...extra,
});

describe('a new store', () => {
  beforeEach(() => freshStore());

  test('gets the default categories, settings and sync state', async () => {
    await store.initDB();
    const categories = await store.getCategories();
    assert.deepEqual(categories.map((c) => c.id).sort(), records.DEFAULT_CATEGORIES.map((c) => c.id).sort());
    assert.deepEqual(await store.getSettings(), { ...records.DEFAULT_SETTINGS });
    const state = await store.getSyncState();
    assert.equal(state.revision, 0);
    assert.equal(state.role, 'windows');
    assert.match(state.deviceId, /^[0-9a-f-]{36}$/);
    assert.deepEqual(await store.getChangesSince(0), []);
  });

  test('fixed categories are rewritten at every start and refused by save and delete', async () => {
    await store.initDB();
    const db = await store.database();
    await new Promise((done) => {
      const tx = db.transaction('categories', 'readwrite');
      tx.objectStore('categories').put({ id: 'coins', name: 'Geld', symbol: '€', fixed: false, parentId: null });
      tx.objectStore('categories').put({ id: 'mine', name: 'Eigene', symbol: 'E', fixed: true, parentId: null });
      tx.oncomplete = done;
    });
    assert.deepEqual(await store.getCategory('coins'), { id: 'coins', name: 'Geld', symbol: '$', fixed: true, parentId: null });
    await store.initDB();
    assert.equal((await store.getCategory('coins')).name, 'Münzen');
    assert.equal((await store.getCategory('mine')).fixed, false);
    await assert.rejects(store.saveCategory({ id: 'coins', name: 'x' }), { message: 'Diese Kategorie ist fest integriert.' });
    await assert.rejects(store.deleteCategory('uncategorized'), { message: 'Diese Kategorie kann nicht gelöscht werden.' });
  });

  test('settings: defaults overlaid, imported finds stay uncategorized, unknown keys kept', async () => {
    await store.initDB();
    await store.saveSettings({ imageMaxEdge: 1600, defaultCategoryId: 'coins', storageMode: 'drive', customFundFields: [{ id: 'custom_a' }] });
    const settings = await store.getSettings();
    assert.equal(settings.imageMaxEdge, 1600);
    assert.equal(settings.defaultCategoryId, 'uncategorized');
    assert.equal(settings.storageMode, 'local');
    assert.deepEqual(settings.customFundFields, [{ id: 'custom_a' }]);
  });
});

describe('finds and the journal', () => {
  let hooks;
  beforeEach(async () => {
    hooks = recordingHooks();
    await freshStore({ hooks });
    await store.initDB();
  });

  test('saving a coin find twice creates its Coin type once and journals one type and two finds', async () => {
    const first = await store.saveFund(coinFind('f1', { fundDate: '2026-08-27', fundTime: '14:57:27', extraField: { keep: 1 } }));
    assert.equal(first.coinTypeId, 'numista:95420');
    assert.deepEqual([first.coinWeightActual, first.coinDiameterActual, first.coinThicknessActual], [0.8, 16, null]);
    assert.equal(first.fundDateTime, '2026-08-27T14:57:27');
    await store.saveFund({ ...(await store.getFund('f1')), coinTypeId: null, title: 'Kreuzer 1760' });
    const changes = await store.getChangesSince(0);
    assert.deepEqual(changes.map((c) => [c.revision, c.kind, c.action, c.id]), [
      [1, 'coinType', 'save', 'numista:95420'],
      [2, 'fund', 'save', 'f1'],
      [3, 'fund', 'save', 'f1'],
    ]);
    assert.equal((await store.getCoinTypes()).length, 1);
    assert.deepEqual((await store.getFund('f1')).extraField, { keep: 1 }, 'fields the store does not know are kept');
    assert.deepEqual(hooks.calls.filter((c) => c[0] === 'fundChanged').map((c) => c[1]), ['f1', 'f1']);
    assert.equal((await store.getSyncState()).revision, 3);
  });

  test('a linked find keeps its measurements equal to the coin data', async () => {
    const saved = await store.saveFund(coinFind('f2', { coinTypeId: 'numista:95420', coinWeightActual: 5 }));
    assert.equal(saved.coinWeightActual, 0.8);
    assert.equal(saved.coinThicknessActual, null);
  });

  test('camera finds get their new title only while unchanged', async () => {
    const stamp = '2026-08-27T12:00:00.000Z';
    const cases = [
      [{ title: 'Unbekannter Fund', sourceFilename: 'a.jpg', createdAt: stamp, updatedAt: stamp }, 'Neuer Fund'],
      [{ title: 'Unbekannter Fund', sourceFilename: 'a.jpg', createdAt: stamp, updatedAt: '2026-08-28T12:00:00.000Z' }, 'Unbekannter Fund'],
      [{ title: 'Unbekannter Fund', sourceFilename: '', createdAt: stamp, updatedAt: stamp }, 'Unbekannter Fund'],
    ];
    let n = 0;
    for (const [find, title] of cases) assert.equal((await store.saveFund({ id: `c${(n += 1)}`, ...find })).title, title);
  });

  test('deleting an Owner, a category or a Coin type rewrites the finds and hands them on', async () => {
    await store.saveOwner({ id: 'o1', name: 'Bauer Alt' });
    await store.saveCategory({ id: 'rings', name: 'Ringe', symbol: 'R' });
    await store.saveFund({ id: 'f1', title: 'Ring', ownerId: 'o1', categoryId: 'rings', updatedAt: '2000-01-01T00:00:00.000Z' });
    await store.saveFund(coinFind('f2', { ownerId: 'o1' }));
    hooks.calls.length = 0;

    await store.deleteOwner('o1');
    await store.deleteCategory('rings');
    await store.deleteCoinType('numista:95420');
    const [f1, f2] = [await store.getFund('f1'), await store.getFund('f2')];
    assert.deepEqual([f1.ownerId, f1.categoryId, f2.ownerId, f2.coinTypeId], [null, 'uncategorized', null, null]);
    assert.notEqual(f1.updatedAt, '2000-01-01T00:00:00.000Z');
    // Each delete hands its changed finds on as one change.
    const handed = hooks.calls.filter((c) => c[0].startsWith('fund')).map((c) => c[1]);
    assert.deepEqual(handed, [['f1', 'f2'], ['f1'], ['f2']]);
    const kinds = (await store.getChangesSince(0)).slice(-2).map((c) => `${c.kind}:${c.action}`);
    assert.deepEqual(kinds, ['owner:delete', 'category:delete'], 'an untracked Coin type delete is not journalled');
  });

  test('deleting a find removes its pictures from the primary copy and its image rows', async () => {
    await store.saveFund({ id: 'f1', title: 'x' });
    await store.saveImage({ id: 'i1', fundId: 'f1', filename: 'a.jpg', order: 0, blob: new Uint8Array([1, 2]) });
    await store.deleteFund('f1');
    assert.equal(await store.getFund('f1'), null);
    assert.deepEqual(await store.getAllImageMetadata(), []);
    assert.ok(hooks.calls.some((c) => c[0] === 'deletePicture' && c[1] === 'i1'));
    assert.deepEqual(hooks.calls.at(-1), ['fundChanged', 'f1', null]);
  });

  test('every write refuses shared content', async () => {
    const shared = { id: 'shared:%5B%22s%22%2C%22f%22%5D', source: 'shared', title: 'fremd' };
    const writes = [
      () => store.saveFund(shared),
      () => store.deleteFund(shared.id),
      () => store.saveImage({ id: 'i', fundId: shared.id }),
      () => store.deleteImage('shared:i'),
      () => store.saveCoinType({ id: 'shared:t' }),
      () => store.deleteCoinType('shared:t'),
      () => store.saveCoinImage({ id: 'c', coinTypeId: 'shared:t' }),
      () => store.deleteCoinImage('shared:c'),
    ];
    for (const write of writes) await assert.rejects(write(), { message: 'Freigegebene Inhalte sind schreibgeschützt.' });
    assert.deepEqual(await store.getChangesSince(0), []);
  });

  test('ten saves started at once get ten consecutive revisions', async () => {
    await Promise.all(Array.from({ length: 10 }, (_, i) => store.saveFund({ id: `p${i}`, title: `Fund ${i}` })));
    assert.deepEqual((await store.getChangesSince(0)).map((c) => c.revision), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
  });

  test('export marks and restores reset the journal', async () => {
    for (let i = 0; i < 4; i += 1) await store.saveFund({ id: `f${i}`, title: 't' });
    assert.deepEqual(await store.getChangesSince(4), []);
    assert.deepEqual((await store.getChangesSince('kaputt')).length, 4);
    await store.markSyncExported(2);
    assert.deepEqual((await store.getChangesSince(0)).map((c) => c.revision), [3, 4]);
    const state = await store.getSyncState();
    assert.equal(state.lastSyncRevision, 2);
    assert.ok(state.lastExportAt);

    const reset = await store.resetSyncAfterFullRestore({ revision: 17, primaryDeviceId: 'handy-1' });
    assert.deepEqual([reset.revision, reset.lastSyncRevision, reset.lastSyncSource, reset.primaryDeviceId, reset.lastExportAt],
      [17, 17, 'Vollbackup', 'handy-1', null]);
    assert.equal(reset.deviceId, state.deviceId);
    assert.deepEqual(await store.getChangesSince(0), []);
    await store.saveFund({ id: 'f9', title: 't' });
    assert.deepEqual((await store.getChangesSince(0)).map((c) => c.revision), [18]);

    await assert.rejects(store.setSyncDeviceRole('primary'), { message: 'Ein Windows-Gerät kann nicht als Hauptgerät festgelegt werden.' });
    assert.equal((await store.setSyncDeviceName(`  ${'x'.repeat(80)} `)).deviceName, 'x'.repeat(60));
  });

  test('a new picture lands before the camera picture', async () => {
    const camera = '50,123456, 8,654321 Fund_20260816_145727.jpg';
    await store.saveFund({ id: 'f1', title: 'x', sourceFilename: camera });
    await store.saveImage({ id: 'cam', fundId: 'f1', filename: camera.replace('.jpg', ' (2).jpg'), order: 0 });
    assert.equal((await store.getImage('cam')).sourceImage, 'vuroro');
    await store.saveImage({ id: 'new', fundId: 'f1', filename: 'detail.jpg', order: 5 });
    const orders = (await store.getImagesForFund('f1')).map((image) => [image.id, image.order]);
    assert.deepEqual(orders, [['new', 0], ['cam', 1]]);
    const versions = (await store.getImagesForFund('f1')).map((image) => image.shareContentVersion);
    assert.ok(versions[0] > versions[1], 'content versions grow strictly');
  });

  test('a stored role other than primary reads as windows', async () => {
    const db = await store.database();
    const state = await store.getSyncState();
    await new Promise((done) => {
      const tx = db.transaction('syncMeta', 'readwrite');
      tx.objectStore('syncMeta').put({ key: 'state', value: { ...state, role: 'secondary', extra: 'bleibt' } });
      tx.oncomplete = done;
    });
    const read = await store.getSyncState();
    assert.equal(read.role, 'windows');
    assert.equal(read.extra, 'bleibt');
  });
});

describe('restores', () => {
  test('hand pictures over in bulk and keep the fixed categories', async () => {
    const hooks = recordingHooks({
      async storePictures(rows) {
        hooks.calls.push(['storePictures', rows.map((row) => row.id)]);
        return rows.map(() => true);
      },
    });
    await freshStore({ hooks });
    await store.initDB();
    await store.saveFund({ id: 'old', title: 'weg' });
    hooks.calls.length = 0;
    await store.restoreAll({
      funds: [{ id: 'f1', title: 'neu', coinTypeId: 'numista:1' }],
      images: [{ id: 'i1', fundId: 'f1', blob: new Uint8Array([1]) }, { id: 'i2', fundId: 'f1', blob: new Uint8Array([2]) }],
      coinImages: [{ id: 'numista-1-obverse', fundId: 'f1', order: 0, blob: new Uint8Array([3]) }],
      coinTypes: [{ id: 'numista:1', sourceKey: 'numista:1' }],
      categories: [{ id: 'coins', name: 'Geld', fixed: false }, { id: 'rings', name: 'Ringe', fixed: true }],
      settings: { imageMaxEdge: 1200 },
    });
    assert.deepEqual(hooks.calls.filter((c) => c[0] === 'storePictures'), [
      ['storePictures', ['i1', 'i2']],
      ['storePictures', [records.canonicalCoinImageId('numista:1', 'obverse')]],
    ]);
    assert.deepEqual((await store.getFunds()).map((f) => f.id), ['f1']);
    assert.equal((await store.getCategory('coins')).name, 'Münzen');
    assert.equal((await store.getCategory('rings')).fixed, false);
    assert.equal((await store.getAllImageMetadata()).length, 2);
    const [coinImage] = await store.getAllCoinImageMetadata();
    assert.deepEqual([coinImage.coinTypeId, coinImage.fundId, coinImage.role], ['numista:1', null, 'obverse']);
    assert.equal((await store.getSettings()).imageMaxEdge, 1200);
  });
});

describe('start-up migrations and repair', () => {
  beforeEach(() => freshStore());

  test('coin sub-categories fold into coins and coin-unreadable', async () => {
    await createRawDatabase('vellmo-pwa-windows', 6, { categories: 'id', funds: 'id' }, {
      categories: [
        { id: 'coins', name: 'Münzen', parentId: null },
        { id: 'roman', name: 'Römisch', parentId: 'coins' },
        { id: 'roman-bad', name: 'Römisch, unleserlich', parentId: 'roman' },
        { id: 'loop-a', name: 'A', parentId: 'loop-b' },
        { id: 'loop-b', name: 'B', parentId: 'loop-a' },
      ],
      funds: [
        { id: 'f1', categoryId: 'roman', updatedAt: '2001-01-01T00:00:00.000Z' },
        { id: 'f2', categoryId: 'roman-bad' },
        { id: 'f3', categoryId: 'loop-a' },
      ],
    });
    await store.initDB();
    const funds = Object.fromEntries((await store.getFunds()).map((f) => [f.id, f]));
    assert.equal(funds.f1.categoryId, 'coins');
    assert.equal(funds.f1.updatedAt, '2001-01-01T00:00:00.000Z');
    assert.equal(funds.f2.categoryId, 'coin-unreadable');
    assert.ok(funds.f2.updatedAt);
    assert.equal(funds.f3.categoryId, 'loop-a');
    const ids = (await store.getCategories()).map((c) => c.id);
    assert.ok(!ids.includes('roman') && !ids.includes('roman-bad') && ids.includes('loop-a'));
    assert.deepEqual(await store.getChangesSince(0), []);
  });

  test('older coin data is linked to Coin types, and coin pictures move to their types', async () => {
    await createRawDatabase('vellmo-pwa-windows', 7, { funds: 'id', coinImages: 'id', coinTypes: 'id' }, {
      funds: [
        { id: 'f1', numista: { title: 'Taler', numistaId: 8, weight: 28 } },
        { id: 'f2', coinData: { title: 'Taler', sourceUrl: 'https://numista.example/catalogue/8' } },
        { id: 'f3', coinData: { title: 'Heller', years: '1700' } },
      ],
      coinImages: [
        { id: 'numista-8-obverse', fundId: 'f1', numistaId: 8, order: 0, blob: new Uint8Array([1]) },
        { id: 'numista-f2-obverse', fundId: 'f2', order: 0, blob: new Uint8Array([2]) },
        { id: 'numista-f2-reverse', fundId: 'f2', order: 1 },
        { id: 'orphan', fundId: 'nobody', order: 0, blob: new Uint8Array([4]) },
      ],
    });
    await store.initDB();
    const funds = Object.fromEntries((await store.getFunds()).map((f) => [f.id, f]));
    assert.equal(funds.f1.coinTypeId, 'numista:8');
    assert.equal(funds.f1.coinWeightActual, 28);
    assert.equal(funds.f2.coinTypeId, 'numista:8');
    assert.match(funds.f3.coinTypeId, /^legacy:/);
    assert.equal((await store.getCoinTypes()).length, 2);

    const rows = (await store.getAllCoinImages()).map((row) => [row.id, row.coinTypeId ?? null, row.fundId ?? null]).sort();
    assert.deepEqual(rows, [
      [records.canonicalCoinImageId('numista:8', 'obverse'), 'numista:8', null],
      ['orphan', null, 'nobody'],
    ], 'one obverse per type; a reverse without picture is dropped; rows without type stay');
  });

  test('a damaged local-only database gets the missing stores and keeps its finds', async () => {
    const stores = Object.fromEntries(store.STORE_NAMES.filter((n) => n !== 'coinTypes').map((n) => [n, n === 'settings' || n === 'syncMeta' ? 'key' : n === 'changes' ? 'revision' : 'id']));
    await createRawDatabase('vellmo-pwa-windows', 7, stores, { funds: [{ id: 'einzig', title: 'Einzige Kopie' }] });
    await store.initDB();
    assert.equal((await store.getFund('einzig')).title, 'Einzige Kopie');
    const db = await store.database();
    assert.equal(db.version, 8);
    assert.ok(db.objectStoreNames.contains('coinTypes'));
    await store.saveFund(coinFind('c1'));
    assert.equal((await store.getCoinTypes()).length, 1);
  });

  test('a damaged working copy is rebuilt only when the primary copy can refill it', async () => {
    await freshStore({ hooks: { async canRefillFromPrimary() { return true; } } });
    await createRawDatabase('vellmo-pwa-windows', 7, { funds: 'id' }, { funds: [{ id: 'cache', title: 'aus dem Ordner' }] });
    await store.initDB();
    assert.equal(await store.getFund('cache'), null);
    assert.equal((await store.database()).version, 7);
  });
});

test('the drive master has a database of its own', async () => {
  await freshStore({ master: 'drive' });
  assert.equal(store.getActiveDbName(), 'vellmo-pwa-drive-windows');
  await store.initDB();
  await store.saveFund({ id: 'd1', title: 'drive' });
  await freshStore();
  assert.equal(store.getActiveDbName(), 'vellmo-pwa-windows');
});
