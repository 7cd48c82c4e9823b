// Google Drive as the data store, in Node: the store's working cache (fake-indexeddb) in front of
// the Google stand-in's workbook and picture folders, with a second device on the same account.
// The cache is reused only while its proof matches the Drive state, rebuilt from one consistent
// state otherwise, and every change reaches the workbook and commits a new state.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { freshStore } from '../support/store-env.mjs';
import * as store from '../../www/js/store/index.js';
import { DEFAULT_CATEGORIES } from '../../www/js/records/index.js';
import { createCacheKeys, createDriveFiles } from '../../www/js/drive/index.js';
import { createDriveMaster } from '../../www/js/drive/master/index.js';
import { restoreDriveSession } from '../../www/js/shell/drive-start.js';
import { connectSecondDevice } from '../fakes/second-device.mjs';
import { standInWorkbook, useStandInDrive, visibleCells } from '../support/drive-session-env.mjs';

let google;
let session;
let workbook;
let master;
let online;
let events;

// A fresh Drive and, after it, a fresh store in Drive master mode before each test.
useStandInDrive((drive) => ({ google, session } = drive));
beforeEach(async () => {
  online = true;
  await freshStore({ master: 'drive' });
});

// A page life: the store opened in Drive master mode, the workbook and the master made anew (the
// key-value store and the database stay, as after a restart).
async function startPage() {
  await store.closeDatabase();
  events = [];
  workbook = standInWorkbook(google, session, { connected: () => online, identity: () => ({ id: 'desk', name: 'Windows' }) });
  const files = createDriveFiles({ request: session.request, driveBase: session.bases.drive,
    connection: () => ({ ...session.connection(), connected: online }) });
  master = createDriveMaster({
    workbook: () => workbook, files: () => files, keys: createCacheKeys({ storage: globalThis.localStorage, hasHost: () => true }),
    connected: () => online, rootId: () => session.connection().rootFolderId, driveMaster: () => store.isDriveMaster(),
    dispatch: (name, detail) => events.push([name, detail]), now: () => new Date(),
  });
  master.install();
  const result = await master.hydrate();
  await store.initDB();
  return result;
}

const workbookId = () => google.drive.find('Quarnel/Quarnel').id;
const findRows = () => visibleCells(google, workbookId(), 'Funde').slice(1).map((row) => row[0]);
const stateOf = () => workbook.readState();
const named = (name) => events.filter(([event]) => event === name).map(([, detail]) => detail);
// The snapshot's read names the whole Funde tab; the workbook's schema check only its first row.
const SNAPSHOT_READ = /ranges=%27Funde%27(&|$)/;
const dataReads = () => google.log.filter({ op: 'values.batchGet' }).filter((entry) => SNAPSHOT_READ.test(entry.url)).length;
// A save cut off before its commit: neither the key-value store nor the database holds a proof.
async function interruptedSave() {
  globalThis.localStorage.removeItem('quarnel.driveCacheToken');
  await store.updateWorkingSyncState({ driveCacheDirty: true });
}

test('an empty Drive is set up with the defaults, and a restart with a matching proof reads no record', async () => {
  const first = await startPage();
  assert.equal(first.hydrated, true);
  assert.deepEqual((await store.getCategories()).map((c) => c.id).sort(), DEFAULT_CATEGORIES.map((c) => c.id).sort());
  const state = await stateOf();
  assert.equal(state.generation, 1, 'the counts were committed once');
  assert.deepEqual(state.counts, { funds: 0, fundImages: 0, coinImages: 0, categories: DEFAULT_CATEGORIES.length, owners: 0, coinTypes: 0 });
  assert.equal(globalThis.localStorage.getItem('quarnel.driveCacheToken'), state.token);

  google.log.clear();
  const again = await startPage();
  assert.equal(again.hydrated, false);
  assert.equal(dataReads(), 0, 'no record read');
  // The workbook looked up, its tabs listed, Meta and the header rows read in one request; nothing written.
  assert.deepEqual(google.log.filter({}).map((entry) => entry.op), ['files.list', 'spreadsheets.get', 'values.batchGet']);
  assert.equal(named('quarnel:drive-cache-ready').length, 1);
});

test('find saves reach the workbook in call order, each with its commit; offline a save is refused before the cache changes', async () => {
  await startPage();
  const start = (await stateOf()).generation;
  await Promise.all([store.saveFund({ id: 'f1', title: 'Denar' }), store.saveFund({ id: 'f2', title: 'Fibel' })]);
  await master.flush();
  assert.deepEqual(findRows(), ['f1', 'f2']);
  const state = await stateOf();
  assert.equal(state.generation, start + 2);
  assert.equal(state.counts.funds, 2);
  assert.equal(globalThis.localStorage.getItem('quarnel.driveCacheToken'), state.token, 'the last commit proves the cache');

  online = false;
  await assert.rejects(store.saveFund({ id: 'f3', title: 'Knopf' }), { message: 'Google Drive ist nicht verbunden. Änderung wurde nicht dauerhaft gespeichert.' });
  assert.equal(await store.getFund('f3'), null, 'the cache kept nothing');
  online = true;

  // A save interrupted before its commit leaves no proof: the next start rebuilds.
  await store.saveFund({ id: 'f4', title: 'Ring' });
  await master.flush();
  await interruptedSave();
  google.log.clear();
  const restarted = await startPage();
  assert.equal(restarted.hydrated, true);
  assert.deepEqual((await store.getFunds()).map((find) => find.id).sort(), ['f1', 'f2', 'f4']);
});

test('a dirty flag in the cache\'s database is enough to refuse the proof of the key-value store', async () => {
  await startPage();
  await store.updateWorkingSyncState({ driveCacheDirty: true });
  const result = await startPage();
  assert.equal(result.hydrated, true);
});

test('another device\'s commit: the next start rebuilds with its find; during the read it costs one retry', async () => {
  await startPage();
  const phone = await connectSecondDevice(google);
  await phone.saveRecord('Funde', { id: 'p1', title: 'Handyfund' });
  await phone.commit({ kind: 'fund', action: 'save', id: 'p1' }, { funds: 1 });
  let result = await startPage();
  assert.equal(result.hydrated, true);
  assert.deepEqual((await store.getFunds()).map((find) => find.id), ['p1']);

  // The phone commits while this device reads the workbook.
  await phone.saveRecord('Funde', { id: 'p2', title: 'Zweiter' });
  await phone.commit({ kind: 'fund', action: 'save', id: 'p2' }, { funds: 2 });
  const held = google.faults.hold({ op: 'values.batchGet', when: (request) => SNAPSHOT_READ.test(request.url) });
  const loading = startPage();
  await held.held(1);
  await phone.saveRecord('Funde', { id: 'p3', title: 'Dritter' });
  await phone.commit({ kind: 'fund', action: 'save', id: 'p3' }, { funds: 3 });
  held.release();
  result = await loading;
  assert.equal(result.hydrated, true);
  assert.deepEqual(named('quarnel:drive-cache-progress').filter((detail) => detail.stage === 'retry').map((detail) => detail.attempt), [2]);
  assert.deepEqual((await store.getFunds()).map((find) => find.id).sort(), ['p1', 'p2', 'p3']);
});

test('counts edited by hand are committed anew; a committed but emptied workbook gets no defaults', async () => {
  await startPage();
  await store.saveFund({ id: 'f1', title: 'Denar' });
  await master.flush();
  const phone = await connectSecondDevice(google);
  await phone.saveRecord('Funde', { id: 'hand', title: 'von Hand' });
  await interruptedSave();
  const before = await stateOf();
  await startPage();
  const state = await stateOf();
  assert.equal(state.generation, before.generation + 1);
  assert.equal(state.counts.funds, 2);

  await phone.deleteRecord('Funde', 'f1');
  await phone.deleteRecord('Funde', 'hand');
  for (const category of DEFAULT_CATEGORIES) await phone.deleteRecord('Kategorien', category.id);
  await interruptedSave();
  await startPage();
  assert.equal(visibleCells(google, workbookId(), 'Kategorien').length, 1, 'only the header');
  assert.deepEqual(await store.getCategories(), []);
});

test('a deleted category re-saves its finds before its row goes; master data without an id only adds what the tab lacks', async () => {
  await startPage();
  await store.saveCategory({ id: 'mine', name: 'Eigene', symbol: 'E' });
  await store.saveFund({ id: 'f1', title: 'Denar', categoryId: 'mine' });
  await master.flush();
  google.log.clear();
  await store.deleteCategory('mine');
  await master.flush();
  const writes = google.log.filter({ api: 'sheets', kind: 'write' }).map((entry) => entry.op);
  assert.ok(writes.indexOf('values.update') < writes.indexOf('spreadsheets.batchUpdate'), writes.join(' '));
  const funde = visibleCells(google, workbookId(), 'Funde');
  assert.equal(funde[1][funde[0].indexOf('categoryId')], 'uncategorized');
  assert.ok(!visibleCells(google, workbookId(), 'Kategorien').some((row) => row[0] === 'mine'));

  // The phone adds a category this cache does not know; a comparison of this device keeps it.
  const phone = await connectSecondDevice(google);
  await phone.saveRecord('Kategorien', { id: 'phone-cat', name: 'Vom Handy', symbol: 'H' });
  const hands = store.storageHooks();
  await hands.dataChanged('category', null);
  assert.ok(visibleCells(google, workbookId(), 'Kategorien').some((row) => row[0] === 'phone-cat'));
});

test('pictures: bytes only in Drive, the cache names the file, two adds and a reorder cost one commit when the editor closes', async () => {
  await startPage();
  await store.saveFund({ id: 'f1', title: 'Denar' });
  await master.flush();
  const before = (await stateOf()).generation;
  const jpeg = (text) => new Blob([`\xff\xd8${text}`], { type: 'image/jpeg' });
  await store.saveImage({ id: 'p1', fundId: 'f1', order: 0, blob: jpeg('eins') });
  await store.saveImage({ id: 'p 2/x', fundId: 'f1', order: 1, blob: jpeg('zwei') });
  await store.setFundImageOrders([{ id: 'p1', order: 1 }, { id: 'p 2/x', order: 0 }]);
  assert.equal((await stateOf()).generation, before, 'no commit while the editor is open');
  await master.commitPendingImages();
  const state = await stateOf();
  assert.equal(state.generation, before + 1);
  assert.deepEqual(state.change, { kind: 'image', action: 'batch', id: 'p 2/x' }, 'the last picture changed');
  assert.equal(state.counts.fundImages, 2);

  assert.ok(google.drive.find('Quarnel/fund-images/p_2_x.jpg'));
  const [row] = await store.readStores(['images']).then((stores) => stores.images.filter((image) => image.id === 'p1'));
  assert.equal(row.blob, undefined);
  assert.equal(row.driveFile, 'p1.jpg');
  const read = await store.getImage('p1');
  assert.equal(await read.blob.text(), '\xff\xd8eins'.normalize());
  const bilder = visibleCells(google, workbookId(), 'Bilder');
  assert.deepEqual(bilder.slice(1).map((entry) => [entry[0], entry[2]]).sort(), [['p 2/x', 0], ['p1', 1]]);
});

test('two devices: finds saved on both sides all arrive; the same find saved on both is the later one, whole, in both caches', async () => {
  await startPage();
  const phone = await connectSecondDevice(google);
  await store.saveFund({ id: 'f1', title: 'Denar' });
  await master.flush();
  await phone.saveRecord('Funde', { id: 'p1', title: 'Handyfund' });
  await phone.commit({ kind: 'fund', action: 'save', id: 'p1' }, { funds: 2 });
  await store.saveFund({ id: 'f2', title: 'Fibel' });
  await master.flush();
  assert.equal(globalThis.localStorage.getItem('quarnel.driveCacheToken'), null, 'a commit after the phone\'s proves nothing');
  // The same find, changed on the phone after this device: its whole record wins.
  await phone.saveRecord('Funde', { id: 'f1', title: 'Denar des Hadrian', depth: 3 });
  await phone.commit({ kind: 'fund', action: 'save', id: 'f1' }, { funds: 3 });
  const result = await startPage();
  assert.equal(result.hydrated, true);
  const finds = await store.getFunds();
  assert.deepEqual(finds.map((find) => find.id).sort(), ['f1', 'f2', 'p1']);
  const f1 = finds.find((find) => find.id === 'f1');
  assert.equal(f1.title, 'Denar des Hadrian');
  assert.equal(f1.depth, 3);
  const phoneView = await phone.readTab('Funde');
  assert.deepEqual(phoneView.records.map((entry) => entry.id).sort(), ['f1', 'f2', 'p1']);
});

test('a value the workbook cannot hold is refused before the cache changes, naming its field', async () => {
  await startPage();
  google.log.clear();
  const long = 'x'.repeat(50_001);
  await assert.rejects(store.saveFund({ id: 'f1', title: 'Denar', description: long }), /description.*50001/);
  await assert.rejects(store.saveOwner({ id: 'o1', name: long }), /name.*50001/);
  assert.equal(await store.getFund('f1'), null);
  assert.deepEqual(await store.getOwners(), []);
  assert.equal(google.log.counts({ kind: 'write' }).total, 0);
});

test('a start back in the local mode takes the Drive hooks away: changes stay on this device', async () => {
  await startPage();
  assert.equal(store.storageHooks().mode, 'drive');
  globalThis.localStorage.setItem('quarnel.storageMaster', 'local');
  await store.closeDatabase();
  await restoreDriveSession({ drive: { restore: async () => true, connected: () => true, installHooks: () => master.install() } });
  await store.initDB();
  assert.equal(store.storageHooks().mode, 'local');
  google.log.clear();
  await store.saveOwner({ id: 'o1', name: 'Hof Lokal' });
  assert.deepEqual((await store.getOwners()).map((owner) => owner.name), ['Hof Lokal']);
  assert.equal(google.log.counts().total, 0);
});

test('right after a picture, a find save that only renews its time is left out; one that changes the find is written', async () => {
  await startPage();
  await store.saveFund({ id: 'f1', title: 'Denar' });
  await master.flush();
  await store.saveImage({ id: 'p1', fundId: 'f1', order: 0, blob: new Blob(['\xff\xd8bild'], { type: 'image/jpeg' }) });
  google.log.clear();
  const touched = await store.saveFund({ ...(await store.getFund('f1')), updatedAt: new Date().toISOString() });
  assert.equal(touched.title, 'Denar');
  assert.equal(google.log.counts({ api: 'sheets' }).total, 0, 'nothing sent for a renewed time');

  await store.saveImage({ id: 'p2', fundId: 'f1', order: 1, blob: new Blob(['\xff\xd8zwei'], { type: 'image/jpeg' }) });
  google.log.clear();
  await store.saveFund({ ...(await store.getFund('f1')), title: 'Denar des Trajan', updatedAt: new Date().toISOString() });
  await master.flush();
  const funde = visibleCells(google, workbookId(), 'Funde');
  assert.equal(funde[1][funde[0].indexOf('title')], 'Denar des Trajan', 'an edit is never dropped');
});
