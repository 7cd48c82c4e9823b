import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { freshStore } from '../support/store-env.mjs';
import * as store from '../../www/js/store/index.js';
import { appState, applyStoreChanges, fundById, refreshState } from '../../www/js/shell/app-state.js';
import { createChangeLoop } from '../../www/js/shell/change-loop.js';
import { applyFundUpdates, indexFunds, mergeChanges } from '../../www/js/shell/fund-index.js';
import { filterAndSortFunds } from '../../www/js/records/index.js';
import { updateSortedList } from '../../www/js/overview/list-update.js';

const find = (id, extra = {}) => ({ id, title: `Fund ${id}`, categoryId: 'coins', fundDate: '2024-05-01', fundTime: '10:00', ...extra });

describe('announcements folded together', () => {
  const cases = [
    ['a save and a delete of other finds', [{ kind: 'fund', action: 'save', ids: ['a'] }, { kind: 'fund', action: 'delete', ids: ['b'] }],
      { finds: [['a', 'save'], ['b', 'delete']] }],
    ['the last action on a find wins', [{ kind: 'fund', action: 'delete', ids: ['a'] }, { kind: 'fund', action: 'save', ids: ['a'] }],
      { finds: [['a', 'save']] }],
    ['small lists and pictures', [{ kind: 'category', action: 'delete', ids: ['c'] }, { kind: 'owner', action: 'save', ids: ['o'] },
      { kind: 'settings', action: 'save', ids: ['app'] }, { kind: 'coinImage', action: 'save', ids: ['p'] }],
    { categories: true, owners: true, settings: true, pictures: true }],
    ['everything', [{ kind: 'fund', action: 'save', ids: ['a'] }, { kind: 'all' }], { all: true, finds: [['a', 'save']] }],
    ['kinds the views do not show', [{ kind: 'syncMeta', action: 'save', ids: ['state'] }], {}],
    ['pictures of named finds redraw only their cards', [{ kind: 'image', action: 'save', ids: ['p1', 'p2'], findIds: ['a', 'a'] },
      { kind: 'image', action: 'delete', ids: ['p3'], findIds: ['b'] }], { pictureFinds: ['a', 'b'] }],
    ['a picture whose find is not named redraws every card', [{ kind: 'image', action: 'save', ids: ['p'] }], { pictures: true }],
  ];
  for (const [name, changes, expected] of cases) {
    test(name, () => {
      const merged = mergeChanges(changes);
      const want = { all: false, settings: false, categories: false, owners: false, pictures: false, finds: [], pictureFinds: [], ...expected };
      assert.deepEqual({ ...merged, finds: [...merged.finds], pictureFinds: [...merged.pictureFinds] }, want);
    });
  }
});

test('the find list is updated in place and its index stays right', () => {
  const funds = ['a', 'b', 'c', 'd'].map((id) => find(id));
  const index = indexFunds(funds);
  const changedB = find('b', { title: 'neu' });
  applyFundUpdates(funds, index, new Map([['b', changedB], ['a', null], ['e', find('e')], ['c', null]]));
  assert.deepEqual(funds.map((entry) => entry.id), ['b', 'd', 'e']);
  assert.equal(funds[0], changedB);
  assert.deepEqual([...index].sort(), [['b', 0], ['d', 1], ['e', 2]]);
});

describe('the filtered list follows changed finds like a fresh filter and sort', () => {
  const base = [
    find('1', { fundDate: '2024-05-03' }), find('2', { fundDate: '2024-05-01' }), find('3', { fundDate: '2024-05-02' }),
    find('4', { fundDate: '2024-05-02' }), find('5', { fundDate: '2024-05-02', categoryId: 'jewellery' }),
  ];
  const cases = [
    // [name, changes (id → find or null), criteria]
    ['a find moves in the order', { 2: find('2', { fundDate: '2024-06-01' }) }, { sort: 'date-desc' }],
    ['a find leaves the filter', { 3: find('3', { categoryId: 'jewellery' }) }, { category: 'coins' }],
    ['a find joins the filter', { 5: find('5', { categoryId: 'coins', fundDate: '2024-05-02' }) }, { category: 'coins' }],
    ['a deleted find leaves, a new one comes in', { 1: null, 6: find('6', { fundDate: '2024-05-02' }) }, { sort: 'date-asc' }],
    ['equal keys keep the list order', { 4: find('4', { fundDate: '2024-05-02', title: 'anders' }) }, { sort: 'date-desc' }],
    ['the favourite order', { 3: find('3', { favorite: true }) }, { sort: 'favorite' }],
  ];
  for (const [name, changes, criteria] of cases) {
    test(name, () => {
      const funds = base.slice();
      const index = indexFunds(funds);
      const before = filterAndSortFunds(funds, criteria);
      applyFundUpdates(funds, index, new Map(Object.entries(changes)));
      const updated = updateSortedList(before, Object.keys(changes), {
        findOf: (id) => (index.has(id) ? funds[index.get(id)] : null),
        matches: (entry) => filterAndSortFunds([entry], criteria).length === 1,
        sort: criteria.sort,
        positionOf: (entry) => index.get(String(entry.id)),
      });
      assert.deepEqual(updated.map((entry) => entry.id), filterAndSortFunds(funds, criteria).map((entry) => entry.id));
    });
  }
});

describe('the shared data follows the store announcements', () => {
  let announced;
  let reads;
  // The store's own reads, counted.
  const countingReader = Object.fromEntries(['getSettings', 'getCategories', 'getOwners', 'getFunds', 'getFund'].map((name) => [
    name, (...args) => {
      reads.push(name);
      return store[name](...args);
    },
  ]));

  beforeEach(async () => {
    await freshStore();
    await store.initDB();
    await store.saveFunds(['1', '2', '3'].map((id) => find(id)));
    await refreshState();
    announced = [];
    reads = [];
  });
  const listen = () => store.onStoreChanged((change) => announced.push(change));

  test('one save reads that find again, not the list', async () => {
    const stop = listen();
    await store.saveFund({ ...(await store.getFund('2')), title: 'Gürtelschnalle' });
    stop();
    const summary = await applyStoreChanges(announced, countingReader);
    assert.deepEqual(reads, ['getFund']);
    assert.deepEqual(summary.findIds, ['2']);
    assert.equal(fundById('2').title, 'Gürtelschnalle');
    assert.deepEqual(appState.funds.map((entry) => entry.id), ['1', '2', '3']);
  });

  test('a picture added and one removed name their find: its card alone is drawn, nothing is read', async () => {
    const blob = new Blob([new Uint8Array([1, 2, 3])], { type: 'image/jpeg' });
    await store.saveImage({ id: 'p1', fundId: '2', filename: 'a.jpg', order: 0, mimeType: 'image/jpeg', blob });
    const stop = listen();
    await store.saveImage({ id: 'p2', fundId: '2', filename: 'b.jpg', order: 1, mimeType: 'image/jpeg', blob });
    await store.deleteImage('p1');
    stop();
    const summary = await applyStoreChanges(announced, countingReader);
    assert.deepEqual(reads, []);
    assert.equal(summary.pictures, false);
    assert.deepEqual(summary.pictureFinds, ['2']);
  });

  test('a new find is added and a deleted one removed without reading the list', async () => {
    const stop = listen();
    await store.saveFund(find('4'));
    await store.deleteFund('1');
    stop();
    await applyStoreChanges(announced, countingReader);
    assert.deepEqual(reads, ['getFund']);
    assert.deepEqual(appState.funds.map((entry) => entry.id), ['2', '3', '4']);
    assert.equal(fundById('1'), null);
  });

  test('a deleted category reads the categories and the moved finds', async () => {
    await store.saveCategory({ id: 'bronze', name: 'Bronze', symbol: 'B', parentId: null });
    await store.saveFund({ ...(await store.getFund('3')), categoryId: 'bronze' });
    await refreshState();
    reads = [];
    const stop = listen();
    await store.deleteCategory('bronze');
    stop();
    const summary = await applyStoreChanges(announced, countingReader);
    assert.deepEqual(reads.sort(), ['getCategories', 'getFund']);
    assert.equal(summary.categories, true);
    assert.equal(fundById('3').categoryId, 'uncategorized');
    assert.ok(!appState.categories.some((category) => category.id === 'bronze'));
  });

  test('everything changed reads everything again', async () => {
    const summary = await applyStoreChanges([{ kind: 'all' }], countingReader);
    assert.equal(summary.all, true);
    assert.deepEqual(reads, ['getSettings', 'getCategories', 'getOwners', 'getFunds']);
  });
});

describe('the change loop', () => {
  test('changes announced while a round runs are taken together in the next', async () => {
    const rounds = [];
    let release;
    const first = new Promise((done) => { release = done; });
    const loop = createChangeLoop({
      apply: async (changes) => {
        rounds.push(changes.map((change) => change.ids[0]));
        if (rounds.length === 1) await first;
        return changes;
      },
      redraw: async () => {},
    });
    loop.take({ kind: 'fund', ids: ['a'] });
    await new Promise((done) => setImmediate(done));
    loop.take({ kind: 'fund', ids: ['b'] });
    loop.take({ kind: 'fund', ids: ['c'] });
    release();
    await loop.settled();
    assert.deepEqual(rounds, [['a'], ['b', 'c']]);
  });

  test('a failure to show a change is reported once to the waiting caller, and the loop goes on', async () => {
    let failing = true;
    const drawn = [];
    const loop = createChangeLoop({
      apply: async (changes) => changes,
      redraw: async (changes) => {
        if (failing) throw new Error('Liste nicht gezeichnet');
        drawn.push(...changes.map((change) => change.ids[0]));
      },
    });
    const original = console.error;
    console.error = () => {};
    try {
      loop.take({ kind: 'fund', ids: ['a'] });
      await assert.rejects(loop.settled(), /Liste nicht gezeichnet/);
      failing = false;
      loop.take({ kind: 'fund', ids: ['b'] });
      await loop.settled();
    } finally {
      console.error = original;
    }
    assert.deepEqual(drawn, ['b']);
  });
});
