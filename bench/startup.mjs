// Start of the real executable to the store's ready signal and to the first painted view, with
// an empty store and with 20,000 finds. Times from the process start (wall clock) and from the
// page's navigation start (performance marks); median of three starts each.
import { launchHost, makeHome, removeHome } from '../tests/support/host-launcher.mjs';

async function measure(home) {
  const host = await launchHost({ home });
  try {
    const marks = await host.page.evaluate(() => {
      const mark = (name) => performance.getEntriesByName(name)[0]?.startTime ?? NaN;
      return { timeOrigin: performance.timeOrigin, dbReady: mark('quarnel:db-ready'), firstView: mark('quarnel:first-view') };
    });
    return {
      dbReadyPage: marks.dbReady,
      firstViewPage: marks.firstView,
      dbReadyWall: marks.timeOrigin + marks.dbReady - host.startedAt,
      firstViewWall: marks.timeOrigin + marks.firstView - host.startedAt,
    };
  } finally {
    await host.stop();
  }
}

async function fill(home, count) {
  const host = await launchHost({ home });
  try {
    await host.page.evaluate(async (n) => {
      const store = await import('/js/store/index.js');
      const funds = Array.from({ length: n }, (_, i) => ({
        id: `f-${i}`, title: `Fund ${i}`, description: 'Bronze, grün patiniert', fundDate: '2026-08-27', fundTime: '14:57',
        fundDateTime: '2026-08-27T14:57', latitude: 50.1, longitude: 8.6, yearText: '1700-1800', categoryId: 'buttons',
        ownerId: null, favorite: false, preciousMetal: false, createdAt: '2026-08-27T12:57:00.000Z', updatedAt: '2026-08-27T12:57:00.000Z',
      }));
      await store.restoreAll({ funds });
    }, count);
  } finally {
    await host.stop();
  }
}

const median = (rows, key) => rows.map((row) => row[key]).sort((a, b) => a - b)[Math.floor(rows.length / 2)];

const results = {};
for (const [label, count] of [['empty', 0], ['20,000 finds', 20000]]) {
  const home = makeHome();
  try {
    if (count) await fill(home, count);
    else await measure(home); // the first start of a new profile creates it; measure later starts
    const rows = [];
    for (let i = 0; i < 3; i += 1) rows.push(await measure(home));
    results[label] = Object.fromEntries(['dbReadyWall', 'firstViewWall', 'dbReadyPage', 'firstViewPage'].map((key) => [key, median(rows, key)]));
  } finally {
    removeHome(home);
  }
}
const f = (ms) => `${Math.round(ms)} ms`;
for (const [label, r] of Object.entries(results)) {
  console.log(`${label}: db-ready ${f(r.dbReadyWall)} (page ${f(r.dbReadyPage)}), first view ${f(r.firstViewWall)} (page ${f(r.firstViewPage)}) from process start`);
}
const [empty, full] = Object.values(results);
console.log(`ratio 20,000 finds / empty: db-ready ${(full.dbReadyWall / empty.dbReadyWall).toFixed(2)}, first view ${(full.firstViewWall / empty.firstViewWall).toFixed(2)}`);
