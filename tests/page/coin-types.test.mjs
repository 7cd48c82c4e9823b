import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { freshStore, recordingHooks } from '../support/store-env.mjs';
import * as records from '../../www/js/records/index.js';
import * as store from '../../www/js/store/index.js';

const OLD = '2020-05-01T10:00:00.000Z';

// Writes rows as older versions of the program left them: no store operation, no journal.
async function putRaw(storeName, rows) {
  await store.transaction(await store.database(), [storeName], 'readwrite', (tx) => {
    for (const row of rows) tx.objectStore(storeName).put(row);
  });
}

const revision = async () => (await store.getSyncState()).revision;
const byId = async () => Object.fromEntries((await store.getFunds()).map((find) => [find.id, find]));
const typesById = async () => Object.fromEntries((await store.getCoinTypes()).map((type) => [type.id, type]));

describe('the link rule', () => {
  const type = {
    id: 'numista:7', sourceKey: 'numista:7', source: 'numista', sourceId: '7', title: 'Kreuzer', denomination: '1 Kreuzer',
    currency: 'Gulden', issuer: 'Österreich', years: '1760', material: '', referenceWeight: 0.8, referenceDiameter: 16,
    thickness: null, imageUrl: 'https://example.org/7.jpg',
  };
  const cases = [
    ['first link fills what is missing', { id: 'f', coinWeightActual: 0.7 }, {}, [0.7, 16, null]],
    ['link to the same type keeps the measured values', { id: 'f', coinTypeId: 'numista:7', coinWeightActual: 0.7, coinDiameterActual: 15 }, {}, [0.7, 15, null]],
    ['link to another type takes the reference values', { id: 'f', coinTypeId: 'legacy:x', coinWeightActual: 0.7, coinThicknessActual: 1 }, {}, [0.8, 16, null]],
    ['coin statistics keep measured values on another type', { id: 'f', coinTypeId: 'legacy:x', coinWeightActual: 0.7 }, { keepMeasured: true }, [0.7, 16, null]],
    ['a blank measured value counts as missing', { id: 'f', coinWeightActual: ' ' }, {}, [0.8, 16, null]],
  ];
  for (const [name, find, options, measured] of cases) {
    test(name, () => {
      const linked = records.findLinkedToCoinType({ ...find, categoryId: 'uncategorized', updatedAt: OLD }, type, { ...options, now: 'T' });
      assert.deepEqual([linked.coinWeightActual, linked.coinDiameterActual, linked.coinThicknessActual], measured);
      assert.deepEqual([linked.coinTypeId, linked.categoryId, linked.updatedAt], ['numista:7', 'coins', 'T']);
      const expected = {
        title: 'Kreuzer', value: '1 Kreuzer', currency: 'Gulden', issuer: 'Österreich', years: '1760', source: 'numista',
        numistaId: 7, imageUrl: 'https://example.org/7.jpg',
      };
      if (measured[0] !== null) expected.weight = measured[0];
      if (measured[1] !== null) expected.diameter = measured[1];
      assert.deepEqual(linked.coinData, expected, 'the description mirrors the type, empty values left out');
    });
  }

  test('keys of coin descriptions', () => {
    const table = [
      [{ numistaId: 95420 }, 'numista:95420'],
      [{ source: ' Numista ', sourceUrl: 'https://en.numista.com/catalogue/pieces95420.html' }, ''],
      [{ sourceUrl: 'https://example.org/types/123/?tab=2' }, 'numista:123'],
      [{ source: 'KHM', sourceUrl: 'https://example.org/obj/55#top' }, 'khm:55'],
      [{ source: 'Ö', numistaId: '9' }, 'ö:9'],
    ];
    for (const [coin, key] of table) assert.equal(records.coinTypeSourceKey(coin), key, JSON.stringify(coin));
    const a = records.coinTypeFromCoinData({ title: ' Pfennig ', value: '1', years: '1820' }, 'f1');
    const b = records.coinTypeFromCoinData({ title: 'Pfennig', value: '1 ', year: '1820' }, 'f2');
    assert.match(a.id, /^legacy:[0-9a-z]+$/);
    assert.equal(a.id, b.id, 'trimmed fields, years or year');
    assert.equal(a.id, `legacy:${records.simpleHash('Pfennig|1||||1820|')}`);
    assert.equal(records.coinTypeFromCoinData({ weight: 3 }, 'f9').id, `legacy:${records.simpleHash('f9')}`, 'no description: the find id');
    assert.deepEqual(records.fillEmptyCoinTypeFields(
      { id: 'a', createdAt: '', material: 'Silber', ruler: ' ', issuer: null },
      { id: 'b', createdAt: 'now', material: 'Billon', ruler: 'Maria Theresia', issuer: '', years: '1760' },
    ), { type: { id: 'a', createdAt: '', material: 'Silber', ruler: 'Maria Theresia', issuer: null, years: '1760' }, changed: true });
  });
});

describe('Coin type store operations', () => {
  let hooks;
  beforeEach(async () => {
    hooks = recordingHooks();
    await freshStore({ hooks });
    await store.initDB();
  });

  test('saving completes the key; only a tracked change is journalled; each is handed on', async () => {
    const saved = [
      await store.saveCoinType({ id: 't1', sourceKey: 'own:1' }),
      await store.saveCoinType({ id: 't2', source: 'numista', sourceId: '12' }, { trackChange: true }),
      await store.saveCoinType({ id: 't3' }),
    ];
    assert.deepEqual(saved.map((row) => row.sourceKey), ['own:1', 'numista:12', 't3']);
    assert.ok(saved.every((row) => typeof row.updatedAt === 'string'));
    assert.equal((await store.getCoinTypeBySourceKey('numista:12')).id, 't2');
    assert.equal(await store.getCoinTypeBySourceKey(''), null);
    assert.deepEqual((await store.getChangesSince(0)).map((c) => [c.kind, c.action, c.id]), [['coinType', 'save', 't2']]);
    assert.deepEqual(hooks.calls.filter((c) => c[0] === 'dataChanged'), [
      ['dataChanged', 'coinType', 't1'], ['dataChanged', 'coinType', 't2'], ['dataChanged', 'coinType', 't3']]);
  });

  test('linking a stored find saves it once; unknown type or find are refused', async () => {
    await store.saveCoinType({ id: 'numista:7', source: 'numista', sourceId: '7', title: 'Kreuzer', referenceWeight: 0.8 });
    await store.saveFund({ id: 'f1', title: 'Münze', coinWeightActual: 0.75 });
    const before = await revision();
    const linked = await store.linkFindToCoinType('f1', 'numista:7');
    assert.deepEqual([linked.coinTypeId, linked.coinWeightActual, linked.coinData.weight, linked.coinData.title], ['numista:7', 0.75, 0.75, 'Kreuzer']);
    assert.deepEqual((await store.getChangesSince(before)).map((c) => [c.kind, c.id]), [['fund', 'f1']]);
    await assert.rejects(store.linkFindToCoinType('f1', 'numista:8'), { message: 'Münztyp wurde im aktiven Datenbestand nicht gefunden.' });
    await assert.rejects(store.linkFindToCoinType('nope', 'numista:7'), { message: 'Fund wurde nicht gefunden.' });
  });
});

describe('the repair pass at start', () => {
  let hooks;
  beforeEach(async () => {
    hooks = recordingHooks();
    await freshStore({ hooks });
    await store.initDB();
  });

  test('older coin data becomes types and links; the finds keep their time; a second run writes nothing', async () => {
    await putRaw('coinTypes', [
      // Stored before: material filled, ruler empty; and a type a find is linked to by hand.
      { id: 'numista:5', sourceKey: 'numista:5', source: 'numista', sourceId: '5', title: 'Groschen', material: 'Silber', ruler: '', createdAt: OLD, updatedAt: OLD },
      { id: 'own:1', sourceKey: 'own:1', source: 'own', sourceId: '1', title: '', createdAt: OLD, updatedAt: OLD },
    ]);
    const pfennig = { title: 'Pfennig', value: '1', years: '1820', material: 'Kupfer' };
    await putRaw('funds', [
      { id: 'a', updatedAt: OLD, coinData: { numistaId: 9, title: 'Taler', weight: 28, diameter: 40 } },
      { id: 'b', updatedAt: OLD, coinData: { sourceUrl: 'https://en.numista.com/catalogue/9/', title: 'Taler', material: 'Silber' }, coinWeightActual: 27.5 },
      { id: 'c', updatedAt: OLD, numista: { ...pfennig } },
      { id: 'd', updatedAt: OLD, coinData: { ...pfennig, title: ' Pfennig ' } },
      { id: 'e', updatedAt: OLD, coinData: { numistaId: 5, material: 'Billon', ruler: 'Ferdinand I.' } },
      { id: 'g', coinTypeId: 'own:1', coinData: { source: 'Own', sourceUrl: 'https://example.org/own/1', title: 'Eigener Typ', weight: 2 } },
      { id: 'h', updatedAt: OLD, coinData: { title: ' ', weight: null } },
      { id: 'i', updatedAt: OLD, title: 'Ring' },
    ]);
    const revisionBefore = await revision();
    hooks.calls.length = 0;

    assert.deepEqual(await store.repairCoinTypes(), { links: 5, created: 2, updated: 2 });
    const finds = await byId();
    const types = await typesById();
    const pfennigKey = `legacy:${records.simpleHash('Pfennig|1||||1820|Kupfer')}`;
    assert.deepEqual(Object.keys(types).sort(), ['numista:5', 'numista:9', 'own:1', pfennigKey].sort());
    assert.deepEqual(['a', 'b', 'c', 'd', 'e', 'g'].map((id) => finds[id].coinTypeId),
      ['numista:9', 'numista:9', pfennigKey, pfennigKey, 'numista:5', 'own:1'], 'same number, same description: one type');
    assert.equal(finds.h.coinTypeId, undefined, 'coin data with no value is no coin data');
    assert.deepEqual([types['numista:5'].material, types['numista:5'].ruler], ['Silber', 'Ferdinand I.'], 'a filled field stays');
    assert.deepEqual([types['numista:9'].material, types['numista:9'].referenceWeight], ['Silber', 28], 'the second find fills the first one\'s gaps');
    assert.equal(types['own:1'].title, 'Eigener Typ');
    assert.equal(types['numista:5'].createdAt, OLD);
    assert.deepEqual([finds.a.coinWeightActual, finds.a.coinDiameterActual, finds.a.coinThicknessActual], [28, 40, undefined]);
    assert.equal(finds.b.coinWeightActual, 27.5, 'a measured value is never replaced');
    for (const id of ['a', 'b', 'c', 'd', 'e']) assert.equal(finds[id].updatedAt, OLD, `${id} keeps its time`);
    assert.equal(typeof finds.g.updatedAt, 'string');
    assert.equal(finds.i.coinTypeId, undefined);

    assert.equal(await revision(), revisionBefore, 'no journal entry');
    const handedFinds = hooks.calls.filter((c) => c[0] === 'fundsChanged').flatMap((c) => c[1]).sort();
    assert.deepEqual(handedFinds, ['a', 'b', 'c', 'd', 'e', 'g']);
    const handedTypes = hooks.calls.filter((c) => c[0] === 'dataChanged').map((c) => `${c[1]}:${c[2]}`).sort();
    assert.deepEqual(handedTypes, ['coinType:numista:5', 'coinType:numista:9', 'coinType:own:1', `coinType:${pfennigKey}`].sort());

    // A second start: nothing to do, nothing written.
    hooks.calls.length = 0;
    const snapshot = [await byId(), await typesById()];
    await store.initDB();
    assert.deepEqual(await store.repairCoinTypes(), { links: 0, created: 0, updated: 0 });
    assert.deepEqual([await byId(), await typesById()], snapshot);
    assert.deepEqual(hooks.calls.filter((c) => !['storePictures'].includes(c[0])), []);
    assert.equal(await revision(), revisionBefore);
  });

  test('the type of the key comes first; without one a find keeps the type it links, filled from its coin data', async () => {
    await putRaw('coinTypes', [
      { id: 'own:1', sourceKey: 'own:1', title: '', material: 'Gold', createdAt: OLD, updatedAt: OLD },
      { id: 'numista:5', sourceKey: 'numista:5', title: 'Groschen', createdAt: OLD, updatedAt: OLD },
    ]);
    await putRaw('funds', [
      { id: 'g', coinTypeId: 'own:1', updatedAt: OLD, coinData: { title: 'Eigener Typ', material: 'Messing' } },
      { id: 'k', coinTypeId: 'own:1', updatedAt: OLD, coinData: { numistaId: 5, title: 'Groschen' } },
    ]);
    assert.deepEqual(await store.repairCoinTypes(), { links: 1, created: 0, updated: 2 });
    const own = await store.getCoinType('own:1');
    assert.deepEqual([own.title, own.material], ['Eigener Typ', 'Gold']);
    assert.equal((await store.getCoinTypes()).length, 2);
    const finds = await byId();
    assert.deepEqual([finds.g.coinTypeId, finds.k.coinTypeId], ['own:1', 'numista:5']);
  });

  test('the counts are logged only when something changed; a failure is logged and ends the pass', async () => {
    let refuse = false;
    await freshStore({ hooks: recordingHooks({ checkRecords(kind) {
      if (refuse && kind === 'coinType') throw new Error('voll');
    } }) });
    await store.initDB();
    const logged = [];
    const { info, error } = console;
    console.info = (...args) => logged.push(['info', args.join(' ')]);
    console.error = (...args) => logged.push(['error', args.join(' ')]);
    try {
      assert.deepEqual(await store.repairCoinTypes(), { links: 0, created: 0, updated: 0 });
      await putRaw('funds', [{ id: 'a', coinData: { numistaId: 3 } }]);
      await store.repairCoinTypes();
      await putRaw('funds', [{ id: 'b', coinData: { numistaId: 4 } }]);
      refuse = true;
      assert.equal(await store.repairCoinTypes(), null);
    } finally {
      Object.assign(console, { info, error });
    }
    assert.deepEqual(logged, [
      ['info', 'Quarnel Münztypen repariert: 1 Verknüpfungen, 1 neue, 0 ergänzte Münztypen.'],
      ['error', 'Quarnel Münztyp-Reparatur fehlgeschlagen: Error: voll'],
    ]);
    assert.equal((await store.getFund('b')).coinTypeId, undefined, 'nothing of a failed pass is stored');
    assert.equal(await store.getCoinType('numista:4'), null);
  });

  test('it does nothing where Google Drive is the master, and runs once after the delay', async () => {
    await freshStore({ master: 'drive', hooks });
    await store.initDB();
    await putRaw('funds', [{ id: 'a', coinData: { numistaId: 3 } }]);
    assert.equal(await store.repairCoinTypes(), null);
    assert.equal(await store.scheduleCoinTypeRepair(0), null);
    assert.deepEqual(await store.getCoinTypes(), []);

    await freshStore({ hooks });
    await store.initDB();
    await putRaw('funds', [{ id: 'a', coinData: { numistaId: 3 } }]);
    assert.equal(store.COIN_TYPE_REPAIR_DELAY_MS, 300);
    assert.deepEqual(await store.scheduleCoinTypeRepair(0), { links: 1, created: 1, updated: 0 });
  });
});

describe('central deletion of a Coin type', () => {
  let hooks;
  let fault;
  beforeEach(async () => {
    fault = null;
    hooks = recordingHooks({
      checkRecords(kind) {
        if (fault === kind) throw new Error('abgelehnt');
      },
      async deletePicture(row) {
        hooks.calls.push(['deletePicture', row.id]);
        if (fault === 'picture') throw new Error('Ordner weg');
      },
    });
    await freshStore({ hooks });
    await store.initDB();
    await store.saveCoinType({ id: 'numista:7', source: 'numista', sourceId: '7', title: 'Kreuzer', referenceWeight: 0.8 }, { trackChange: true });
    await store.saveCoinType({ id: 'numista:8', source: 'numista', sourceId: '8', title: 'Heller' }, { trackChange: true });
    for (const role of ['obverse', 'reverse']) {
      await store.saveCoinImage({ id: `n7-${role}`, coinTypeId: 'numista:7', role, blob: new Uint8Array([1]) });
    }
    await store.saveCoinImage({ id: 'n8', coinTypeId: 'numista:8', role: 'obverse', blob: new Uint8Array([2]) });
    await store.saveFund({ id: 'f1', title: 'Kreuzer 1', updatedAt: OLD });
    await store.linkFindToCoinType('f1', 'numista:7');
    await store.saveFund({ ...(await store.getFund('f1')), coinData: { ...(await store.getFund('f1')).coinData, weight: 0.71, diameter: 15.5, thickness: 0.9 } });
    await putRaw('funds', [{ id: 'f2', coinTypeId: 'numista:7', numista: { numistaId: 7 }, coinWeightActual: '0,6', updatedAt: OLD }]);
    await store.saveFund({ id: 'f3', title: 'Heller' });
    await store.linkFindToCoinType('f3', 'numista:8');
    hooks.calls.length = 0;
  });

  const [obverse, reverse] = ['obverse', 'reverse'].map((role) => records.canonicalCoinImageId('numista:7', role));
  const measured = (find) => [find.coinWeightActual, find.coinDiameterActual, find.coinThicknessActual];

  test('the finds keep their measured values and lose only the link and the description', async () => {
    const before = await revision();
    const other = await store.getFund('f3');
    assert.deepEqual(await store.deleteCoinTypeCentrally('numista:7'), { finds: 2, pictures: 2 });
    const { f1, f2, f3 } = await byId();
    assert.deepEqual(measured(f1), [0.71, 15.5, 0.9]);
    assert.deepEqual(measured(f2), ['0,6', undefined, undefined]);
    for (const find of [f1, f2]) {
      assert.deepEqual([find.coinTypeId, 'coinData' in find, 'numista' in find], [null, false, false]);
      assert.notEqual(find.updatedAt, OLD);
    }
    assert.deepEqual(f3, other, 'a find of another type is untouched');
    assert.equal(await store.getCoinType('numista:7'), null);
    assert.deepEqual((await store.getAllCoinImageMetadata()).map((row) => row.coinTypeId), ['numista:8']);
    // Finds first, then the pictures, then the type: in the journal and towards the primary copy.
    assert.deepEqual((await store.getChangesSince(before)).map((c) => `${c.kind}:${c.action}:${c.id}`), [
      'fund:save:f1', 'fund:save:f2', `coinImage:delete:${obverse}`, `coinImage:delete:${reverse}`, 'coinType:delete:numista:7']);
    assert.deepEqual(hooks.calls.map((c) => c.slice(0, 3).map(String).join(':')), [
      'fundsChanged:f1,f2', `deletePicture:${obverse}`, `dataChanged:coinImage:${obverse}`, `deletePicture:${reverse}`,
      `dataChanged:coinImage:${reverse}`, 'dataChanged:coinType:numista:7']);

    // The next start brings nothing back.
    await store.initDB();
    await store.repairCoinTypes();
    assert.equal(await store.getCoinType('numista:7'), null);
    assert.deepEqual(measured(await store.getFund('f1')), [0.71, 15.5, 0.9]);
  });

  test('an interruption leaves at worst a type without finds, which a second deletion removes', async () => {
    fault = 'fund';
    await assert.rejects(store.deleteCoinTypeCentrally('numista:7'), { message: 'abgelehnt' });
    assert.equal((await store.getFund('f1')).coinTypeId, 'numista:7', 'a refused first step changes nothing');
    assert.equal((await store.getCoinImagesForType('numista:7')).length, 2);

    fault = 'picture';
    await assert.rejects(store.deleteCoinTypeCentrally('numista:7'), { message: 'Ordner weg' });
    const { f1, f2 } = await byId();
    assert.deepEqual([f1.coinTypeId, f2.coinTypeId, 'coinData' in f1], [null, null, false]);
    assert.deepEqual(measured(f1), [0.71, 15.5, 0.9]);
    assert.ok(await store.getCoinType('numista:7'), 'the type is still there, linked by nothing');
    assert.equal((await store.getCoinImagesForType('numista:7')).length, 2);

    fault = null;
    assert.deepEqual(await store.deleteCoinTypeCentrally('numista:7'), { finds: 0, pictures: 2 });
    assert.equal(await store.getCoinType('numista:7'), null);
    assert.deepEqual(await store.getCoinImagesForType('numista:7'), []);
  });
});
