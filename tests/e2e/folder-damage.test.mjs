// The device folder as other programs and devices may leave it, with a real folder on disk: a
// working copy far behind the folder after a start without access, a cut-off batch file, and a
// record without a usable id. Files inside and outside the folder are compared before and after.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readdirSync, readFileSync, lstatSync, renameSync, rmSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { test } from 'node:test';
import { writeFolderDataSet } from '../support/folder-data-set.mjs';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';

const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));

// Every file below a folder with the hash of its content (links are not followed).
function snapshot(folder) {
  const files = {};
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (lstatSync(path).isSymbolicLink()) files[relative(folder, path)] = 'link';
      else if (statSync(path).isDirectory()) walk(path);
      else files[relative(folder, path)] = createHash('sha256').update(readFileSync(path)).digest('hex');
    }
  };
  if (existsSync(folder)) walk(folder);
  return files;
}

function folderFinds(folder) {
  const data = join(folder, 'Quarnel', 'data');
  const manifest = readJson(join(data, 'funds-manifest.json'));
  return manifest.batches.flatMap((entry) => readJson(join(data, 'funds', entry.file)).items);
}

// Runs work in the page with the store module as its argument.
const storeCall = (page, work) => page.evaluate(`import('/js/store/index.js').then(${work.toString()})`);

test('a start without access, then "Beheben": the folder\'s 100,000 finds arrive and its newer find is kept', async () => {
  const home = makeHome();
  try {
    let host = await launchHost({ home });
    const folder = host.folderPath;
    await storeCall(host.page, async (store) => {
      for (let i = 0; i < 5; i += 1) await store.saveFund({ id: 'hier-' + i, title: 'Fund ' + i, categoryId: 'uncategorized', updatedAt: '2026-01-01T00:00:00.000Z' });});
    assert.deepEqual(await host.stop(), { code: 0, signal: null });

    // Another device edits one of them later and adds 100,000 finds.
    const mine = folderFinds(folder).map((find) => (find.id === 'hier-0' ? { ...find, title: 'vom anderen Gerät', updatedAt: '2026-06-01T00:00:00.000Z' } : find));
    const theirs = Array.from({ length: 100_000 }, (_, i) => ({ id: `dort-${i}`, title: `Fund dort ${i}`, categoryId: 'uncategorized' }));
    rmSync(join(folder, 'Quarnel', 'data', 'funds'), { recursive: true });
    writeFolderDataSet(folder, { finds: [...mine, ...theirs], revision: 5000 });

    // The launcher grants access again with a click on "Beheben".
    host = await launchHost({ home });
    await host.page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 120_000 });
    const seen = await storeCall(host.page, async (store) => {
      const finds = await store.getFunds();
      return { count: finds.length, title: finds.find((f) => f.id === 'hier-0').title };});
    assert.deepEqual(seen, { count: 100_005, title: 'vom anderen Gerät' });
    assert.ok(!host.output.join('').includes('Auffüllen fehlgeschlagen'), 'the start without access reports no failed refill');

    await storeCall(host.page, async (store) => {
      const find = await store.getFund('dort-7');
      await store.saveFund({ ...find, title: 'hier bearbeitet' });});
    const after = folderFinds(folder);
    assert.equal(after.length, 100_005);
    assert.equal(after.find((f) => f.id === 'dort-7').title, 'hier bearbeitet');
    assert.equal(after.find((f) => f.id === 'hier-0').title, 'vom anderen Gerät');
    await host.stop();
  } finally {
    removeHome(home);
  }
});

// A fresh installation chooses the prepared folder on the first-start prompt.
async function firstStartWith(folder, home) {
  const host = await launchHost({ home, folder: false, env: { QUARNEL_PICK_PATH: folder } });
  await host.page.click('#folder-setup-choose');
  return host;
}

test('a cut-off batch file is named, and nothing inside or outside the folder changes', async () => {
  const home = makeHome();
  const folder = join(home, 'Fundordner');
  mkdirSync(folder);
  try {
    const finds = Array.from({ length: 3 }, (_, i) => ({ id: `f${i}`, title: `Fund ${i}`, categoryId: 'uncategorized' }));
    const { batches } = writeFolderDataSet(folder, { finds });
    const batchPath = join(folder, 'Quarnel', 'data', 'funds', batches[0].file);
    writeFileSync(batchPath, readFileSync(batchPath, 'utf8').slice(0, 120));
    const before = snapshot(home);

    const host = await firstStartWith(folder, home);
    const status = await host.page.waitForFunction(() => {
      const line = document.getElementById('folder-setup-status');
      return line?.dataset.state === 'error' && line.textContent;
    }, { timeout: 30_000 }).then((handle) => handle.jsonValue());
    assert.match(status, new RegExp(`Fund-Batch ${batches[0].file.replace(/\./g, '\\.')} ist beschädigt: kein gültiges JSON`));
    assert.doesNotMatch(status, /Anzahl stimmt nicht/);
    await host.stop();
    const after = snapshot(home);
    for (const [path, hash] of Object.entries(before)) {
      if (path.startsWith('Fundordner')) assert.equal(after[path], hash, `${path} changed`);
    }
    assert.deepEqual(Object.keys(after).filter((path) => path.startsWith('Fundordner')).sort(), Object.keys(before).sort());
  } finally {
    removeHome(home);
  }
});

test('an Owner without id is skipped with a German notice and stays in owners.json', async () => {
  const home = makeHome();
  const folder = join(home, 'Fundordner');
  mkdirSync(folder);
  try {
    writeFolderDataSet(folder, {
      finds: [{ id: 'a', title: 'Fund a', categoryId: 'uncategorized', ownerId: 'o1' }],
      owners: [{ id: 'o1', name: 'Hofgut' }, { id: null, name: 'Ohne Schlüssel' }],
    });
    const host = await firstStartWith(folder, home);
    await host.page.waitForFunction(() => !document.getElementById('folder-setup') && document.documentElement.dataset.ready === 'true', { timeout: 30_000 });
    assert.deepEqual(await storeCall(host.page, async (store) => { return (await store.getOwners()).map((o) => o.id); }), ['o1']);
    const banner = await host.page.waitForFunction(() => {
      const element = document.getElementById('folder-banner');
      return element && !element.hidden && element.textContent;
    }, { timeout: 30_000 }).then((handle) => handle.jsonValue());
    assert.match(banner, /owners\.json: „Ohne Schlüssel“/);
    assert.doesNotMatch(host.output.join(''), /DataError|Evaluating the object store's key path/);

    await storeCall(host.page, async (store) => { await store.saveOwner({ id: 'o2', name: 'Neu' }); });
    const owners = readJson(join(folder, 'Quarnel', 'data', 'owners.json')).items;
    assert.deepEqual(owners.map((o) => o.name).sort(), ['Hofgut', 'Neu', 'Ohne Schlüssel']);
    await host.stop();
  } finally {
    removeHome(home);
  }
});

test('a link under Quarnel/ to a folder outside: nothing is written or deleted there', async () => {
  const home = makeHome();
  try {
    let host = await launchHost({ home });
    const folder = host.folderPath;
    await storeCall(host.page, async (store) => {
      await store.saveFund({ id: 'a', title: 'Fund a', categoryId: 'uncategorized' });
      await store.saveImage({ id: 'a-bild', fundId: 'a', filename: 'a.jpg', order: 0, mimeType: 'image/jpeg', blob: new Blob([new Uint8Array([1, 2, 3])], { type: 'image/jpeg' }) });
      await store.waitForPendingFundWrites();});
    await host.stop();

    // Someone moves the pictures elsewhere and leaves a link in their place.
    const outside = join(home, 'Draussen');
    renameSync(join(folder, 'Quarnel', 'fund-images'), outside);
    symlinkSync(outside, join(folder, 'Quarnel', 'fund-images'));
    const before = { outside: snapshot(outside), inside: snapshot(folder) };

    host = await launchHost({ home, folder: false, env: { QUARNEL_PICK_PATH: folder } });
    const banner = await host.page.waitForFunction(() => {
      const element = document.getElementById('folder-banner');
      return element && !element.hidden && element.textContent;
    }, { timeout: 30_000 }).then((handle) => handle.jsonValue());
    assert.match(banner, /„Quarnel\/fund-images“/);
    await host.page.click('#folder-fix');
    await host.page.waitForFunction(() => document.querySelector('#folder-banner .status-line')?.dataset.state === 'error', { timeout: 30_000 });
    await storeCall(host.page, async (store) => {
      await store.saveFund({ id: 'b', title: 'Fund b', categoryId: 'uncategorized' });
      await store.saveImage({ id: 'b-bild', fundId: 'b', filename: 'b.jpg', order: 0, mimeType: 'image/jpeg', blob: new Blob([new Uint8Array([4, 5])], { type: 'image/jpeg' }) });
      await store.deleteImage('a-bild');
      await store.waitForPendingFundWrites();});
    assert.deepEqual(snapshot(outside), before.outside, 'nothing was written or deleted outside the folder');
    assert.deepEqual(snapshot(folder), before.inside, 'nothing in the folder was changed either');
    assert.ok(await storeCall(host.page, async () => { return (await import('/js/folder/storage-meta.js')).pendingChanges().then((list) => list.length); }) > 0);

    // The link replaced by a real folder again: "Beheben" writes what waited.
    rmSync(join(folder, 'Quarnel', 'fund-images'));
    renameSync(outside, join(folder, 'Quarnel', 'fund-images'));
    await host.page.click('#folder-fix');
    await host.page.waitForFunction(() => document.getElementById('folder-banner')?.hidden === true && document.documentElement.dataset.ready === 'true', { timeout: 60_000 });
    await storeCall(host.page, async (store) => { await store.waitForPendingFundWrites(); });
    assert.deepEqual(folderFinds(folder).map((f) => f.id).sort(), ['a', 'b']);
    const pictures = readJson(join(folder, 'Quarnel', 'images-manifest.json')).fundImages.map((entry) => entry.id);
    assert.deepEqual(pictures, ['b-bild']);
    await host.stop();
  } finally {
    removeHome(home);
  }
});
