// Google Drive as the data store in the real executable, against the loopback Google stand-in with
// 100 ms added to every request (preflights included), each beside a floor in the same run:
// - the requests of a find save (existing and new), a picture add and the editor's one commit, a
//   category used by 300 finds deleted, and a start with an unchanged data set;
// - a save of an existing find against two bare round trips from the same page;
// - 1,000 finds changed at once under the per-user quota;
// - a rebuild of 20,000 finds and 30,000 picture entries against a bare bulk put of the same rows
//   into IndexedDB in the same page plus its four round trips;
// - a start with those 20,000 finds unchanged against the local start of the same data plus its
//   budget's round trips.
// Run inside a Secret Service: bench/drive-master.sh.
import { startGoogleStandIn } from '../tests/fakes/google-stand-in.mjs';
import { chooseMode, connectDrive, googleEnvironment, openSettings, startedWith } from '../tests/support/drive-steps.mjs';
import { launchHost, makeHome, removeHome } from '../tests/support/host-launcher.mjs';
import { standInSession, standInWorkbook } from '../tests/support/drive-session-env.mjs';
import { median, runBench } from './bench-run.mjs';

const LATENCY_MS = 100;
const FINDS = 20_000;
const PICTURES = 30_000;
const say = (text) => console.log(text);

const isReady = (page) => page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 600_000 });
const tokenSettled = (page) => page.waitForFunction(() => localStorage.getItem('quarnel.driveCacheToken'), { timeout: 60_000 });

// Reads of picture files for the redrawn list (no disk cache): counted apart from the change's own.
const PICTURE_READ = (entry) => entry.op === 'files.download'
  || (entry.op === 'files.list' && /\.(jpg|png|webp|gif)/.test(decodeURIComponent(entry.url.replace(/\+/g, ' '))));

// The page's requests since a mark, preflights and picture reads apart.
function requestsSince(google, from) {
  const entries = google.log.filter({ client: 'page' }, from);
  const calls = entries.filter((entry) => entry.op !== 'preflight' && !PICTURE_READ(entry));
  return { total: calls.length, writes: calls.filter((entry) => entry.kind === 'write').length,
    preflights: entries.filter((entry) => entry.op === 'preflight').length,
    pictureReads: entries.filter((entry) => entry.op !== 'preflight' && PICTURE_READ(entry)).length, ops: calls.map((entry) => entry.op).join(', ') };
}

const inPage = (page, body, ...args) => page.evaluate(body, ...args);

async function budgets(google, page) {
  say('Requests (the page\'s, preflights counted apart):');
  const measure = async (name, body, settle = () => tokenSettled(page), { settledBefore = true } = {}) => {
    if (settledBefore) await tokenSettled(page);
    const from = google.log.mark();
    await body();
    await settle();
    const counted = requestsSince(google, from);
    say(`  ${name}: ${counted.total} (${counted.writes} writes; ${counted.preflights} preflights, ${counted.pictureReads} picture reads of the list) — ${counted.ops}`);
    return counted;
  };
  await measure('a new find', () => inPage(page, async () => (await import('/js/store/index.js')).saveFund({ id: 'b-1', title: 'Neu', categoryId: 'coins' })));
  await measure('an existing find saved again', () => inPage(page, async () => {
    const store = await import('/js/store/index.js');
    await store.saveFund({ ...(await store.getFund('b-1')), title: 'Geändert' });
  }));
  await measure('a picture added (editor open)', () => inPage(page, async () => (await import('/js/store/index.js')).saveImage({
    id: 'b-1-bild', fundId: 'b-1', order: 0, mimeType: 'image/jpeg', blob: new Blob([new Uint8Array(40_000).fill(7)], { type: 'image/jpeg' }) })),
  () => Promise.resolve());
  // The picture's state waits for the editor to close: its commit.
  await measure('the editor closed: one commit', () => inPage(page, () => window.dispatchEvent(new CustomEvent('quarnel:editor-closed'))),
    () => tokenSettled(page), { settledBefore: false });
  await measure('a second picture added', () => inPage(page, async () => (await import('/js/store/index.js')).saveImage({
    id: 'b-1-bild-2', fundId: 'b-1', order: 1, mimeType: 'image/jpeg', blob: new Blob([new Uint8Array(40_000).fill(9)], { type: 'image/jpeg' }) })),
  () => Promise.resolve(), { settledBefore: false });
  await measure('the editor closed again', () => inPage(page, () => window.dispatchEvent(new CustomEvent('quarnel:editor-closed'))),
    () => tokenSettled(page), { settledBefore: false });
  await measure('another new find', () => inPage(page, async () => (await import('/js/store/index.js')).saveFund({ id: 'b-2', title: 'Neu', categoryId: 'coins' })));
  await inPage(page, async () => {
    const store = await import('/js/store/index.js');
    await store.saveCategory({ id: 'b-cat', name: 'Bench', symbol: 'B' });
    await store.saveFunds(Array.from({ length: 300 }, (_, i) => ({ id: `c-${i}`, title: `Fund ${i}`, categoryId: 'b-cat' })));
  });
  await measure('a category used by 300 finds deleted', () => inPage(page, async () => (await import('/js/store/index.js')).deleteCategory('b-cat')));
}

// The save of an existing find, repeated, beside two bare round trips from the page.
async function saveTimes(google, page) {
  const rows = await inPage(page, async (address, runs) => {
    const store = await import('/js/store/index.js');
    const base = await store.getFund('b-1');
    const times = [];
    const bare = [];
    for (let i = 0; i < runs; i += 1) {
      let start = performance.now();
      await store.saveFund({ ...base, title: `Messung ${i}` });
      times.push(performance.now() - start);
      await new Promise((done) => setTimeout(done, 700)); // its commit behind it
      start = performance.now();
      for (let j = 0; j < 2; j += 1) await (await fetch(address, { cache: 'no-store' })).text();
      bare.push(performance.now() - start);
    }
    return { times, bare };
  }, `${google.googleBase}/drive/v3/about?fields=kind`, 15);
  const save = median(rows.times.slice(3));
  const floor = median(rows.bare.slice(3));
  say(`A save of an existing find: median ${save.toFixed(0)} ms; two bare round trips ${floor.toFixed(0)} ms; ratio ${(save / floor).toFixed(2)} (target ≤ 1.3)`);
}

async function manyAtOnce(google, page) {
  google.quota({});
  const from = google.log.mark();
  const took = await inPage(page, async () => {
    const store = await import('/js/store/index.js');
    const finds = Array.from({ length: 1000 }, (_, i) => ({ id: `m-${i}`, title: `Viele ${i}`, categoryId: 'coins', depth: i }));
    const start = performance.now();
    await store.saveFunds(finds);
    return performance.now() - start;
  });
  await tokenSettled(page);
  const counted = requestsSince(google, from);
  const refused = google.log.filter({ client: 'page' }, from).filter((entry) => entry.status === 429).length;
  say(`1,000 finds changed at once: ${counted.writes} write requests, ${counted.total} in all, ${refused} refused by the quota; returned after ${took.toFixed(0)} ms (target ≤ 10 writes, none refused)`);
  google.quota(null);
}

// 20,000 finds and 30,000 picture entries written to the workbook from outside, then a forced
// rebuild in the page, and the floor: the same rows put into a scratch database in one transaction.
async function rebuild(google, page) {
  const session = await standInSession(google);
  const outside = standInWorkbook(google, session);
  const finds = Array.from({ length: FINDS }, (_, i) => ({ id: `g-${i}`, title: `Fund ${i}`, categoryId: 'coins', depth: i % 40,
    latitude: 50 + i / 1e5, longitude: 8 + i / 1e5, description: `Beschreibung ${i}`, coinData: { weight: 3.2, ruler: 'Trajan' } }));
  const fundImages = Array.from({ length: PICTURES }, (_, i) => ({ id: `g-bild-${i}`, fundId: `g-${i % FINDS}`, driveFile: `g-bild-${i}.jpg`,
    size: 40_000 + i, mimeType: 'image/jpeg', order: Math.floor(i / FINDS) }));
  await outside.restore({ funds: finds, coinTypes: [], categories: [{ id: 'coins', name: 'Münzen', symbol: '$', fixed: true }],
    owners: [], settings: {}, fundImages });
  await outside.commitState({ change: { kind: 'bench', action: 'restore' }, counts: { funds: FINDS, fundImages: PICTURES } });

  const from = google.log.mark();
  const result = await inPage(page, async () => {
    const start = performance.now();
    const outcome = await window.QuarnelDriveCache.hydrate({ force: true });
    const took = performance.now() - start;
    const store = await import('/js/store/index.js');
    const rows = await store.readStores(['funds', 'images']);
    // The floor: the same rows into a scratch database, one strict transaction.
    const db = await new Promise((resolve, reject) => {
      const open = indexedDB.open(`bench-floor-${Date.now()}`, 1);
      open.onupgradeneeded = () => {
        open.result.createObjectStore('funds', { keyPath: 'id' });
        open.result.createObjectStore('images', { keyPath: 'id' });
      };
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    const floorStart = performance.now();
    await new Promise((resolve, reject) => {
      const tx = db.transaction(['funds', 'images'], 'readwrite', { durability: 'strict' });
      for (const row of rows.funds) tx.objectStore('funds').put(row);
      for (const row of rows.images) tx.objectStore('images').put(row);
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
    });
    const floor = performance.now() - floorStart;
    db.close();
    return { took, floor, outcome, funds: rows.funds.length, images: rows.images.length };
  });
  const counted = requestsSince(google, from);
  const floor = result.floor + 4 * LATENCY_MS;
  say(`Rebuild of ${result.funds} finds and ${result.images} picture entries: ${result.took.toFixed(0)} ms, ${counted.total} requests (${counted.ops});`
    + ` floor: bulk put ${result.floor.toFixed(0)} ms + 4 round trips = ${floor.toFixed(0)} ms; ratio ${(result.took / floor).toFixed(2)} (target ≤ 1.5)`);
  if (result.outcome?.error) throw new Error(result.outcome.error);
}

const dbReadyAt = (page) => page.waitForFunction(() => performance.getEntriesByName('quarnel:db-ready', 'mark')[0]?.startTime,
  { timeout: 600_000 }).then((handle) => handle.jsonValue());

await runBench(async ({ home, hosts }) => {
  const google = await startGoogleStandIn();
  const localHome = makeHome();
  try {
    let host = await launchHost({ home, env: googleEnvironment(google, home) });
    hosts.push(host);
    await openSettings(host.page);
    await connectDrive(host.page);
    await chooseMode(host.page, 'drive', true);
    await startedWith(host.page, 'drive');
    google.faults.latency(LATENCY_MS);
    say(`Google stand-in with ${LATENCY_MS} ms per request`);
    await budgets(google, host.page);
    await saveTimes(google, host.page);
    await manyAtOnce(google, host.page);
    await rebuild(google, host.page);
    await host.stop();

    // Unchanged starts with 20,000 finds, beside local starts of the same finds.
    const driveStarts = [];
    for (let i = 0; i < 3; i += 1) {
      const from = google.log.mark();
      host = await launchHost({ home, env: googleEnvironment(google, home), waitForReady: false });
      hosts.push(host);
      driveStarts.push({ at: await dbReadyAt(host.page), requests: requestsSince(google, from) });
      await isReady(host.page);
      await host.stop();
    }
    const local = await launchHost({ home: localHome, env: googleEnvironment(google, localHome) });
    hosts.push(local);
    await inPage(local.page, async (count) => {
      const store = await import('/js/store/index.js');
      for (let from = 0; from < count; from += 2000) {
        await store.saveFunds(Array.from({ length: 2000 }, (_, i) => ({ id: `g-${from + i}`, title: `Fund ${from + i}`, categoryId: 'coins' })));
      }
    }, FINDS);
    await local.stop();
    const localStarts = [];
    for (let i = 0; i < 3; i += 1) {
      const again = await launchHost({ home: localHome, env: googleEnvironment(google, localHome), waitForReady: false });
      hosts.push(again);
      localStarts.push(await dbReadyAt(again.page));
      await isReady(again.page);
      await again.stop();
    }
    const drive = median(driveStarts.map((start) => start.at));
    const last = driveStarts.at(-1).requests;
    const budget = last.total;
    const floor = median(localStarts) + budget * LATENCY_MS;
    say(`Unchanged start with ${FINDS} finds: db-ready at ${drive.toFixed(0)} ms (${driveStarts.map((start) => start.at.toFixed(0)).join(', ')});`
      + ` requests of the last ${budget} (${last.ops}; ${last.preflights} preflights, ${last.pictureReads} picture reads)`);
    say(`  floor: local start ${median(localStarts).toFixed(0)} ms (${localStarts.map((at) => at.toFixed(0)).join(', ')}) + ${budget} round trips = ${floor.toFixed(0)} ms;`
      + ` ratio ${(drive / floor).toFixed(2)} (target ≤ 1)`);
  } finally {
    await google.close();
    removeHome(localHome);
  }
});
