// Changes to many finds at once in the real executable over a real device folder of 20,000 finds:
// an own category used by 2,000 finds and an Owner linked to 340 are deleted in the settings view,
// as the user does it. Each moved find must be moved in the working copy and in the batch files,
// every other find and every batch file without a moved find must stay as it was, the manifest
// must stay whole, nothing may be left waiting, and a restart over the same folder and profile
// must show the same.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { writeFolderDataSet } from '../support/folder-data-set.mjs';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import { press } from '../support/page-actions.mjs';

const FINDS = 20_000;
const BATCH = 200;
const CATEGORY = { id: 'kat-fibeln', name: 'Fibeln', symbol: '📎', parentId: null, fixed: false };
const OWNER = { id: 'hofgut', name: 'Hofgut Rauental', createdAt: '2026-03-01T08:00:00.000Z', updatedAt: '2026-03-01T08:00:00.000Z' };
const TARGET = 'uncategorized';

const id = (i) => `f-${String(i).padStart(5, '0')}`;
// The category sits on every fifth find of every other batch (40 in each of 50 batches, never
// two side by side); the Owner on every twentieth find of every third batch, so some finds carry
// both and some batches carry neither.
const batchOf = (i) => Math.floor(i / BATCH);
const hasCategory = (i) => batchOf(i) % 2 === 0 && (i % BATCH) % 5 === 2;
const hasOwner = (i) => batchOf(i) % 3 === 0 && (i % BATCH) % 20 === 7;

function fixtureFinds() {
  return Array.from({ length: FINDS }, (_, i) => ({
    id: id(i), title: `Fund ${i}`, description: 'Bronze, grün patiniert',
    fundDate: `20${String(10 + (i % 16)).padStart(2, '0')}-${String(1 + (i % 12)).padStart(2, '0')}-${String(1 + (i % 28)).padStart(2, '0')}`,
    latitude: 50.1 + (i % 100) / 1000, longitude: 8.6, yearText: '1700-1800',
    categoryId: hasCategory(i) ? CATEGORY.id : ['coins', 'buttons', 'uncategorized'][i % 3],
    ownerId: hasOwner(i) ? OWNER.id : null, favorite: i % 50 === 0, preciousMetal: false,
    createdAt: '2026-08-27T12:57:00.000Z', updatedAt: '2026-08-27T12:57:00.000Z',
  }));
}

const CATEGORIES = [
  { id: 'uncategorized', name: 'Unkategorisiert', symbol: '❔', fixed: true },
  { id: 'coins', name: 'Münzen', symbol: '🪙', fixed: true },
  { id: 'buttons', name: 'Knöpfe', symbol: '🔘', fixed: false },
  CATEGORY,
];

const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));

// What the folder holds, read as another device would: the manifest, each listed batch file's
// text, the finds by id, and the category and Owner lists. A manifest and batch files that do not
// agree are reported as such.
function folderState(folder) {
  const data = join(folder, 'Quarnel', 'data');
  const manifest = readJson(join(data, 'funds-manifest.json'));
  const batchTexts = new Map();
  const finds = new Map();
  for (const entry of manifest.batches) {
    const text = readFileSync(join(data, 'funds', entry.file), 'utf8');
    batchTexts.set(entry.file, text);
    const items = JSON.parse(text).items;
    assert.deepEqual(items.map((find) => String(find.id)), entry.ids, `batch ${entry.file} holds the finds its manifest entry names`);
    for (const find of items) {
      assert.ok(!finds.has(find.id), `${find.id} is listed twice in the folder`);
      finds.set(find.id, find);
    }
  }
  assert.equal(manifest.count, finds.size, 'the manifest counts the finds its batches hold');
  return {
    manifest, batchTexts, finds,
    categories: readJson(join(data, 'categories.json')).items.map((category) => category.id),
    owners: readJson(join(data, 'owners.json')).items.map((owner) => owner.id),
  };
}

// What the page holds: the working copy's finds by id, its categories and Owners, what waits for
// the folder and whether the folder banner shows.
async function pageState(page) {
  const state = await page.evaluate(async () => {
    const store = await import('/js/store/index.js');
    const meta = await import('/js/folder/storage-meta.js');
    return {
      finds: await store.getFunds(),
      categories: (await store.getCategories()).map((category) => category.id),
      owners: (await store.getOwners()).map((owner) => owner.id),
      pending: await meta.pendingChanges(),
      banner: document.getElementById('folder-banner')?.hidden === false ? document.getElementById('folder-banner').textContent : null,
    };
  });
  return { ...state, finds: new Map(state.finds.map((find) => [find.id, find])) };
}

// Compares finds by id against what was there before: a find named in changes must hold the
// changed fields (and may carry a new updatedAt); every other find must be equal to before.
// Returns the ids that differ, so a failure names them instead of printing 20,000 records.
function differences(now, earlier, changes) {
  const wrong = [];
  for (const [findId, old] of earlier) {
    const current = now.get(findId);
    const change = changes.get(findId);
    const expected = change ? { ...old, ...change, updatedAt: current?.updatedAt } : old;
    try {
      assert.deepEqual(current, expected);
    } catch {
      wrong.push(findId);
    }
  }
  if (now.size !== earlier.size) wrong.push(`${now.size} finds instead of ${earlier.size}`);
  return wrong;
}

function assertOnly(label, now, earlier, changes) {
  const wrong = differences(now, earlier, changes);
  assert.deepEqual(wrong.slice(0, 10), [], `${label}: ${wrong.length} finds differ from what is expected`);
}

// The batch files without a changed find are left as they were, byte for byte.
function assertUntouchedBatches(now, earlier, changedIds) {
  const touched = [...earlier.manifest.batches].filter((entry) => entry.ids.some((findId) => changedIds.has(findId)));
  const untouched = earlier.manifest.batches.filter((entry) => !touched.includes(entry));
  assert.ok(untouched.length > 0 && touched.length > 1);
  const rewritten = untouched.filter((entry) => now.batchTexts.get(entry.file) !== earlier.batchTexts.get(entry.file)).map((entry) => entry.file);
  assert.deepEqual(rewritten, [], 'batch files without a changed find are not rewritten');
}

const nothingWaits = (state) => assert.deepEqual({ pending: state.pending, banner: state.banner }, { pending: [], banner: null });

// Deletes a record from its settings list as the user does: its row's "Löschen", the
// confirmation accepted, then waits until the status line reports the result.
async function deleteInSettings(page, { list, status, recordId, done }) {
  await page.evaluate(() => {
    window.__asked = [];
    window.confirm = (text) => { window.__asked.push(text); return true; };
  });
  await press(page, `#${list} [data-id="${recordId}"] [data-action="delete"]`);
  const result = await page.waitForFunction((line) => {
    const element = document.getElementById(line);
    return element.dataset.state && element.dataset.state !== 'neutral' && { text: element.textContent, state: element.dataset.state };
  }, { timeout: 120_000 }, status).then((handle) => handle.jsonValue());
  assert.deepEqual(result, { text: done, state: 'ok' });
  const asked = await page.evaluate(() => window.__asked);
  assert.equal(asked.length, 1, 'the delete was confirmed once');
  return asked[0];
}

describe('deleting a category and an Owner used by many finds in a device folder of 20,000', () => {
  let home;
  let folder;
  let host;
  // The folder and the working copy once the folder is read in, before anything is deleted.
  let start;
  const finds = fixtureFinds();
  const categoryFinds = new Set(finds.filter((_, i) => hasCategory(i)).map((find) => find.id));
  const ownerFinds = new Set(finds.filter((_, i) => hasOwner(i)).map((find) => find.id));
  const moved = new Map([...categoryFinds].map((findId) => [findId, { categoryId: TARGET }]));

  before(async () => {
    assert.equal(categoryFinds.size, 2_000);
    assert.ok(ownerFinds.size > 300 && [...ownerFinds].some((findId) => categoryFinds.has(findId)));
    home = makeHome();
    folder = join(home, 'Fundordner');
    mkdirSync(folder);
    writeFolderDataSet(folder, { finds, categories: CATEGORIES, owners: [OWNER], revision: 40 });

    // The first start chooses the prepared folder; its 20,000 finds are read in and the page
    // starts anew.
    host = await launchHost({ home, folder: false, env: { QUARNEL_PICK_PATH: folder } });
    await host.page.click('#folder-setup-choose');
    const outcome = await host.page.waitForFunction(() => {
      const status = document.getElementById('folder-setup-status');
      if (status?.dataset.state === 'error') return { error: status.textContent };
      return !document.getElementById('folder-setup') && document.documentElement.dataset.ready === 'true' && { ready: true };
    }, { timeout: 150_000 }).then((handle) => handle.jsonValue());
    assert.deepEqual(outcome, { ready: true });
    await host.page.evaluate(async () => (await import('/js/store/index.js')).waitForPendingFundWrites());

    const page = await pageState(host.page);
    start = { page, folder: folderState(folder) };
    assert.equal(page.finds.size, FINDS);
    assert.equal(start.folder.finds.size, FINDS);
    assert.equal([...page.finds.values()].filter((find) => find.categoryId === CATEGORY.id).length, 2_000);
    assert.ok(page.categories.includes(CATEGORY.id) && page.owners.includes(OWNER.id));
    nothingWaits(page);

    await host.page.click('#more-button');
    await host.page.click('.more-menu [data-nav-view="settings"]');
  });

  after(async () => {
    await host?.stop();
    if (home) removeHome(home);
  });

  test('the category\'s 2,000 finds move to "Unkategorisiert" in the working copy and in the batch files; nothing else changes', async () => {
    const asked = await deleteInSettings(host.page, {
      list: 'category-list', status: 'category-status', recordId: CATEGORY.id, done: 'Kategorie „Fibeln“ gelöscht.',
    });
    assert.match(asked, /„Fibeln“.*„Unkategorisiert“/);

    // The delete has returned: the folder holds it already.
    const inFolder = folderState(folder);
    assertOnly('folder', inFolder.finds, start.folder.finds, moved);
    assert.ok(!inFolder.categories.includes(CATEGORY.id), 'categories.json no longer lists the category');
    assertUntouchedBatches(inFolder, start.folder, categoryFinds);

    const inPage = await pageState(host.page);
    assertOnly('working copy', inPage.finds, start.page.finds, moved);
    assert.ok(!inPage.categories.includes(CATEGORY.id));
    assert.equal(await host.page.$(`#category-list [data-id="${CATEGORY.id}"]`), null, 'the settings list no longer shows the category');
    nothingWaits(inPage);
  });

  test('the Owner\'s finds lose it the same way, and a restart over the same folder and profile shows both changes', async () => {
    const asked = await deleteInSettings(host.page, {
      list: 'owner-list', status: 'owner-status', recordId: OWNER.id, done: '„Hofgut Rauental“ gelöscht.',
    });
    assert.match(asked, /„Hofgut Rauental“/);

    const changed = new Map(moved);
    for (const findId of ownerFinds) changed.set(findId, { ...changed.get(findId), ownerId: null });
    const check = async (label) => {
      const inFolder = folderState(folder);
      assertOnly(`${label}, folder`, inFolder.finds, start.folder.finds, changed);
      assert.deepEqual({ categories: inFolder.categories.includes(CATEGORY.id), owners: inFolder.owners }, { categories: false, owners: [] });
      assertUntouchedBatches(inFolder, start.folder, new Set(changed.keys()));
      const inPage = await pageState(host.page);
      assertOnly(`${label}, working copy`, inPage.finds, start.page.finds, changed);
      assert.deepEqual({ categories: inPage.categories.includes(CATEGORY.id), owners: inPage.owners }, { categories: false, owners: [] });
      nothingWaits(inPage);
    };
    await check('after the Owner is deleted');

    // The restart asks for access again; "Beheben" grants it and the folder is read.
    await host.stop();
    host = await launchHost({ home, env: { QUARNEL_PICK_PATH: folder } });
    await check('after a restart');
  });
});
