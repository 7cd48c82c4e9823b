// The find sites, each workload beside a peer measured in the same run:
// - the parcel check of 20,000 finds against a 200-vertex parcel (an irregular ring about 300 m
//   across, finds inside, near and up to 1 km around it), classifyFinds in Node, against a bare
//   even-odd test of the same points on the outer ring; medians of 21, performance.now();
// - the first opening of the Site catalogue in the real executable with a device folder: 5,000
//   finds with site data of 100 parcels and no Site yet, loadSites() until it returns and every
//   find's Site is in the folder's fund batches, against saving the same 5,000 finds (their Site
//   already set) with one saveFunds in a fresh host.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { launchHost } from '../tests/support/host-launcher.mjs';
import { ringContains } from '../www/js/sites/geometry.js';
import { classifyFinds } from '../www/js/sites/parcel-check.js';
import { median, ms, runBench } from './bench-run.mjs';
import { installFolderFindsReader } from './folder-finds.mjs';

const CENTER = { lat: 50.55, lng: 9.68 };
const METERS_PER_DEGREE = 111320;
const LNG_METERS = METERS_PER_DEGREE * Math.cos((CENTER.lat * Math.PI) / 180);

// A repeatable pseudo-random series, so every run measures the same points.
function series(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

// An irregular closed ring of 200 vertices, radius 110–190 m (about 300 m across), as GeoJSON.
function parcel(random) {
  const ring = [];
  for (let i = 0; i < 200; i += 1) {
    const angle = (i / 200) * 2 * Math.PI;
    const radius = 150 + 25 * Math.sin(angle * 3) + 15 * (random() - 0.5) * 2;
    ring.push([CENTER.lng + (radius * Math.cos(angle)) / LNG_METERS, CENTER.lat + (radius * Math.sin(angle)) / METERS_PER_DEGREE]);
  }
  ring.push(ring[0]);
  return { type: 'Polygon', coordinates: [ring] };
}

// Finds in three equal parts: within 200 m of the centre (inside and on the edge), within 400 m,
// and within 1 km.
function finds(random, count) {
  return Array.from({ length: count }, (_, i) => {
    const reach = [200, 400, 1000][i % 3];
    const angle = random() * 2 * Math.PI;
    const distance = reach * Math.sqrt(random());
    return {
      id: `f${i}`,
      latitude: CENTER.lat + (distance * Math.sin(angle)) / METERS_PER_DEGREE,
      longitude: CENTER.lng + (distance * Math.cos(angle)) / LNG_METERS,
    };
  });
}

function timed(runs, work) {
  const times = [];
  for (let round = 0; round < runs; round += 1) {
    const start = performance.now();
    work();
    times.push(performance.now() - start);
  }
  return median(times);
}

function parcelCheck() {
  const random = series(20260827);
  const geometry = parcel(random);
  const list = finds(random, 20_000);
  const ring = geometry.coordinates[0];
  let counts = null;
  let bareInside = 0;
  const check = timed(21, () => {
    counts = classifyFinds(list, geometry).counts;
  });
  const bare = timed(21, () => {
    bareInside = 0;
    for (const find of list) if (ringContains(ring, find.longitude, find.latitude)) bareInside += 1;
  });
  return { check, bare, counts, bareInside };
}

// Parcel reference of the n-th of 100 parcels.
const reference = (n) => `DEHE0612${String(3000 + n).padStart(4, '0')}00${String(n).padStart(3, '0')}`;

// 5,000 finds, 50 on each of 100 parcels, each carrying the site data a lookup saves, no Site.
function siteFinds() {
  const now = '2026-08-27T12:57:00.000Z';
  return Array.from({ length: 5000 }, (_, i) => {
    const n = i % 100;
    return {
      id: `sf-${String(i).padStart(5, '0')}`, title: `Fund ${i}`, description: 'Bronze, grün patiniert',
      fundDate: '2026-05-02', fundTime: '14:57', latitude: 50.5 + n * 0.001, longitude: 9.6 + n * 0.001,
      categoryId: 'uncategorized', ownerId: null, favorite: false, preciousMetal: false, createdAt: now, updatedAt: now,
      siteData: {
        schemaVersion: 1, country: 'Deutschland', countryCode: 'DE', federalState: 'Hessen', administrativeRegion: 'Kassel',
        district: 'Fulda', municipality: 'Künzell', cadastralDistrict: `Gemarkung ${n}`, field: String(1 + (n % 9)),
        parcelNumerator: String(100 + n), parcelDenominator: n % 2 ? '3' : '', parcelReference: reference(n),
        officialAreaSquareMeters: 12000 + n, officialDataDate: '2026-01-15', locationName: `Flur am Hang ${n}`,
        latitude: 50.5 + n * 0.001, longitude: 9.6 + n * 0.001, source: 'geoportal-hessen', determinedAt: now,
      },
    };
  });
}

// Seeds the finds through the store in parts of 1,000 (one page call each stays far from the
// protocol's time-out) and waits for the folder.
async function seed(page, list) {
  for (let start = 0; start < list.length; start += 1000) {
    await page.evaluate(async (part) => {
      const store = await import('/js/store/index.js');
      await store.saveFunds(part);
      await store.waitForPendingFundWrites();
    }, list.slice(start, start + 1000));
  }
}

async function firstOpening(home, hosts) {
  const list = siteFinds();
  const host = await launchHost({ home });
  hosts.push(host);
  const { page } = host;
  const before = await page.evaluate(async () => {
    const store = await import('/js/store/index.js');
    return { catalog: Boolean((await store.getSettings())?.siteCatalog), mode: store.storageHooks().mode };
  });
  if (before.mode !== 'folder') throw new Error(`the host runs in ${before.mode} mode, not with a device folder`);
  if (before.catalog) throw new Error('a Site catalogue exists before the first opening');
  await seed(page, list);
  await page.evaluate(installFolderFindsReader);
  const opening = await page.evaluate(async () => {
    const store = await import('/js/store/index.js');
    if ((await store.getSettings())?.siteCatalog) throw new Error('a Site catalogue exists before the first opening');
    const start = performance.now();
    const loaded = await (await import('/js/sites/site-manager.js')).loadSites();
    const returned = performance.now() - start;
    await store.waitForPendingFundWrites();
    const flushed = performance.now() - start;
    const inFolder = await window.__folderFinds();
    const linked = inFolder.filter((find) => find.siteId).length;
    const sites = (await store.getSettings())?.siteCatalog?.sites ?? [];
    const stored = (await store.getFunds()).filter((find) => find.siteId).length;
    return { loaded, returned, flushed, linked, total: inFolder.length, sites: sites.length, stored };
  });
  if (!opening.loaded) throw new Error('loadSites() reported a failure');
  if (opening.linked !== list.length || opening.sites !== 100) {
    throw new Error(`after the first opening the folder holds ${opening.linked} of ${opening.total} finds with a Site and the catalogue ${opening.sites} Sites, not ${list.length} and 100`);
  }
  const siteIds = await page.evaluate(async () => Object.fromEntries((await (await import('/js/store/index.js')).getFunds()).map((find) => [find.id, find.siteId])));
  await host.stop();
  hosts.splice(hosts.indexOf(host), 1);
  return { opening, withSites: list.map((find) => ({ ...find, siteId: siteIds[find.id] })) };
}

// The peer: the same finds, their Site set, saved once in a fresh host; timed until the folder
// holds them.
async function saveOnce(home, withSites, hosts) {
  const host = await launchHost({ home });
  hosts.push(host);
  const { page } = host;
  await page.evaluate(() => { window.__benchFinds = []; });
  for (let start = 0; start < withSites.length; start += 1000) {
    await page.evaluate((part) => { window.__benchFinds.push(...part); }, withSites.slice(start, start + 1000));
  }
  await page.evaluate(installFolderFindsReader);
  const saved = await page.evaluate(async () => {
    const store = await import('/js/store/index.js');
    const start = performance.now();
    await store.saveFunds(window.__benchFinds);
    const returned = performance.now() - start;
    await store.waitForPendingFundWrites();
    const flushed = performance.now() - start;
    const inFolder = await window.__folderFinds();
    return { returned, flushed, linked: inFolder.filter((find) => find.siteId).length };
  });
  if (saved.linked !== withSites.length) throw new Error(`the single save left ${saved.linked} finds with a Site in the folder, not ${withSites.length}`);
  return saved;
}

await runBench(async ({ home, hosts }) => {
  const { check, bare, counts, bareInside } = parcelCheck();
  console.log(`parcel check of 20,000 finds, 200-vertex parcel: ${ms(check)} (target < 100 ms); bare even-odd test: ${ms(bare)}; ratio ${(check / bare).toFixed(1)} (target ≤ 3)`);
  console.log(`  results: ${JSON.stringify(counts)}; even-odd inside: ${bareInside}`);
  const { opening, withSites } = await firstOpening(home, hosts);
  // A second home inside the first, so the run's clean-up removes it too.
  const fresh = join(home, 'fresh');
  for (const sub of ['data', 'config', 'cache', 'runtime']) mkdirSync(join(fresh, sub), { recursive: true, mode: 0o700 });
  const saved = await saveOnce(fresh, withSites, hosts);
  console.log(`first opening, 5,000 finds of 100 parcels, until the folder holds every Site: ${ms(opening.flushed)} (loadSites returned after ${ms(opening.returned)})`);
  console.log(`the same finds saved once with saveFunds, until in the folder: ${ms(saved.flushed)} (returned after ${ms(saved.returned)}); ratio ${(opening.flushed / saved.flushed).toFixed(2)} (target ≤ 3)`);
});
