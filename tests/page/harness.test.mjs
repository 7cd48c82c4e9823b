// The shared page-test harness: the in-memory folder with its faults, and IndexedDB in Node.
import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { MemoryFolderHandle } from '../support/memory-folder.mjs';

test('the memory folder behaves like a device folder and injects faults', async () => {
  const root = new MemoryFolderHandle('Quarnel');
  await root.writeText('funde/batch-0001.json', '{"a":1}');
  assert.equal(await root.readText('funde/batch-0001.json'), '{"a":1}');
  const names = [];
  for await (const [name, entry] of root.entries()) names.push(`${name}:${entry.kind}`);
  assert.deepEqual(names, ['funde:directory']);
  await assert.rejects(root.removeEntry('funde'), { name: 'InvalidModificationError' });

  // A failed write keeps the old content; a short write keeps only the first bytes.
  root.faults.failWrite = (path) => path === 'funde/batch-0001.json';
  await assert.rejects(root.writeText('funde/batch-0001.json', '{"a":2}'), { name: 'InvalidStateError' });
  assert.equal(await root.readText('funde/batch-0001.json'), '{"a":1}');
  root.faults.failWrite = null;
  root.faults.shortWrite = () => 3;
  await root.writeText('funde/batch-0001.json', '{"a":3}');
  assert.equal(await root.readText('funde/batch-0001.json'), '{"a');
  root.faults.shortWrite = null;

  // Permission asked again after a restart.
  root.faults.permission = 'prompt';
  await assert.rejects(root.getDirectoryHandle('funde'), { name: 'NotAllowedError' });
  assert.equal(await root.requestPermission({ mode: 'readwrite' }), 'granted');
  root.faults.permission = 'denied';
  assert.equal(await root.requestPermission({ mode: 'readwrite' }), 'denied');
});

test('IndexedDB is available with strict durability', async () => {
  const db = await new Promise((done, fail) => {
    const open = globalThis.indexedDB.open('quarnel-harness', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('finds', { keyPath: 'id' });
    open.onsuccess = () => done(open.result);
    open.onerror = () => fail(open.error);
  });
  await new Promise((done, fail) => {
    const tx = db.transaction('finds', 'readwrite', { durability: 'strict' });
    tx.objectStore('finds').put({ id: 'f1' });
    tx.oncomplete = done;
    tx.onerror = () => fail(tx.error);
  });
  const count = await new Promise((done) => {
    const request = db.transaction('finds').objectStore('finds').count();
    request.onsuccess = () => done(request.result);
  });
  assert.equal(count, 1);
  db.close();
});
