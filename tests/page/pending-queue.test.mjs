// The queue every primary copy hands its changes to, on its own: a durable list in memory and a
// copy that records what it was given and can refuse.
import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createPendingQueue } from '../../www/js/storage/pending-queue.js';

function memoryList() {
  let seq = 0;
  let entries = [];
  return {
    entries: () => entries,
    async add(changes) {
      const added = changes.map((change) => ({ ...change, seq: (seq += 1) }));
      entries = [...entries, ...added];
      return added;
    },
    async remove(done) {
      const seqs = new Set(done.map((entry) => entry.seq));
      entries = entries.filter((entry) => !seqs.has(entry.seq));
      return entries.length;
    },
    async all() {
      return entries;
    },
  };
}

function copy({ failing = () => false } = {}) {
  const written = [];
  return {
    written,
    writable: true,
    async write(entry) {
      await new Promise((done) => setTimeout(done, entry.slow ? 20 : 0));
      if (failing(entry)) throw new Error(`kaputt: ${entry.id}`);
      written.push(entry.id);
    },
    async writeGroup(entries) {
      if (entries.some(failing)) throw new Error('kaputt');
      written.push(entries.map((entry) => entry.id));
    },
  };
}

function queueFor(list, target) {
  return createPendingQueue({
    list,
    canWrite: async () => target.writable,
    write: (entry) => target.write(entry),
    writeGroup: (entries) => target.writeGroup(entries),
    groupOf: (entry) => (entry.type === 'fund' ? 'finds' : null),
    describe: () => 'Test:',
  });
}

const quietly = async (work) => {
  const error = console.error;
  console.error = () => {};
  try {
    return await work();
  } finally {
    console.error = error;
  }
};

test('changes are written in order, a failing one stays pending without holding back the rest', async () => {
  const list = memoryList();
  const target = copy({ failing: (entry) => entry.id === 'b' });
  const queue = queueFor(list, target);
  await quietly(() => Promise.all([
    queue.hand('find', [{ type: 'picture', id: 'a', slow: true }]),
    queue.hand('find', [{ type: 'picture', id: 'b' }]),
    queue.hand('find', [{ type: 'picture', id: 'c' }]),
  ]));
  assert.deepEqual(target.written, ['a', 'c']);
  assert.deepEqual(list.entries().map((entry) => entry.id), ['b']);
});

test('a group is written as one; without access everything waits and a replay writes it later', async () => {
  const list = memoryList();
  const target = copy();
  target.writable = false;
  const first = queueFor(list, target);
  await first.hand('find', [{ type: 'fund', id: 'f1' }, { type: 'fund', id: 'f2' }]);
  await first.hand('data', [{ type: 'data', id: 'daten' }]);
  assert.deepEqual(target.written, []);
  assert.equal(list.entries().length, 3, 'recorded before anything was written');

  // A restart: a new queue over the same durable list, and access again.
  target.writable = true;
  const second = queueFor(list, target);
  assert.equal(await second.replay('find'), 0);
  assert.deepEqual(target.written, [['f1', 'f2'], 'daten']);
});

test('requests made before a scheduled write starts share it; flush waits for every chain', async () => {
  const list = memoryList();
  const target = copy();
  const queue = queueFor(list, target);
  queue.hand('data', [{ type: 'picture', id: 'vorher', slow: true }]);
  const shared = [queue.schedule('data', { type: 'data', id: 'alles' }), queue.schedule('data', { type: 'data', id: 'alles' })];
  assert.equal(shared[0], shared[1]);
  await queue.flush();
  assert.deepEqual(target.written, ['vorher', 'alles']);
  assert.deepEqual(list.entries(), []);
});

// The write does not wait for the record, but the caller does: a change must never be cleared
// before it is recorded (it would stay in the list for ever), nor reported safe while its record
// and its write both failed.
test('a record slower than the write: the caller waits for it, and the written change leaves the list', async () => {
  const list = memoryList();
  const add = list.add;
  let recorded = false;
  list.add = async (changes) => {
    await new Promise((done) => setTimeout(done, 20));
    recorded = true;
    return add(changes);
  };
  const target = copy();
  const queue = queueFor(list, target);
  await queue.hand('find', [{ type: 'fund', id: 'f1' }]);
  assert.ok(recorded, 'hand settles only once the change is recorded');
  assert.deepEqual(target.written, ['f1']);
  await queue.flush();
  assert.deepEqual(list.entries(), []);
});

test('a change that cannot be recorded is safe once written, and its caller hears when it is not', async () => {
  const list = memoryList();
  list.add = async () => {
    throw new Error('Liste voll');
  };
  const target = copy({ failing: (entry) => entry.id === 'b' });
  const queue = queueFor(list, target);
  await quietly(() => queue.hand('find', [{ type: 'picture', id: 'a' }]));
  await quietly(() => assert.rejects(queue.hand('find', [{ type: 'picture', id: 'b' }]), /Liste voll/));
  assert.deepEqual(target.written, ['a']);
});
