// Bounded parallel file work: results keep their order, no more than the bound run at once, and
// a failure is passed on only after every started piece of work has settled.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { inParallel } from '../../www/js/storage/in-parallel.js';

const pause = (ms) => new Promise((done) => setTimeout(done, ms));

test('results in the order of the items, at most the bound at once', async () => {
  let running = 0;
  let most = 0;
  const results = await inParallel([30, 5, 20, 1, 10, 2], 3, async (ms, index) => {
    running += 1;
    most = Math.max(most, running);
    await pause(ms);
    running -= 1;
    return `${index}:${ms}`;
  });
  assert.deepEqual(results, ['0:30', '1:5', '2:20', '3:1', '4:10', '5:2']);
  assert.equal(most, 3);
  assert.deepEqual(await inParallel([], 4, () => assert.fail('no work for no items')), []);
});

test('after a failure nothing new starts, and the failure comes once the started work is done', async () => {
  const started = [];
  const finished = [];
  await assert.rejects(inParallel(['a', 'b', 'c', 'd', 'e'], 2, async (item) => {
    started.push(item);
    await pause(item === 'b' ? 30 : 20);
    if (item === 'b') throw new Error('b kaputt');
    finished.push(item);
  }), /b kaputt/);
  assert.deepEqual(started, ['a', 'b', 'c']);
  assert.deepEqual(finished.sort(), ['a', 'c'], 'c, under way when b failed, has finished');
});
