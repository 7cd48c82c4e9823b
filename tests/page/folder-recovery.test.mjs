// The device folder when something other than a plain save happens: switching to another
// folder (an older copy, one with data of its own, one that fails), folders damaged or left
// half-written by others, and the start-up migrations. Nothing the user saved may be lost.
import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { afterEach, beforeEach, describe, test } from 'node:test';
import { IDBObjectStore } from 'fake-indexeddb';
import { MemoryFolderHandle } from '../support/memory-folder.mjs';
import { freshStore } from '../support/store-env.mjs';
import { FUNDS, find, folderFinds, fundFiles, readJson, restart, settle, startWithNewFolder } from '../support/folder-fixtures.mjs';
import * as records from '../../www/js/records/index.js';
import * as store from '../../www/js/store/index.js';
import * as folder from '../../www/js/folder/folder-primary.js';
import { writeAllFinds } from '../../www/js/folder/fund-batches.js';
import { closeMetaForTests, getMeta, pendingChanges } from '../../www/js/folder/storage-meta.js';

let root;
beforeEach(async () => {
  root = await startWithNewFolder();
});

const picture = (bytes) => new Blob([new Uint8Array(bytes)], { type: 'image/jpeg' });
const journalRevisions = async () => (await store.getChangesSince(0)).map((entry) => entry.revision);

// A folder as another device or an older copy left it: the given files, written as JSON.
async function folderWith(name, files) {
  const other = new MemoryFolderHandle(name);
  for (const [path, document] of Object.entries(files)) await other.writeText(`Quarnel/${path}`, JSON.stringify(document));
  return other;
}

describe('the change journal after a refill', () => {
  test('a folder with a lower revision does not make later saves fail', async () => {
    for (const id of ['a', 'b']) await store.saveFund(find(id));
    for (let i = 0; i < 4; i += 1) await store.saveFund(find('a', { title: `Fassung ${i}` }));
    await settle();
    const before = await journalRevisions();
    // An older copy of the same data: it holds both finds, at revision 1.
    const batch = 'funds-alt-0001.json';
    const older = await folderWith('Alt', {
      'data/revision.json': { format: 'quarnel-revision', version: 3, revision: 1 },
      'data/funds-manifest.json': {
        format: 'quarnel-fund-batches', version: 2, batchSize: 200, revision: 1, count: 2, batches: [{ file: batch, ids: ['a', 'b'], count: 2 }],
      },
      [`data/funds/${batch}`]: { format: 'quarnel-fund-batch', version: 1, file: batch, count: 2, items: [find('a'), find('b')] },
    });
    assert.equal(await folder.activateFolder(older), true);
    assert.ok((await store.getSyncState()).revision >= 1);

    await store.saveFund(find('c'));
    await settle();
    assert.ok((await folderFinds(older)).finds.some((f) => f.id === 'c'), 'the new find reached the folder');
    const after = await journalRevisions();
    assert.deepEqual(after, [...new Set(after)].sort((x, y) => x - y), 'revisions rise and never repeat');
    assert.equal((await store.getSyncState()).revision, after.at(-1), 'the revision names the newest entry');
    assert.ok(before.length > 0);
    assert.deepEqual(await pendingChanges(), []);
  });

  // The find and its journal entry are one transaction: the working copy never holds a find
  // that neither the journal nor the folder knows of.
  test('a find whose journal entry cannot be written is saved nowhere, and the save says so', async () => {
    const add = IDBObjectStore.prototype.add;
    IDBObjectStore.prototype.add = function addFailing(...args) {
      if (this.name === 'changes') throw Object.assign(new Error('Journal voll'), { name: 'QuotaExceededError' });
      return add.apply(this, args);
    };
    try {
      await assert.rejects(store.saveFund(find('kept')));
    } finally {
      IDBObjectStore.prototype.add = add;
    }
    await settle();
    assert.deepEqual((await store.getFunds()).map((f) => f.id), []);
    assert.deepEqual(await pendingChanges(), []);
    await store.saveFund(find('kept'));
    assert.deepEqual((await folderFinds(root)).finds.map((f) => f.id), ['kept']);
  });
});

describe('choosing a folder that holds data', () => {
  test('the finds it lacks come with their Owners, categories, Coin types and coin pictures', async () => {
    await store.saveCategory({ id: 'c-own', name: 'Plomben', symbol: '🔘' });
    await store.saveOwner({ id: 'o-own', name: 'Hofgut Berg' });
    await store.saveOwner({ id: 'o-both', name: 'Name im Arbeitsstand' });
    await store.saveCoinType({ id: 't-own', sourceKey: 'own:t', title: 'Pfennig' });
    await store.saveCoinImage({ id: 'ci', coinTypeId: 't-own', role: 'obverse', mimeType: 'image/jpeg', blob: picture([3, 1]) });
    await store.saveFund(find('local', { categoryId: 'c-own', ownerId: 'o-own', coinTypeId: 't-own' }));
    await store.saveFund(find('local-2', { ownerId: 'o-both' }));
    await settle();

    const other = await folderWith('Andere', {
      'data/revision.json': { format: 'quarnel-revision', version: 3, revision: 4 },
      'data/funds.json': { items: [find('theirs', { ownerId: 'o-both' })] },
      'data/owners.json': { format: 'quarnel-owners', version: 1, items: [{ id: 'o-both', name: 'Name im Ordner' }] },
    });
    assert.equal(await folder.activateFolder(other), true);
    await settle();

    const byId = (rows) => Object.fromEntries(rows.map((row) => [row.id, row]));
    const owners = byId(await store.getOwners());
    assert.deepEqual(Object.keys(owners).sort(), ['o-both', 'o-own']);
    assert.equal(owners['o-both'].name, 'Name im Ordner', 'the folder\'s version wins');
    assert.ok(byId(await store.getCategories())['c-own']);
    assert.ok(byId(await store.getCoinTypes())['t-own']);
    const coinPictures = await store.getCoinImagesForType('t-own');
    assert.equal(coinPictures.length, 1);
    assert.deepEqual([...new Uint8Array(await coinPictures[0].blob.arrayBuffer())], [3, 1]);

    // The folder itself holds them, so the next start's refill keeps them too.
    assert.deepEqual((await readJson(other, 'Quarnel/data/owners.json')).items.map((o) => o.id).sort(), ['o-both', 'o-own']);
    assert.ok((await readJson(other, 'Quarnel/data/categories.json')).items.some((c) => c.id === 'c-own'));
    assert.deepEqual((await readJson(other, 'Quarnel/data/coin-types.json')).items.map((t) => t.id), ['t-own']);
    assert.equal((await readJson(other, 'Quarnel/images-manifest.json')).coinImages.length, 1);
    localStorage.removeItem('quarnel.workingCacheMaster');
    await restart(other);
    assert.deepEqual((await store.getOwners()).map((o) => o.id).sort(), ['o-both', 'o-own']);
    assert.equal((await store.getFund('local')).categoryId, 'c-own');
  });

  test('a switch that fails keeps the previous folder active and stored', async () => {
    await store.saveFund(find('a'));
    await settle();
    const broken = await folderWith('Kaputt', {
      'data/revision.json': { format: 'quarnel-revision', version: 3, revision: 2 },
      'data/funds.json': { items: [find('a')] },
    });
    await broken.writeText('Quarnel/data/categories.json', '{"format": "quarnel-categ');
    await assert.rejects(folder.activateFolder(broken), /categories\.json/);
    assert.equal(await getMeta('folderHandle'), null, 'the failed folder is not stored');
    assert.equal(folder.isFolderPrimaryEnabled(), true);
    assert.equal((await folder.getFolderPrimaryStatus()).handleName, 'Funde');
    await store.saveFund(find('after'));
    await settle();
    assert.deepEqual((await folderFinds(root)).finds.map((f) => f.id).sort(), ['a', 'after']);
    assert.deepEqual(await pendingChanges(), []);
  });
});

describe('damaged or half-written folders', () => {
  test('a rebuilt manifest refuses a file that is no valid batch and deletes nothing', async () => {
    for (const id of ['a', 'b']) await store.saveFund(find(id));
    await settle();
    const big = Array.from({ length: 201 }, (_, i) => find(`big-${i}`));
    await root.writeText(`${FUNDS}/funds-gross.json`, JSON.stringify({ format: 'quarnel-fund-batch', version: 1, count: 201, items: big }));
    await root.writeText('Quarnel/data/funds-manifest.json', '{"format": "quarnel-fund-bat');
    const filesBefore = await fundFiles(root);
    localStorage.removeItem('quarnel.workingCacheMaster');
    folder.resetFolderPrimaryForTests();
    folder.useFolderForTests(root);
    const result = await folder.refillWorkingCopy();
    assert.match(result.error?.message ?? '', /Ungültige alte Funddatei: funds-gross\.json/);
    assert.deepEqual(await fundFiles(root), filesBefore);
    assert.equal(await root.readText('Quarnel/data/funds-manifest.json'), '{"format": "quarnel-fund-bat');
  });

  test('a batch left by a cut-off write is removed by the next find write', async () => {
    await store.saveFund(find('a'));
    await settle();
    await root.writeText(`${FUNDS}/funds-verwaist-0001.json`, JSON.stringify({ format: 'quarnel-fund-batch', version: 1, count: 1, items: [find('deleted-long-ago')] }));
    // The run that left it ended; the next one finds it at its first find write.
    await restart(root);
    await store.saveFund(find('b'));
    await settle();
    const { manifest } = await folderFinds(root);
    assert.deepEqual(await fundFiles(root), manifest.batches.map((entry) => entry.file).sort());
  });

  test('a folder with finds but without revision.json holds data and gets the file again', async () => {
    const olderForm = await folderWith('Nur Funde', { 'data/funds.json': { items: [find('x')] } });
    assert.equal(await folder.folderHoldsData(olderForm), true);

    for (const id of ['a', 'b']) await store.saveFund(find(id));
    await settle();
    await root.getDirectoryHandle('Quarnel').then((q) => q.getDirectoryHandle('data')).then((d) => d.removeEntry('revision.json'));
    assert.equal(await folder.folderHoldsData(root), true);
    localStorage.removeItem('quarnel.workingCacheMaster');
    await restart(root);
    assert.ok((await readJson(root, 'Quarnel/data/revision.json')).revision >= 2);
    assert.deepEqual((await store.getFunds()).map((f) => f.id).sort(), ['a', 'b']);
  });
});

describe('start-up migrations', () => {
  test('merging old coin pictures never deletes the picture it has just written', async () => {
    await store.saveCoinType({ id: 't1', sourceKey: 'numista:123', sourceId: 123, title: 'Denar' });
    const canonicalId = records.canonicalCoinImageId('t1', 'obverse');
    await settle();
    // Another device left an old picture of the type's catalogue number (sorted first) and one
    // already under the type's own id in the folder.
    const entry = (id, extra) => ({ id, fundId: null, coinTypeId: null, file: `${id}.jpg`, size: 1, mimeType: 'image/jpeg', meta: { id, order: 0, ...extra } });
    const index = await readJson(root, 'Quarnel/images-manifest.json').catch(() => ({ format: 'quarnel-folder-images', version: 2, fundImages: [] }));
    index.coinImages = [entry('a-old', { numistaId: 123 }), { ...entry(canonicalId, { role: 'obverse' }), coinTypeId: 't1' }];
    await root.writeText('Quarnel/images-manifest.json', JSON.stringify(index));
    await root.writeText('Quarnel/coin-images/a-old.jpg', 'A');
    await root.writeText(`Quarnel/coin-images/${canonicalId}.jpg`, 'B');
    localStorage.removeItem('quarnel.workingCacheMaster');
    await restart(root);
    const rows = await store.getCoinImagesForType('t1');
    assert.deepEqual(rows.map((row) => row.id), [canonicalId]);
    assert.ok(rows[0].blob instanceof Blob, 'the coin type keeps a picture');
    await settle();
    const written = await readJson(root, 'Quarnel/images-manifest.json');
    assert.deepEqual(written.coinImages.map((e) => e.id), [canonicalId]);
    assert.equal(await root.readText(`Quarnel/coin-images/${written.coinImages[0].file}`), 'A');
  });
});

describe('after a start without access', () => {
  test('"Beheben" reads the folder again and keeps what another device saved later', async () => {
    for (const id of ['a', 'b', 'c']) await store.saveFund(find(id, { updatedAt: '2026-01-01T00:00:00.000Z' }));
    await settle();
    // Another device edits a and adds finds while this one is closed.
    const theirs = (await folderFinds(root)).finds.map((f) => (f.id === 'a' ? { ...f, title: 'vom anderen Gerät', updatedAt: '2026-06-01T00:00:00.000Z' } : f));
    for (let i = 0; i < 250; i += 1) theirs.push(find(`n${i}`));
    await writeAllFinds(root, theirs, { revision: 900 });

    root.faults.permission = 'prompt';
    const logged = [];
    const error = console.error;
    console.error = (...args) => logged.push(args.join(' '));
    try {
      await restart(root);
    } finally {
      console.error = error;
    }
    assert.deepEqual(logged, [], 'a start without access reports no failed refill');
    // An edit made offline, before the other device's.
    await store.saveFund(find('a', { title: 'hier offline', updatedAt: '2026-03-01T00:00:00.000Z' }));
    assert.ok((await pendingChanges()).length > 0);

    root.faults.grantOnRequest = true;
    const fixed = await folder.fixWriteAccess();
    assert.equal(fixed.refilled, true);
    assert.equal((await store.getFunds()).length, 253);
    assert.equal((await store.getFund('a')).title, 'vom anderen Gerät');
    assert.equal((await folderFinds(root)).finds.find((f) => f.id === 'a').title, 'vom anderen Gerät');
    assert.ok((await store.getSyncState()).revision >= 900);
  });
});

describe('a damaged batch file', () => {
  const damages = [
    ['cut off', (text) => text.slice(0, 40), /Fund-Batch funds-[^ ]+ ist beschädigt: kein gültiges JSON/],
    ['another format', (text) => JSON.stringify({ ...JSON.parse(text), format: 'quarnel-fund' }), /Fund-Batch funds-[^ ]+ ist beschädigt: Format „quarnel-fund“/],
  ];
  for (const [name, damage, expected] of damages) {
    test(`${name}: named when read, and new finds still reach the folder`, async () => {
      for (const id of ['a', 'b']) await store.saveFund(find(id));
      await settle();
      const { manifest } = await folderFinds(root);
      const path = `${FUNDS}/${manifest.batches[0].file}`;
      const damaged = damage(await root.readText(path));
      await root.writeText(path, damaged);

      // A fresh installation cannot take the folder, and says why.
      folder.resetFolderPrimaryForTests();
      await closeMetaForTests();
      await freshStore();
      folder.useFolderForTests(root, { enable: false });
      await store.initDB();
      await assert.rejects(folder.activateFolder(root), expected);
      assert.equal(await root.readText(path), damaged, 'the damaged file is left as it was');

      // The installation that has the finds keeps writing new ones, and "Beheben" names the damage.
      folder.useFolderForTests(root);
      await store.saveFund(find('neu'));
      assert.deepEqual(await pendingChanges(), []);
      assert.ok((await readJson(root, 'Quarnel/data/funds-manifest.json')).batches.some((entry) => entry.ids.includes('neu')));
      localStorage.removeItem('quarnel.workingCacheMaster');
      const fixed = await folder.fixWriteAccess();
      assert.match(fixed.refillError?.message ?? '', expected);
    });
  }
});

test('records without a usable id are skipped, named and left in the folder', async () => {
  const other = await folderWith('Mit Lücke', {
    'data/revision.json': { format: 'quarnel-revision', version: 3, revision: 3 },
    'data/funds.json': { items: [find('a', { ownerId: 'o1' })] },
    'data/owners.json': { format: 'quarnel-owners', version: 1, items: [{ id: 'o1', name: 'Hofgut' }, { id: null, name: 'Ohne Schlüssel' }] },
  });
  folder.resetFolderPrimaryForTests();
  await closeMetaForTests();
  await freshStore();
  folder.useFolderForTests(other, { enable: false });
  await store.initDB();
  assert.equal(await folder.activateFolder(other), true);
  assert.deepEqual((await store.getOwners()).map((o) => o.id), ['o1']);
  assert.match(await folder.folderNotice(), /owners\.json: „Ohne Schlüssel“/);
  await store.saveOwner({ id: 'o2', name: 'Neu' });
  const stored = (await readJson(other, 'Quarnel/data/owners.json')).items;
  assert.deepEqual(stored.map((o) => o.name).sort(), ['Hofgut', 'Neu', 'Ohne Schlüssel']);
});

describe('a link that leads out of the folder', () => {
  // The host reports links under Quarnel/ whose target lies outside the chosen folder.
  let outside = [];
  let checked = true;
  beforeEach(() => {
    outside = ['Quarnel/fund-images'];
    checked = true;
    globalThis.__HOST_INTERNALS__ = {
      async invoke(name, args) {
        if (name !== 'device_folder_links') throw `Unbekannter Befehl: ${name}`;
        return { checked, name: args.name, outside };
      },
    };
  });
  afterEach(() => {
    delete globalThis.__HOST_INTERNALS__;
  });

  test('stops reading and writing, keeps changes waiting, and names the entry', async () => {
    const other = await folderWith('Mit Verknüpfung', {
      'data/revision.json': { format: 'quarnel-revision', version: 3, revision: 1 },
      'data/funds.json': { items: [find('x')] },
    });
    other.faults.writes.length = 0;
    await assert.rejects(folder.activateFolder(other), /„Quarnel\/fund-images“/);
    assert.deepEqual(other.faults.writes, [], 'nothing was written into the refused folder');

    await store.saveFund(find('a'));
    await settle();
    root.faults.writes.length = 0;
    await assert.rejects(folder.fixWriteAccess(), /„Quarnel\/fund-images“/);
    assert.match(folder.folderBlock(), /fund-images/);
    await store.saveFund(find('b'));
    await store.saveImage({ id: 'p', fundId: 'b', filename: 'p.jpg', order: 0, mimeType: 'image/jpeg', blob: picture([6]) });
    await settle();
    assert.deepEqual(root.faults.writes, []);
    assert.ok((await pendingChanges()).some((change) => change.id === 'b'));
    assert.deepEqual([...new Uint8Array(await (await store.getImage('p')).blob.arrayBuffer())], [6], 'the picture waits in the working copy');

    // A host that cannot tell where the folder lies is no all-clear.
    checked = false;
    outside = [];
    await assert.rejects(folder.fixWriteAccess(), { message: 'Geräteordner konnte nicht geprüft werden.' });
    assert.deepEqual(root.faults.writes, []);

    // The link is gone: "Beheben" writes what waited.
    checked = true;
    await folder.fixWriteAccess();
    await settle();
    assert.equal(folder.folderBlock(), '');
    assert.deepEqual(await pendingChanges(), []);
    assert.deepEqual((await folderFinds(root)).finds.map((f) => f.id).sort(), ['a', 'b']);
  });
});

describe('switching and refilling while the user works', () => {
  test('finds saved while "Beheben" reads the folder are kept and reach it', async () => {
    await store.saveFund(find('a'));
    await settle();
    localStorage.removeItem('quarnel.workingCacheMaster');
    await root.writeText('Quarnel/data/revision.json', JSON.stringify({ format: 'quarnel-revision', version: 3, revision: 999 }));
    // The saves start while the refill reads a batch file.
    const saves = [];
    root.faults.damageRead = (path) => {
      if (path.includes('data/funds/') && !saves.length) saves.push(store.saveFund(find('x')), store.saveFund(find('neu')));
      return false;
    };
    await folder.refillWorkingCopy();
    root.faults.damageRead = null;
    await Promise.all(saves);
    await settle();
    assert.deepEqual((await store.getFunds()).map((f) => f.id).sort(), ['a', 'neu', 'x']);
    assert.deepEqual((await folderFinds(root)).finds.map((f) => f.id).sort(), ['a', 'neu', 'x']);
    assert.deepEqual(await pendingChanges(), []);
  });

  test('a failed first activation gives the pictures back to the working copy', async () => {
    folder.resetFolderPrimaryForTests();
    await closeMetaForTests();
    await freshStore();
    await store.initDB();
    await store.saveFund(find('a'));
    await store.saveImage({ id: 'p', fundId: 'a', filename: 'p.jpg', order: 0, mimeType: 'image/jpeg', blob: picture([7, 7, 7]) });
    const other = new MemoryFolderHandle('Neu');
    other.faults.failWrite = (path) => path.endsWith('categories.json');
    await assert.rejects(folder.activateFolder(other));
    assert.equal(folder.isFolderPrimaryEnabled(), false);
    assert.deepEqual([...new Uint8Array(await (await store.getImage('p')).blob.arrayBuffer())], [7, 7, 7]);
  });
});
