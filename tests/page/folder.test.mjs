// The device folder as primary copy, against an in-memory folder that can refuse permission,
// fail or cut writes and hand out damaged files.
import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { MemoryFolderHandle } from '../support/memory-folder.mjs';
import { freshStore } from '../support/store-env.mjs';
import { FUNDS, find, folderFinds, fundFiles, readJson, restart, settle, startWithNewFolder } from '../support/folder-fixtures.mjs';
import * as store from '../../www/js/store/index.js';
import * as folder from '../../www/js/folder/folder-primary.js';
import { createImageStore, IMAGE_JOURNAL } from '../../www/js/folder/image-store.js';
import { pendingChanges } from '../../www/js/folder/storage-meta.js';
import { utf8Length } from '../../www/js/folder/folder-files.js';

let root;
beforeEach(async () => {
  root = await startWithNewFolder();
});


describe('batches', () => {
  test('201 finds make batches of 200 and 1; deleting the single one drops its batch and file', async () => {
    const finds = Array.from({ length: 201 }, (_, i) => find(`f${String(i).padStart(3, '0')}`));
    await store.restoreAll({ funds: finds });
    await folder.folderReplaceAllFundFiles(finds, () => {});
    let { manifest } = await folderFinds(root);
    assert.deepEqual(manifest.batches.map((b) => b.count), [200, 1]);
    const lonely = manifest.batches[1].file;
    await store.deleteFund('f200');
    await settle();
    ({ manifest } = await folderFinds(root));
    assert.deepEqual(manifest.batches.map((b) => b.count), [200]);
    assert.equal(manifest.count, 200);
    assert.ok(!(await fundFiles(root)).includes(lonely));
  });

  test('a save writes its batch under a new name and leaves exactly the manifest\'s files', async () => {
    await store.saveFund(find('a'));
    await store.saveFund(find('b'));
    await settle();
    const before = (await folderFinds(root)).manifest.batches[0].file;
    await store.saveFund(find('a', { title: 'geändert' }));
    await settle();
    const { manifest, finds } = await folderFinds(root);
    assert.notEqual(manifest.batches[0].file, before);
    assert.deepEqual(await fundFiles(root), manifest.batches.map((b) => b.file));
    assert.deepEqual(finds.map((f) => [f.id, f.title]), [['a', 'geändert'], ['b', 'Fund b']]);
    assert.deepEqual(await pendingChanges(), []);
  });

  test('older folders are converted: funds.json and per-find files', async () => {
    const single = new MemoryFolderHandle('Einzeldatei');
    await single.writeText('Quarnel/data/funds.json', JSON.stringify({ items: [find('old1'), find('old2')] }));
    await single.writeText('Quarnel/data/revision.json', JSON.stringify({ format: 'quarnel-revision', revision: 5 }));
    await restart(single);
    assert.deepEqual((await store.getFunds()).map((f) => f.id).sort(), ['old1', 'old2']);
    assert.equal((await folderFinds(single)).finds.length, 2);
    await assert.rejects(single.readText('Quarnel/data/funds.json'), { name: 'NotFoundError' });

    const other = new MemoryFolderHandle('Alt');
    await other.writeText(`${FUNDS}/x.json`, JSON.stringify({ format: 'quarnel-fund', id: 'p1', value: find('p1') }));
    await other.writeText(`${FUNDS}/y.json`, JSON.stringify({ format: 'quarnel-fund', id: 'p2', value: find('p2') }));
    await other.writeText('Quarnel/data/revision.json', JSON.stringify({ format: 'quarnel-revision', revision: 2 }));
    localStorage.removeItem('quarnel.workingCacheMaster');
    await restart(other);
    assert.deepEqual((await store.getFunds()).map((f) => f.id).sort(), ['p1', 'p2']);
    const { manifest } = await folderFinds(other);
    assert.deepEqual(await fundFiles(other), manifest.batches.map((b) => b.file));
  });
});

describe('refill at start', () => {
  test('a manifest with a wrong count is rebuilt from its batches, never deleted with them', async () => {
    for (const id of ['a', 'b', 'c']) await store.saveFund(find(id));
    await settle();
    const manifest = await readJson(root, 'Quarnel/data/funds-manifest.json');
    await root.writeText('Quarnel/data/funds-manifest.json', JSON.stringify({ ...manifest, count: 7 }));
    localStorage.removeItem('quarnel.workingCacheMaster');
    await restart(root);
    assert.deepEqual((await store.getFunds()).map((f) => f.id).sort(), ['a', 'b', 'c']);
    assert.equal((await readJson(root, 'Quarnel/data/funds-manifest.json')).count, 3);

    root.faults.damageRead = (path) => path.endsWith('funds-manifest.json');
    localStorage.removeItem('quarnel.workingCacheMaster');
    await restart(root);
    root.faults.damageRead = null;
    assert.equal((await folderFinds(root)).finds.length, 3, 'a damaged manifest costs no batch file');
  });

  test('a damaged data file stops the refill instead of emptying the Owners', async () => {
    await store.saveFund(find('a'));
    await store.saveOwner({ id: 'o1', name: 'Bauer' });
    await settle();
    root.faults.damageRead = (path) => path.endsWith('owners.json');
    localStorage.removeItem('quarnel.workingCacheMaster');
    await restart(root);
    root.faults.damageRead = null;
    assert.deepEqual((await store.getOwners()).map((o) => o.id), ['o1']);
  });

  test('pictures added elsewhere make the working copy refill', async () => {
    await store.saveFund(find('a'));
    await store.saveImage({ id: 'i1', fundId: 'a', filename: 'a.jpg', order: 0, mimeType: 'image/jpeg', blob: new Blob([new Uint8Array([1, 2, 3])], { type: 'image/jpeg' }) });
    await settle();
    const manifest = await readJson(root, 'Quarnel/images-manifest.json');
    await root.writeText('Quarnel/fund-images/i2.jpg', 'xyz');
    manifest.fundImages.push({ ...manifest.fundImages[0], id: 'i2', file: 'i2.jpg', meta: { ...manifest.fundImages[0].meta, id: 'i2', filename: 'b.jpg' } });
    await root.writeText('Quarnel/images-manifest.json', JSON.stringify(manifest));
    await restart(root);
    assert.deepEqual((await store.getAllImageMetadata()).map((i) => i.id).sort(), ['i1', 'i2']);
    const picture = await store.getImage('i1');
    assert.deepEqual([...new Uint8Array(await picture.blob.arrayBuffer())], [1, 2, 3]);
    assert.equal((await store.getAllImageMetadata()).find((i) => i.id === 'i1').blob, undefined, 'the row keeps no copy of the picture');
  });
});

describe('nothing whose save returned is lost', () => {
  const faults = [
    ['a failed write', (r) => { r.faults.failWrite = (path) => path.startsWith(FUNDS); }, (r) => { r.faults.failWrite = null; }],
    ['a short write', (r) => { r.faults.shortWrite = (path) => (path.startsWith(FUNDS) ? 10 : null); }, (r) => { r.faults.shortWrite = null; }],
    ['lost permission', (r) => { r.faults.permission = 'prompt'; }, (r) => { r.faults.permission = 'granted'; }],
  ];
  for (const [name, breakIt, mendIt] of faults) {
    test(name, async () => {
      await store.saveFund(find('kept-before'));
      await settle();
      breakIt(root);
      await store.saveFund(find('new-one'));
      await store.saveImage({ id: 'pic', fundId: 'new-one', filename: 'p.jpg', order: 0, mimeType: 'image/jpeg', blob: new Blob([new Uint8Array([9, 9])], { type: 'image/jpeg' }) });
      await settle();
      assert.ok((await pendingChanges()).some((c) => c.type === 'fund' && c.id === 'new-one'));
      const status = await folder.getFolderPrimaryStatus();
      assert.equal(status.dirty, true);

      // A restart while the folder is still broken keeps the working copy as it is.
      await restart(root);
      assert.deepEqual((await store.getFunds()).map((f) => f.id).sort(), ['kept-before', 'new-one']);
      assert.deepEqual([...new Uint8Array(await (await store.getImage('pic')).blob.arrayBuffer())], [9, 9]);

      // Once the folder can be written again, the waiting changes reach it.
      mendIt(root);
      await restart(root);
      await settle();
      assert.deepEqual(await pendingChanges(), []);
      assert.deepEqual((await folderFinds(root)).finds.map((f) => f.id).sort(), ['kept-before', 'new-one']);
      const pictures = await readJson(root, 'Quarnel/images-manifest.json');
      assert.deepEqual(pictures.fundImages.map((e) => e.id), ['pic']);
      assert.equal((await folder.getFolderPrimaryStatus()).dirty, false);
    });
  }
});

describe('activation and reset', () => {
  test('a folder that cannot be read is never taken for an empty one', async () => {
    root.faults.permission = 'denied';
    await assert.rejects(folder.folderHoldsData(root), { name: 'FolderReadError' });
  });

  test('the reset changes nothing that need not change', async () => {
    assert.equal(await folder.resetToInitialState(), true, 'a new store carries a fresh sync state and settings');
    const deviceId = (await store.getSyncState()).deviceId;
    assert.equal(await folder.resetToInitialState(), false);
    assert.equal((await store.getSyncState()).deviceId, deviceId);
    assert.equal((await store.getCategories()).length, 13);
  });

  test('choosing an empty folder keeps the finds that exist nowhere else', async () => {
    folder.resetFolderPrimaryForTests();
    await freshStore();
    await store.initDB();
    await store.saveFund(find('only-here'));
    await store.saveImage({ id: 'p', fundId: 'only-here', filename: 'p.jpg', order: 0, mimeType: 'image/jpeg', blob: new Blob([new Uint8Array([5])], { type: 'image/jpeg' }) });
    const empty = new MemoryFolderHandle('Neu');
    folder.useFolderForTests(empty, { enable: false });
    assert.equal(await folder.activateFolder(empty), true);
    await settle();
    assert.deepEqual((await folderFinds(empty)).finds.map((f) => f.id), ['only-here']);
    assert.deepEqual((await readJson(empty, 'Quarnel/images-manifest.json')).fundImages.map((e) => e.id), ['p']);
    assert.deepEqual((await store.getFunds()).map((f) => f.id), ['only-here']);
  });

  test('switching to a folder with data first adds the finds it lacks, pictures included', async () => {
    await store.saveFund(find('only-in-working-copy'));
    await store.saveImage({ id: 'w-pic', fundId: 'only-in-working-copy', filename: 'w.jpg', order: 0, mimeType: 'image/jpeg', blob: new Blob([new Uint8Array([8, 8])], { type: 'image/jpeg' }) });
    await store.saveOwner({ id: 'o1', name: 'Bauer' });
    await settle();
    const other = new MemoryFolderHandle('Anderer');
    await other.writeText('Quarnel/data/revision.json', JSON.stringify({ format: 'quarnel-revision', revision: 1 }));
    await other.writeText('Quarnel/data/funds.json', JSON.stringify({ items: [find('from-folder')] }));
    assert.equal(await folder.activateFolder(other), true);
    await settle();
    assert.deepEqual((await store.getFunds()).map((f) => f.id).sort(), ['from-folder', 'only-in-working-copy']);
    assert.deepEqual([...new Uint8Array(await (await store.getImage('w-pic')).blob.arrayBuffer())], [8, 8]);
    assert.deepEqual((await folderFinds(other)).finds.map((f) => f.id).sort(), ['from-folder', 'only-in-working-copy']);
  });

  // Both ways of switching: to an empty folder (all is copied) and to one with data (what it
  // lacks is copied, then the working copy is read from it).
  for (const [name, prepare] of [
    ['an empty folder', async () => {}],
    ['a folder with data', (other) => other.writeText('Quarnel/data/funds.json', JSON.stringify({ items: [find('from-folder')] }))],
  ]) {
    test(`a find saved while switching to ${name} is in the folder and the working copy afterwards`, async () => {
      await store.saveFund(find('before'));
      await settle();
      const other = new MemoryFolderHandle('Neu');
      await prepare(other);
      let during = null;
      // The first batch file the switch writes lands slowly; a save starts meanwhile.
      other.faults.holdWrite = (path) => {
        if (!path.startsWith(`${FUNDS}/`)) return null;
        other.faults.holdWrite = null;
        during = store.saveFund(find('during'));
        return new Promise((done) => setTimeout(done, 50));
      };
      await folder.activateFolder(other);
      await during;
      await settle();
      const expected = ['before', 'during', ...(name === 'an empty folder' ? [] : ['from-folder'])];
      assert.deepEqual((await folderFinds(other)).finds.map((f) => f.id).sort(), expected);
      assert.deepEqual((await store.getFunds()).map((f) => f.id).sort(), expected);
      assert.deepEqual(await pendingChanges(), []);
    });
  }

  test('pictures that clean up to the same file name keep files of their own', async () => {
    await store.saveFund(find('a'));
    for (const [id, byte] of [['spät', 1], ['spöt', 2]]) {
      await store.saveImage({ id, fundId: 'a', filename: `${id}.jpg`, order: 0, mimeType: 'image/jpeg', blob: new Blob([new Uint8Array([byte])], { type: 'image/jpeg' }) });
    }
    await settle();
    const files = (await readJson(root, 'Quarnel/images-manifest.json')).fundImages.map((e) => e.file);
    assert.equal(new Set(files).size, 2);
    assert.deepEqual([...new Uint8Array(await (await store.getImage('spät')).blob.arrayBuffer())], [1]);
    assert.deepEqual([...new Uint8Array(await (await store.getImage('spöt')).blob.arrayBuffer())], [2]);
  });

  test('a restore writes the picture index once', async () => {
    const pictures = Array.from({ length: 5 }, (_, i) => ({ id: `p${i}`, fundId: 'a', filename: `${i}.jpg`, order: i, mimeType: 'image/jpeg', blob: new Blob([new Uint8Array([i])], { type: 'image/jpeg' }) }));
    root.faults.writes.length = 0;
    await store.restoreAll({ funds: [find('a')], images: pictures });
    assert.equal(root.faults.writes.filter((path) => path === 'Quarnel/images-manifest.json').length, 1);
    assert.equal(root.faults.writes.filter((path) => path.startsWith('Quarnel/fund-images/')).length, 5);
  });

  test('a save returns only once its find and picture are in the folder', async () => {
    // The engine may discard the working copy after a crash; the folder alone must hold it.
    await store.saveFund(find('a'));
    await store.saveImage({ id: 'spät', fundId: 'a', filename: 's.jpg', order: 0, mimeType: 'image/jpeg', blob: new Blob([new Uint8Array([4, 2])], { type: 'image/jpeg' }) });
    assert.deepEqual((await folderFinds(root)).finds.map((f) => f.id), ['a']);
    assert.deepEqual([...new Uint8Array(await root.readFile('Quarnel/fund-images/sp_t.jpg'))], [4, 2]);
    // A run cut off now: the next one reads the picture's entry from the folder, and its first
    // flush writes the index with it and drops the journal.
    const nextRun = createImageStore(async () => root);
    await nextRun.load();
    assert.deepEqual(nextRun.entries('fund').map((e) => [e.id, e.fundId, e.file, e.size]), [['spät', 'a', 'sp_t.jpg', 2]]);
    // That run starts without write access while a find change waits, so the start keeps the
    // working copy as it is; access comes back later.
    root.faults.permission = 'prompt';
    await store.saveFund(find('b'));
    await restart(root);
    root.faults.permission = 'granted';
    await folder.replayPendingChanges();
    await settle();
    const index = await readJson(root, 'Quarnel/images-manifest.json');
    assert.deepEqual(index.fundImages.map((e) => e.id), ['spät']);
    await assert.rejects(root.readText(IMAGE_JOURNAL), { name: 'NotFoundError' });
  });

  test('category and Owner changes are in the folder when they return', async () => {
    const changes = [
      ['categories.json', () => store.saveCategory({ id: 'c1', name: 'Plomben', symbol: '🔘' }), (items) => items.some((c) => c.id === 'c1')],
      ['owners.json', () => store.saveOwner({ id: 'o1', name: 'Hofgut' }), (items) => items.some((o) => o.id === 'o1')],
      ['owners.json', () => store.saveOwner({ id: 'o1', name: 'Hofgut Berg' }), (items) => items.find((o) => o.id === 'o1')?.name === 'Hofgut Berg'],
      ['owners.json', () => store.deleteOwner('o1'), (items) => !items.some((o) => o.id === 'o1')],
    ];
    for (const [file, change, holds] of changes) {
      await change();
      assert.ok(holds((await readJson(root, `Quarnel/data/${file}`)).items), `${file} after ${change}`);
    }
    // Changes made together share one write of the data files.
    root.faults.writes.length = 0;
    await Promise.all([store.saveOwner({ id: 'o2', name: 'A' }), store.saveOwner({ id: 'o3', name: 'B' }), store.saveOwner({ id: 'o4', name: 'C' })]);
    assert.deepEqual((await readJson(root, 'Quarnel/data/owners.json')).items.map((o) => o.id).sort(), ['o2', 'o3', 'o4']);
    assert.ok(root.faults.writes.filter((path) => path.endsWith('owners.json')).length < 3);
  });

  test('single adds are journalled together and folded into the index once', async () => {
    const pictures = createImageStore(async () => root);
    root.faults.writes.length = 0;
    const ids = ['p1', 'p2', 'p3', 'p4', 'p5'];
    await Promise.all(ids.map(async (id, i) => {
      await pictures.storeMany('fund', [{ id, fundId: 'a', mimeType: 'image/jpeg', blob: new Blob([new Uint8Array([i])], { type: 'image/jpeg' }) }]);
      const journalled = (await readJson(root, IMAGE_JOURNAL)).changes.map((change) => change.entry.id);
      assert.ok(journalled.includes(id), `${id} returned before it was recorded`);
    }));
    const writesOf = (path) => root.faults.writes.filter((written) => written === path).length;
    assert.ok(writesOf(IMAGE_JOURNAL) >= 1 && writesOf(IMAGE_JOURNAL) < ids.length, `${writesOf(IMAGE_JOURNAL)} journal writes`);
    assert.equal(writesOf('Quarnel/images-manifest.json'), 0);
    await pictures.remove('fund', 'p2');
    await pictures.flushIndex();
    assert.equal(writesOf('Quarnel/images-manifest.json'), 1);
    assert.deepEqual((await readJson(root, 'Quarnel/images-manifest.json')).fundImages.map((e) => e.id), ['p1', 'p3', 'p4', 'p5']);
    await assert.rejects(root.readText(IMAGE_JOURNAL), { name: 'NotFoundError' });
  });

  test('a journal that cannot be read is never taken for an empty one', async () => {
    await root.writeText(IMAGE_JOURNAL, '{"format": "quarnel-folder-images-jou');
    const pictures = createImageStore(async () => root);
    await assert.rejects(pictures.storeMany('fund', [{ id: 'neu', fundId: 'a', mimeType: 'image/jpeg', blob: new Blob([new Uint8Array([1])]) }]),
      { message: /images-manifest-journal\.json/ });
    assert.equal(await root.readText(IMAGE_JOURNAL), '{"format": "quarnel-folder-images-jou');
  });

  test('a journal that cannot be written keeps the picture pending in the working copy', async () => {
    await store.saveFund(find('a'));
    root.faults.failWrite = (path) => path === IMAGE_JOURNAL;
    await store.saveImage({ id: 'j', fundId: 'a', filename: 'j.jpg', order: 0, mimeType: 'image/jpeg', blob: new Blob([new Uint8Array([7])], { type: 'image/jpeg' }) });
    assert.ok((await pendingChanges()).some((change) => change.type === 'picture' && change.id === 'j'));
    root.faults.failWrite = null;
    await folder.replayPendingChanges();
    assert.deepEqual(await pendingChanges(), []);
    assert.deepEqual((await readJson(root, 'Quarnel/images-manifest.json')).fundImages.map((e) => e.id), ['j']);
  });

  test('swap files left by a cut write are ignored', async () => {
    await store.saveFund(find('a'));
    await settle();
    await root.writeText(`${FUNDS}/funds-x.json.crswap`, 'halb');
    await store.saveFund(find('b'));
    await settle();
    assert.ok((await fundFiles(root)).includes('funds-x.json.crswap'));
    localStorage.removeItem('quarnel.workingCacheMaster');
    await restart(root);
    assert.deepEqual((await store.getFunds()).map((f) => f.id).sort(), ['a', 'b']);
  });
});

describe('changes to many finds at once', () => {
  const batchWrites = (r) => r.faults.writes.filter((path) => path.startsWith(`${FUNDS}/`));
  const manifestWrites = (r) => r.faults.writes.filter((path) => path.endsWith('funds-manifest.json'));

  async function sixHundred() {
    const finds = Array.from({ length: 600 }, (_, i) => find(`f${String(i).padStart(3, '0')}`, { categoryId: i % 4 === 0 ? 'rings' : 'uncategorized' }));
    await store.saveCategory({ id: 'rings', name: 'Ringe', symbol: 'R' });
    await store.saveFunds(finds);
    await settle();
    return finds;
  }

  test('450 finds over three batches rewrite each batch once and the manifest once', async () => {
    const finds = await sixHundred();
    assert.deepEqual((await folderFinds(root)).manifest.batches.map((b) => b.count), [200, 200, 200]);
    root.faults.writes.length = 0;
    const changed = finds.filter((_, i) => i % 4 !== 3).map((f) => ({ ...f, title: `${f.title} geändert` }));
    assert.equal(changed.length, 450);
    await store.saveFunds(changed);
    assert.equal(batchWrites(root).length, 3);
    assert.equal(manifestWrites(root).length, 1);
    const inFolder = (await folderFinds(root)).finds;
    assert.equal(inFolder.filter((f) => f.title.endsWith('geändert')).length, 450);
    assert.deepEqual(await fundFiles(root), (await folderFinds(root)).manifest.batches.map((b) => b.file).sort());

    // A category used by 150 finds: deleting it moves them with one write per batch.
    root.faults.writes.length = 0;
    await store.deleteCategory('rings');
    assert.equal(batchWrites(root).length, 3);
    assert.equal(manifestWrites(root).length, 1);
    assert.equal((await folderFinds(root)).finds.filter((f) => f.categoryId === 'rings').length, 0);

    await store.deleteFunds(finds.slice(0, 250).map((f) => f.id));
    const after = await folderFinds(root);
    assert.equal(after.manifest.count, 350);
    assert.deepEqual(after.manifest.batches.map((b) => b.count).sort(), [150, 200]);
  });

  test('a bulk change cut off half way is all pending, never half a manifest', async () => {
    const finds = await sixHundred();
    const before = await readJson(root, 'Quarnel/data/funds-manifest.json');
    let batchFiles = 0;
    root.faults.failWrite = (path) => path.startsWith(`${FUNDS}/`) && (batchFiles += 1) === 2;
    await store.saveFunds(finds.map((f) => ({ ...f, title: 'neu' })));
    root.faults.failWrite = null;
    assert.deepEqual(await readJson(root, 'Quarnel/data/funds-manifest.json'), before, 'the old manifest stays');
    assert.ok((await folderFinds(root)).finds.every((f) => f.title !== 'neu'), 'its batches stay valid');
    assert.equal((await pendingChanges()).filter((c) => c.type === 'fund').length, 600);

    await folder.replayPendingChanges();
    assert.deepEqual(await pendingChanges(), []);
    assert.ok((await folderFinds(root)).finds.every((f) => f.title === 'neu'));
    assert.deepEqual(await fundFiles(root), (await folderFinds(root)).manifest.batches.map((b) => b.file).sort());
  });
});

describe('verified writes', () => {
  // The folders on the way to a file are remembered between writes; a folder put back by the
  // user (moved away and copied back) is a new one, and the next save must land in it.
  test('a save after Quarnel/ was replaced by a copy of itself lands in the copy', async () => {
    await store.saveFund(find('a'));
    const files = [];
    const collect = async (folder, path) => {
      for await (const [name, entry] of folder.entries()) {
        if (entry.kind === 'directory') await collect(entry, `${path}/${name}`);
        else files.push([`${path}/${name}`, await root.readText(`${path}/${name}`.slice(1))]);
      }
    };
    await collect(await root.getDirectoryHandle('Quarnel'), '/Quarnel');
    await root.removeEntry('Quarnel', { recursive: true });
    for (const [path, text] of files) await root.writeText(path.slice(1), text);
    await store.saveFund(find('a', { title: 'nach dem Zurückkopieren' }));
    assert.deepEqual(await pendingChanges(), []);
    assert.equal((await folderFinds(root)).finds[0].title, 'nach dem Zurückkopieren');
  });

  // The size a written file must have is counted from the text, not encoded a second time; a
  // wrong count would fail every save of a find with such a character.
  test('the size of a JSON text in UTF-8, for every width of character', async () => {
    const texts = ['Fibel', 'Grün, Maß', '€ 1,50', 'Münze 🪙 und 😀', JSON.stringify({ bruch: '\ud800' }), JSON.stringify('a\u{10FFFF}z')];
    for (const text of texts) assert.equal(utf8Length(text), Buffer.byteLength(text), text);
    await store.saveFund(find('u', { title: 'Münze 🪙 „Pfennig“', description: 'Ø 18 mm · ½ Stück' }));
    assert.equal((await folderFinds(root)).finds[0].title, 'Münze 🪙 „Pfennig“');
  });
});
