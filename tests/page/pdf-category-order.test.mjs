// The PDF category order of the settings: the saved list and the older one, the rows shown, moves,
// and the saving once the moves pause (a fake clock; moves during a save follow right after it).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  createOrderSaver, moveInOrder, movesOf, orderPdfCategories, storedPdfCategoryOrder, withCopiedOlderOrder,
} from '../../www/js/settings/pdf-order-rules.js';

const CATEGORIES = [
  { id: 'uncategorized', name: 'Unkategorisiert' },
  { id: 'coins', name: 'Münzen' },
  { id: 'buttons', name: 'Knöpfe' },
  { id: 'c10', name: 'Fund 10' },
  { id: 'c9', name: 'fund 9' },
  { id: 'aa', name: 'Ähren' },
  { id: 'z', name: 'Zinn' },
];
const ids = (rows) => rows.map((row) => row.id);

describe('saved order', () => {
  const cases = [
    ['nothing saved', {}, []],
    ['no settings', null, []],
    ['the list', { pdfCategoryOrder: ['coins', 'z'] }, ['coins', 'z']],
    ['the older list when the list is absent', { ownerPdfCategoryOrder: ['z'] }, ['z']],
    ['an empty list wins over the older one', { pdfCategoryOrder: [], ownerPdfCategoryOrder: ['z'] }, []],
    ['a list that is no array counts as absent', { pdfCategoryOrder: 'coins', ownerPdfCategoryOrder: ['z'] }, ['z']],
    ['numeric ids are read as text', { pdfCategoryOrder: [7, 'coins'] }, ['7', 'coins']],
  ];
  for (const [name, settings, expected] of cases) {
    test(name, () => assert.deepEqual(storedPdfCategoryOrder(settings), expected));
  }

  test('the older list is copied only when the list is absent, keeping every other field', () => {
    assert.deepEqual(withCopiedOlderOrder({ jpegQuality: 0.92, ownerPdfCategoryOrder: ['z', 'coins'] }),
      { jpegQuality: 0.92, ownerPdfCategoryOrder: ['z', 'coins'], pdfCategoryOrder: ['z', 'coins'] });
    assert.equal(withCopiedOlderOrder({ pdfCategoryOrder: ['coins'], ownerPdfCategoryOrder: ['z'] }), null);
    assert.equal(withCopiedOlderOrder({ pdfCategoryOrder: [], ownerPdfCategoryOrder: ['z'] }), null);
    assert.equal(withCopiedOlderOrder({ jpegQuality: 0.92 }), null);
    assert.equal(withCopiedOlderOrder(null), null);
  });
});

describe('rows', () => {
  const cases = [
    ['nothing saved: by name, German, numbers as numbers, case ignored', [], ['aa', 'c9', 'c10', 'buttons', 'coins', 'z']],
    ['saved first in their order, the rest by name', ['z', 'coins'], ['z', 'coins', 'aa', 'c9', 'c10', 'buttons']],
    ['unknown ids and repeats dropped', ['gone', 'c10', 'z', 'c10'], ['c10', 'z', 'aa', 'c9', 'buttons', 'coins']],
    ['"uncategorized" never shown, even when saved', ['uncategorized', 'buttons'], ['buttons', 'aa', 'c9', 'c10', 'coins', 'z']],
  ];
  for (const [name, saved, expected] of cases) {
    test(name, () => assert.deepEqual(ids(orderPdfCategories(CATEGORIES, saved)), expected));
  }

  test('no categories give no rows', () => {
    assert.deepEqual(orderPdfCategories([], ['coins']), []);
    assert.deepEqual(orderPdfCategories(undefined), []);
  });
});

describe('moves', () => {
  const list = ['a', 'b', 'c'];
  const cases = [
    // [index, step, result]
    [1, -1, ['b', 'a', 'c']],
    [1, 1, ['a', 'c', 'b']],
    [0, 1, ['b', 'a', 'c']],
    [2, -1, ['a', 'c', 'b']],
  ];
  for (const [index, step, expected] of cases) {
    test(`${list[index]} by ${step}`, () => {
      assert.deepEqual(moveInOrder(list, index, step), expected);
      assert.deepEqual(list, ['a', 'b', 'c']);
    });
  }

  test('past an end or from an unknown place nothing moves', () => {
    for (const [index, step] of [[0, -1], [2, 1], [-1, 1], [3, -1]]) assert.equal(moveInOrder(list, index, step), list);
  });

  test('↑ is off on the first row and ↓ on the last', () => {
    assert.deepEqual([0, 1, 2].map((index) => movesOf(index, 3)), [
      { up: false, down: true }, { up: true, down: true }, { up: true, down: false },
    ]);
    assert.deepEqual(movesOf(0, 1), { up: false, down: false });
  });
});

// A clock run by hand and a save whose end the test decides.
function harness({ failWith = null } = {}) {
  const timers = new Map();
  let nextTimer = 1;
  const saves = [];
  const reports = [];
  const saver = createOrderSaver({
    save: (order) => new Promise((resolve, reject) => {
      saves.push({ order, end: () => (failWith ? reject(new Error(failWith)) : resolve()) });
    }),
    report: (state, error) => reports.push(error ? `${state}: ${error.message}` : state),
    delay: 300,
    schedule: (run, ms) => {
      timers.set(nextTimer, { run, ms });
      return nextTimer++;
    },
    cancel: (timer) => timers.delete(timer),
  });
  const tick = async () => {
    const waiting = [...timers.entries()];
    timers.clear();
    for (const [, timer] of waiting) timer.run();
    await new Promise((resolve) => setImmediate(resolve));
  };
  const endSave = async (at) => {
    saves[at].end();
    await new Promise((resolve) => setImmediate(resolve));
  };
  return { saver, timers, saves, reports, tick, endSave };
}

describe('saving', () => {
  test('moves in a row are saved once, with the last order, after the pause', async () => {
    const { saver, timers, saves, reports, tick, endSave } = harness();
    saver.changed(['b', 'a', 'c']);
    saver.changed(['b', 'c', 'a']);
    assert.deepEqual([...timers.values()].map((timer) => timer.ms), [300]);
    assert.deepEqual(saves, []);
    assert.deepEqual(saver.pending(), ['b', 'c', 'a']);
    await tick();
    assert.deepEqual(saves.map((save) => save.order), [['b', 'c', 'a']]);
    await endSave(0);
    await saver.settled();
    assert.deepEqual(reports, ['changed', 'changed', 'saving', 'saved']);
    assert.equal(saver.pending(), null);
    assert.equal(saver.busy(), false);
  });

  test('moves during a save are saved right after it, without a new pause', async () => {
    const { saver, timers, saves, reports, tick, endSave } = harness();
    saver.changed(['b', 'a']);
    await tick();
    saver.changed(['a', 'b']);
    saver.changed(['b', 'a']);
    assert.equal(timers.size, 0);
    await endSave(0);
    assert.deepEqual(saves.map((save) => save.order), [['b', 'a'], ['b', 'a']]);
    await endSave(1);
    await saver.settled();
    assert.deepEqual(reports, ['changed', 'saving', 'changed', 'changed', 'saving', 'saved']);
    assert.equal(saver.pending(), null);
  });

  test('a failed save says why and keeps the order for the next move', async () => {
    const { saver, saves, reports, tick, endSave } = harness({ failWith: 'Ordner schreibgeschützt' });
    saver.changed(['b', 'a']);
    await tick();
    await endSave(0);
    await saver.settled();
    assert.deepEqual(reports, ['changed', 'saving', 'failed: Ordner schreibgeschützt']);
    assert.deepEqual(saver.pending(), ['b', 'a']);
    assert.equal(saver.busy(), false);
    saver.changed(['a', 'b']);
    await tick();
    assert.deepEqual(saves.map((save) => save.order), [['b', 'a'], ['a', 'b']]);
  });

  test('the order given is copied, not kept by reference', async () => {
    const { saver, saves, tick } = harness();
    const order = ['b', 'a'];
    saver.changed(order);
    order.reverse();
    await tick();
    assert.deepEqual(saves[0].order, ['b', 'a']);
  });
});
