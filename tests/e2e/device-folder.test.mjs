// The device folder with a real folder on disk: the first-start prompt, choosing an empty folder
// or one with data, an emptied folder, and finds that survive a killed process.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';

const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));

// What the folder holds: finds by id, and the picture entries with their files present.
function folderContent(folder) {
  const data = join(folder, 'Quarnel', 'data');
  const manifest = readJson(join(data, 'funds-manifest.json'));
  const finds = new Map();
  for (const entry of manifest.batches) {
    for (const find of readJson(join(data, 'funds', entry.file)).items) finds.set(find.id, find);
  }
  const imagesPath = join(folder, 'Quarnel', 'images-manifest.json');
  const pictures = existsSync(imagesPath) ? readJson(imagesPath).fundImages : [];
  const missingFiles = pictures.filter((entry) => !existsSync(join(folder, 'Quarnel', 'fund-images', entry.file)));
  const items = (file) => (existsSync(join(data, file)) ? readJson(join(data, file)).items : []);
  return { manifest, finds, pictures, missingFiles, owners: items('owners.json'), categories: items('categories.json') };
}

async function saveFindWithPicture(page, id) {
  await page.evaluate(async (findId) => {
    const store = await import('/js/store/index.js');
    await store.saveFund({ id: findId, title: `Fund ${findId}`, categoryId: 'buttons', fundDate: '2026-08-27' });
    await store.saveImage({ id: `${findId}-bild`, fundId: findId, filename: 'bild.jpg', order: 0, mimeType: 'image/jpeg', blob: new Blob([new Uint8Array([1, 2, 3, 4])], { type: 'image/jpeg' }) });
    await store.waitForPendingFundWrites();
  }, id);
}

test('first start, an empty folder, a restart with "Beheben" and an emptied folder', async () => {
  const home = makeHome();
  const folder = join(home, 'Fundordner');
  mkdirSync(folder);
  try {
    let host = await launchHost({ home, folder: false, env: { QUARNEL_PICK_PATH: folder } });
    assert.equal(await host.page.$eval('#folder-setup h2', (h) => h.textContent), 'Quarnel einrichten');
    await host.page.click('#folder-setup-choose');
    await host.page.waitForFunction(() => !document.getElementById('folder-setup') && document.documentElement.dataset.ready === 'true');
    const started = await host.page.evaluate(async () => ({
      categories: (await (await import('/js/store/index.js')).getCategories()).length,
      state: document.getElementById('folder-state').textContent,
    }));
    assert.equal(started.categories, 13);
    assert.match(started.state, /Fundordner · Zugriff aktiv · Primärspeicher aktiv/);

    await saveFindWithPicture(host.page, 'f1');
    let content = folderContent(folder);
    assert.deepEqual([...content.finds.keys()], ['f1']);
    assert.deepEqual(content.pictures.map((p) => p.id), ['f1-bild']);
    assert.deepEqual(content.missingFiles, []);
    await host.stop();

    // After a restart the folder asks for access again; "Beheben" grants it from a click.
    host = await launchHost({ home, folder: false, env: { QUARNEL_PICK_PATH: folder } });
    assert.match(await host.page.$eval('#folder-banner', (b) => b.textContent), /Geräteordner benötigt Schreibzugriff/);
    await host.page.click('#folder-fix');
    await host.page.waitForFunction(() => document.getElementById('folder-banner').hidden);
    await saveFindWithPicture(host.page, 'f2');
    content = folderContent(folder);
    assert.deepEqual([...content.finds.keys()].sort(), ['f1', 'f2']);
    await host.stop();

    // An emptied folder is a fresh start.
    rmSync(join(folder, 'Quarnel'), { recursive: true });
    host = await launchHost({ home, folder: false, env: { QUARNEL_PICK_PATH: folder } });
    await host.page.click('#folder-fix');
    await host.page.waitForFunction(async () => document.documentElement.dataset.ready === 'true'
      && (await (await import('/js/store/index.js')).getFunds()).length === 0);
    await host.stop();
  } finally {
    removeHome(home);
  }
});

test('choosing a folder that holds data fills the working copy from it', async () => {
  const first = makeHome();
  const second = makeHome();
  const folder = join(first, 'Fundordner');
  mkdirSync(folder);
  try {
    const writer = await launchHost({ home: first, env: { QUARNEL_PICK_PATH: folder } });
    for (const id of ['a', 'b', 'c']) await saveFindWithPicture(writer.page, id);
    await writer.stop();

    const reader = await launchHost({ home: second, env: { QUARNEL_PICK_PATH: folder } });
    const finds = await reader.page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      const picture = await store.getImage('b-bild');
      return {
        ids: (await store.getFunds()).map((f) => f.id).sort(),
        picture: [...new Uint8Array(await picture.blob.arrayBuffer())],
      };
    });
    assert.deepEqual(finds, { ids: ['a', 'b', 'c'], picture: [1, 2, 3, 4] });
    await reader.stop();
  } finally {
    removeHome(first);
    removeHome(second);
  }
});

// The version number a record's text ends with ("… v7"); 0 for a record never edited.
const versionOf = (text) => Number(/ v(\d+)$/.exec(text ?? '')?.[1] ?? 0);

// A kill now and then leaves the engine's database damaged, and the engine then starts with an
// empty one: the folder prompt comes back and the folder alone must hold every returned save.
// The loop adds finds with pictures, edits earlier finds (one at a time and all at once) and renames
// an Owner and a category.
test('a killed program loses no change whose save returned', async () => {
  const home = makeHome();
  const folder = join(home, 'Fundordner');
  mkdirSync(folder);
  const returned = new Set();
  // Record id → the newest version whose save returned (finds, Owners, categories).
  const versions = { find: new Map(), owner: new Map(), category: new Map() };
  let host = null;
  try {
    for (let round = 0; round < 20; round += 1) {
      host = await launchHost({ home, env: { QUARNEL_PICK_PATH: folder } });
      // Every change saved in an earlier round is in the working copy at once.
      const present = await host.page.evaluate(async () => {
        const store = await import('/js/store/index.js');
        return {
          find: (await store.getFunds()).map((f) => [f.id, f.title]),
          owner: (await store.getOwners()).map((o) => [o.id, o.name]),
          category: (await store.getCategories()).map((c) => [c.id, c.name]),
        };
      });
      const findIds = new Set(present.find.map(([id]) => id));
      for (const id of returned) assert.ok(findIds.has(id), `round ${round}: ${id} is missing from the working copy`);
      for (const [kind, rows] of Object.entries(present)) {
        const byId = new Map(rows);
        for (const [id, version] of versions[kind]) {
          assert.ok(versionOf(byId.get(id)) >= version, `round ${round}: ${kind} ${id} lost version ${version} (has "${byId.get(id)}")`);
        }
      }
      // The changes that waited reach the folder once access is granted.
      await host.page.waitForFunction(async () => (await (await import('/js/folder/storage-meta.js')).pendingChanges()).length === 0, { timeout: 30_000 });
      // Picture entries of a cut-off run wait in the journal until the index is written.
      await host.page.evaluate(async () => (await import('/js/store/index.js')).waitForPendingFundWrites());
      const content = folderContent(folder);
      const indexed = new Set(content.pictures.map((entry) => entry.id));
      for (const id of returned) {
        assert.ok(content.finds.has(id), `round ${round}: ${id} is missing from the folder`);
        assert.ok(indexed.has(`${id}-bild`), `round ${round}: the picture of ${id} is missing from the folder`);
      }
      const inFolder = {
        find: new Map([...content.finds].map(([id, f]) => [id, f.title])),
        owner: new Map(content.owners.map((o) => [o.id, o.name])),
        category: new Map(content.categories.map((c) => [c.id, c.name])),
      };
      for (const [kind, saved] of Object.entries(versions)) {
        for (const [id, version] of saved) {
          assert.ok(versionOf(inFolder[kind].get(id)) >= version, `round ${round}: ${kind} ${id} version ${version} is missing from the folder`);
        }
      }
      assert.deepEqual(content.missingFiles, [], `round ${round}: picture files missing`);

      // Saves in a loop; each one that returns is noted outside the page before the kill.
      host.page.on('console', (entry) => {
        const saved = /^saved (\S+)$/.exec(entry.text());
        if (saved) returned.add(saved[1]);
        const changed = /^changed (\S+) (\S+) (\d+)$/.exec(entry.text());
        if (changed) versions[changed[1]].set(changed[2], Math.max(versions[changed[1]].get(changed[2]) ?? 0, Number(changed[3])));
      });
      await host.page.evaluate((prefix) => {
        (async () => {
          const store = await import('/js/store/index.js');
          for (let i = 0; ; i += 1) {
            const id = `${prefix}-${i}`;
            await store.saveFund({ id, title: id, categoryId: 'buttons' });
            await store.saveImage({ id: `${id}-bild`, fundId: id, filename: 'b.jpg', order: 0, mimeType: 'image/jpeg', blob: new Blob([new Uint8Array(2048).fill(i % 251)], { type: 'image/jpeg' }) });
            console.log(`saved ${id}`);
            await store.saveOwner({ id: `owner-${prefix}`, name: `Hof ${prefix} v${i + 1}` });
            console.log(`changed owner owner-${prefix} ${i + 1}`);
            if (i > 0) {
              // Versions rise through the round: all finds of the round at once (all in or all
              // pending) get i·10+1, then the one before gets i·10+2 on its own.
              const mine = (await store.getFunds()).filter((find) => find.id.startsWith(`${prefix}-`));
              await store.saveFunds(mine.map((find) => ({ ...find, title: `${find.id} v${i * 10 + 1}` })));
              for (const find of mine) console.log(`changed find ${find.id} ${i * 10 + 1}`);
              const earlier = await store.getFund(`${prefix}-${i - 1}`);
              await store.saveFund({ ...earlier, title: `${earlier.id} v${i * 10 + 2}` });
              console.log(`changed find ${earlier.id} ${i * 10 + 2}`);
            }
            await store.saveCategory({ id: `category-${prefix}`, name: `Plomben ${prefix} v${i + 1}`, symbol: '🔘', fixed: false });
            console.log(`changed category category-${prefix} ${i + 1}`);
          }
        })();
      }, `r${round}`);
      await new Promise((done) => setTimeout(done, 300 + Math.floor(Math.random() * 1200)));
      await host.stop('SIGKILL');
    }
    assert.ok(returned.size > 20, 'the loop saved finds before each kill');
    assert.ok(versions.owner.size > 10 && versions.find.size > 3 && versions.category.size > 5,
      `the loop changed Owners, categories and earlier finds before the kills (${versions.owner.size}, ${versions.category.size}, ${versions.find.size})`);
    assert.ok([...versions.find.values()].some((version) => version % 10 === 1), 'a change of many finds at once returned before a kill');
    const swaps = readdirSync(join(folder, 'Quarnel', 'data', 'funds')).filter((name) => name.endsWith('.crswap'));
    // Swap files may be left by the kills; nothing above counted them as data.
    assert.ok(swaps.every((name) => !folderContent(folder).manifest.batches.some((entry) => entry.file === name)));
  } finally {
    await host?.stop('SIGKILL');
    removeHome(home);
  }
});
