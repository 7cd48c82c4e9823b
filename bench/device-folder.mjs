// The device folder in the real executable with a real folder, each workload beside a peer
// measured in the same run through the same file API (the page's folder handle):
// - the start-up refill: a folder with 20,000 finds and 30,000 picture entries, written as files
//   before the program starts, read in on the first start once the folder is chosen;
// - saving one find, against writing its batch file and the manifest plainly;
// - adding one picture, against writing the picture file alone;
// - deleting a category used by 2,000 finds, against writing the affected batch files and the
//   manifest once;
// - the editor's save, from the click on "Speichern" to the overview painted with the change,
//   against the overview's own redraw of one page.
// Times are medians, taken with performance.now() in the page.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { writeFolderDataSet } from '../tests/support/folder-data-set.mjs';
import { launchHost } from '../tests/support/host-launcher.mjs';
import { median, ms, runBench } from './bench-run.mjs';

const FINDS = 20_000;
const PICTURES = 30_000;
// Three categories, each on every tenth find, so each is used by 2,000 finds in every batch.
const CATEGORIES = ['bench-a', 'bench-b', 'bench-c'];
const id = (i) => `f-${String(i).padStart(5, '0')}`;
// The smallest valid PNG (1 × 1), so the overview can show the pictures it loads.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');

function writeFixture(folder) {
  const finds = Array.from({ length: FINDS }, (_, i) => ({
    id: id(i), title: `Fund ${i}`, description: 'Bronze, grün patiniert',
    fundDate: `20${String(10 + (i % 16)).padStart(2, '0')}-${String(1 + (i % 12)).padStart(2, '0')}-${String(1 + (i % 28)).padStart(2, '0')}`,
    fundTime: '14:57', latitude: 50.1, longitude: 8.6, yearText: '1700-1800',
    categoryId: CATEGORIES[i % 10] ?? 'uncategorized', ownerId: null, favorite: false, preciousMetal: false,
    createdAt: '2026-08-27T12:57:00.000Z', updatedAt: '2026-08-27T12:57:00.000Z',
  }));
  const categories = [
    { id: 'uncategorized', name: 'Unkategorisiert', symbol: '❔', fixed: true },
    ...CATEGORIES.map((category) => ({ id: category, name: `Kategorie ${category}`, symbol: '', parentId: null, fixed: false })),
  ];
  const pictures = Array.from({ length: PICTURES }, (_, i) => ({
    id: `p-${i}`, fundId: id(i % FINDS), bytes: PNG, mimeType: 'image/png',
    meta: { filename: 'bild.png', order: Math.floor(i / FINDS), originalSize: PNG.length, storedSize: PNG.length, width: 1, height: 1,
      updatedAt: '2026-08-27T12:57:00.000Z', shareContentVersion: '2026-08-27T12:57:00.000Z' },
  }));
  writeFolderDataSet(folder, { finds, categories, pictures });
}

// Helpers the workloads share, kept on the page (it is never reloaded): the folder's handle as
// the page stored it, plain reads and writes through its file API, and the wait for a painted page.
function installPageHelpers() {
  const call = (req) => new Promise((done, fail) => {
    req.onsuccess = () => done(req.result);
    req.onerror = () => fail(req.error);
  });
  async function root() {
    const db = await call(indexedDB.open('quarnel-storage-meta'));
    try {
      if (!db.objectStoreNames.contains('meta')) throw new Error('no folder handle in quarnel-storage-meta');
      const row = await call(db.transaction('meta').objectStore('meta').get('folderHandle'));
      if (!row?.value) throw new Error('no folder handle in quarnel-storage-meta');
      return row.value;
    } finally {
      db.close();
    }
  }
  async function readText(dir, path) {
    const parts = path.split('/');
    for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part);
    return (await (await dir.getFileHandle(parts.at(-1))).getFile()).text();
  }
  async function write(dir, name, data) {
    const writer = await (await dir.getFileHandle(name, { create: true })).createWritable();
    await writer.write(data);
    await writer.close();
  }
  const painted = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
  // A probe folder beside Quarnel/, removed at the end.
  const probe = async () => (await root()).getDirectoryHandle('bench-probe', { create: true });
  window.__bench = { root, readText, write, painted, probe };
}

// The first start: the folder is chosen on the prompt, its data read in, the page started anew.
async function startAndRefill(home, folder, hosts) {
  const host = await launchHost({ home, folder: false, env: { QUARNEL_PICK_PATH: folder } });
  hosts.push(host);
  const { page } = host;
  if (!(await page.$('#folder-setup-choose'))) throw new Error('the first start did not ask for a device folder');
  await page.evaluate(() => { document.documentElement.dataset.ready = 'false'; });
  const clickedAt = Date.now();
  await page.click('#folder-setup-choose');
  const outcome = await page.waitForFunction(() => {
    const status = document.getElementById('folder-setup-status');
    if (status?.dataset.state === 'error') return { error: status.textContent };
    return !document.getElementById('folder-setup') && document.documentElement.dataset.ready === 'true' && { at: Date.now() };
  }, { polling: 'mutation', timeout: 170_000 }).then((handle) => handle.jsonValue());
  if (outcome.error) throw new Error(`choosing the folder failed: ${outcome.error}`);
  const counts = await page.evaluate(async () => {
    const store = await import('/js/store/index.js');
    return { finds: (await store.getFunds()).length, pictures: (await store.getAllImageMetadata()).length };
  });
  if (counts.finds !== FINDS || counts.pictures !== PICTURES) {
    throw new Error(`the refill brought ${counts.finds} finds and ${counts.pictures} picture entries, not ${FINDS} and ${PICTURES}`);
  }
  await page.evaluate(installPageHelpers);
  return { host, refill: { fromStart: outcome.at - host.startedAt, fromChoice: outcome.at - clickedAt } };
}

async function saveOneFind(page) {
  const rounds = [];
  for (let i = 0; i < 12; i += 1) {
    rounds.push(await page.evaluate(async (findId, round) => {
      const { root, readText, write, probe } = window.__bench;
      const store = await import('/js/store/index.js');
      const find = await store.getFund(findId);
      const start = performance.now();
      await store.saveFund({ ...find, title: `geändert ${round}` });
      await store.waitForPendingFundWrites();
      const save = performance.now() - start;
      // The same bytes: the batch now holding the find and the manifest, as the save left them.
      const folder = await root();
      const manifestText = await readText(folder, 'Quarnel/data/funds-manifest.json');
      const batch = JSON.parse(manifestText).batches.find((entry) => entry.ids.includes(findId));
      const batchText = await readText(folder, `Quarnel/data/funds/${batch.file}`);
      if (!batchText.includes(`geändert ${round}`)) throw new Error(`the batch file does not hold the saved find ${findId}`);
      const dir = await probe();
      const plainStart = performance.now();
      await write(dir, 'batch.json', batchText);
      await write(dir, 'manifest.json', manifestText);
      return { save, plain: performance.now() - plainStart };
    }, id((i * 1789) % FINDS), i));
  }
  // The first round creates the probe files: a warm-up.
  const counted = rounds.slice(1);
  return { quarnel: median(counted.map((r) => r.save)), peer: median(counted.map((r) => r.plain)) };
}

async function addOnePicture(page) {
  const rounds = [];
  for (let i = 0; i < 12; i += 1) {
    rounds.push(await page.evaluate(async (findId, round) => {
      const { write, probe } = window.__bench;
      const store = await import('/js/store/index.js');
      // 300 KB, about a photo reduced for the folder.
      const bytes = new Uint8Array(300 * 1024);
      for (let n = 0; n < bytes.length; n += 1) bytes[n] = (n * 31 + round) & 255;
      const blob = new Blob([bytes], { type: 'image/jpeg' });
      const start = performance.now();
      await store.saveImage({ id: `neu-${round}`, fundId: findId, filename: 'neu.jpg', order: 5, mimeType: 'image/jpeg', blob });
      const add = performance.now() - start;
      // The index of 30,000 entries is written a moment later for the adds in between.
      const foldStart = performance.now();
      await store.waitForPendingFundWrites();
      const fold = performance.now() - foldStart;
      const dir = await probe();
      const plainStart = performance.now();
      await write(dir, `bild-${round}.jpg`, blob);
      return { add, fold, plain: performance.now() - plainStart };
    }, id(i * 7), i));
  }
  const counted = rounds.slice(1);
  return { quarnel: median(counted.map((r) => r.add)), peer: median(counted.map((r) => r.plain)), fold: median(counted.map((r) => r.fold)) };
}

async function deleteCategory(page) {
  const rounds = [];
  for (const [k, category] of CATEGORIES.entries()) {
    rounds.push(await page.evaluate(async (categoryId, remainder, total) => {
      const { root, readText, write, probe } = window.__bench;
      const store = await import('/js/store/index.js');
      const moved = new Set();
      for (let i = remainder; i < total; i += 10) moved.add(`f-${String(i).padStart(5, '0')}`);
      const start = performance.now();
      await store.deleteCategory(categoryId);
      await store.waitForPendingFundWrites();
      const took = performance.now() - start;
      // The affected batch files and the manifest as the delete left them.
      const folder = await root();
      const manifestText = await readText(folder, 'Quarnel/data/funds-manifest.json');
      const affected = JSON.parse(manifestText).batches.filter((entry) => entry.ids.some((findId) => moved.has(findId)));
      const texts = await Promise.all(affected.map((entry) => readText(folder, `Quarnel/data/funds/${entry.file}`)));
      const inFolder = texts.flatMap((text) => JSON.parse(text).items).filter((find) => moved.has(find.id) && find.categoryId === 'uncategorized').length;
      const inWorkingCopy = (await store.getFunds()).filter((find) => moved.has(find.id) && find.categoryId === 'uncategorized').length;
      if (inFolder !== moved.size || inWorkingCopy !== moved.size) {
        throw new Error(`after deleting ${categoryId}: ${inFolder} finds moved in the folder, ${inWorkingCopy} in the working copy, not ${moved.size}`);
      }
      const dir = await probe();
      // Written twice, the first to create the files, so the floor overwrites as the delete did.
      let plain = 0;
      for (let pass = 0; pass < 2; pass += 1) {
        const plainStart = performance.now();
        for (const [n, text] of texts.entries()) await write(dir, `batch-${n}.json`, text);
        await write(dir, 'manifest.json', manifestText);
        plain = performance.now() - plainStart;
      }
      return { took, plain, batches: affected.length, moved: moved.size };
    }, category, k, FINDS));
  }
  return {
    quarnel: median(rounds.map((r) => r.took)), peer: median(rounds.map((r) => r.plain)),
    batches: rounds[0].batches, moved: rounds[0].moved,
  };
}

async function editorSave(page) {
  await page.click('[data-nav-view="overview"]');
  await page.waitForFunction(() => document.body.dataset.activeView === 'overview' && document.querySelector('#find-list [data-fund-id]'), { timeout: 30_000 });
  await page.evaluate(() => {
    window.__benchAlerts = [];
    window.alert = (text) => window.__benchAlerts.push(String(text));
  });
  const findId = await page.$eval('#find-list [data-fund-id]', (card) => card.dataset.fundId);
  const saves = [];
  for (let i = 0; i < 8; i += 1) {
    // Opened as the card's edit button does: a click could land on a card the list is redrawing.
    await page.evaluate(async (fundId) => (await import('/js/editor/index.js')).openEdit(fundId), findId);
    await page.waitForFunction(() => document.body.dataset.activeView === 'edit', { timeout: 30_000 });
    const title = `Gürtelschnalle ${i}`;
    await page.$eval('#editor-title', (input, text) => {
      input.value = text;
      input.dispatchEvent(new Event('input', { bubbles: true }));
    }, title);
    saves.push(await page.evaluate(async (fundId, text) => {
      const shown = () => document.body.dataset.activeView === 'overview'
        && document.querySelector(`#find-list [data-fund-id="${fundId}"]`)?.textContent.includes(text);
      const start = performance.now();
      document.getElementById('editor-save').click();
      await new Promise((done, fail) => {
        if (shown()) return done();
        const observer = new MutationObserver(() => {
          if (!shown()) return;
          observer.disconnect();
          done();
        });
        observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
        setTimeout(() => {
          observer.disconnect();
          fail(new Error(`the overview did not show "${text}" within 30 s; alerts: ${window.__benchAlerts.join(' | ')}`));
        }, 30_000);
      });
      await window.__bench.painted();
      if (window.__benchAlerts.length) throw new Error(`the editor said: ${window.__benchAlerts.join(' | ')}`);
      return performance.now() - start;
    }, findId, title));
  }
  const floor = await page.evaluate(async () => {
    const { renderFunds } = await import('/js/overview/index.js');
    const times = [];
    for (let i = 0; i < 8; i += 1) {
      const start = performance.now();
      renderFunds();
      await window.__bench.painted();
      times.push(performance.now() - start);
    }
    return times;
  });
  return { quarnel: median(saves.slice(1)), slowest: Math.max(...saves.slice(1)), peer: median(floor.slice(1)) };
}

await runBench(async ({ home, hosts }) => {
  const folder = join(home, 'Geraeteordner');
  mkdirSync(folder);
  const fixtureStart = performance.now();
  writeFixture(folder);
  console.log(`fixture: ${FINDS} finds in ${FINDS / 200} batch files and ${PICTURES} picture files with their index, written in ${ms(performance.now() - fixtureStart)}`);

  const { host, refill } = await startAndRefill(home, folder, hosts);
  console.log(`start-up refill (${FINDS} finds, ${PICTURES} picture entries): ready after ${ms(refill.fromStart)} from the process start, ${ms(refill.fromChoice)} from choosing the folder`);

  const ratio = (r) => (r.quarnel / r.peer).toFixed(2);
  const save = await saveOneFind(host.page);
  console.log(`save one find (${FINDS} in the folder): ${ms(save.quarnel)}; its batch file and the manifest written plainly ${ms(save.peer)}; ratio ${ratio(save)} (target ≤ 2)`);
  const add = await addOnePicture(host.page);
  console.log(`add one picture (${PICTURES} in the folder): ${ms(add.quarnel)} until the add returns; the picture file alone ${ms(add.peer)}; ratio ${ratio(add)} (target ≤ 3); the index written afterwards ${ms(add.fold)}`);
  const removal = await deleteCategory(host.page);
  console.log(`delete a category used by ${removal.moved} of ${FINDS} finds: ${ms(removal.quarnel)}; its ${removal.batches} batch files and the manifest written once ${ms(removal.peer)}; ratio ${ratio(removal)} (target ≤ 3)`);
  const editor = await editorSave(host.page);
  console.log(`editor save at ${FINDS} finds, "Speichern" to the overview painted: median ${ms(editor.quarnel)}, slowest ${ms(editor.slowest)} (target < 100 ms); the overview's redraw of one page ${ms(editor.peer)}; ratio ${ratio(editor)}`);

  await host.page.evaluate(async () => (await window.__bench.root()).removeEntry('bench-probe', { recursive: true }));
});
