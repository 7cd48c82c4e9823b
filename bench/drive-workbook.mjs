// The data workbook and the picture files in Drive against the Google stand-in with 100 ms added
// to every request, each beside a peer in the same run:
// - reading and decoding a snapshot of 20,000 finds × about 60 columns, against fetching the same
//   batchGet and JSON.parse of its reply;
// - 1,000 pictures of 500 KB read in bulk (the folder listed once, the listed items read six at a
//   time), against bare downloads of the same files six at a time;
// - the requests of a record save, and of a restore of 20,000 finds and 30,000 picture entries
//   under the per-user quota of 60 writes a minute.
// The page's own modules run in Node with fetch; medians with performance.now().
import { performance } from 'node:perf_hooks';
import { createDriveFiles, createWorkbookFile } from '../www/js/drive/index.js';
import { createDataWorkbook, createPacer, createSheetsClient, REQUEST_LIMIT } from '../www/js/sheets/index.js';
import { inParallel } from '../www/js/storage/index.js';
import { startGoogleStandIn } from '../tests/fakes/google-stand-in.mjs';
import { spread, timeRuns } from './bench-run.mjs';
import { standInSession } from '../tests/support/drive-session-env.mjs';

const FINDS = 20_000;
const PICTURES = 1000;
const PICTURE_BYTES = 500 * 1024;
const PARALLEL = 6;
const LATENCY = 100;
// A find with about 60 columns: texts, numbers, a flag, coin data and a tag list.
function find(index) {
  const record = { id: `f-${String(index).padStart(5, '0')}`, title: `Fund ${index}`, date: '2026-05-01', latitude: 50.1 + index / 1e6,
    longitude: 8.6 + index / 1e6, depth: index % 40, favorite: index % 2 === 0, categoryId: 'coins', ownerId: 'o1',
    coinData: { weight: 3.2, diameter: 18, material: 'Silber', ruler: 'Trajan', tags: ['Rom', 'Denar', 'Silber'] } };
  for (let field = 0; field < 40; field += 1) record[`extra${field}`] = field % 3 ? `Wert ${index}/${field}` : index + field;
  return record;
}

const google = await startGoogleStandIn();
const lines = [];
const say = (text) => {
  console.log(text);
  lines.push(text);
};
try {
  const folder = google.seed.path('Quarnel');
  const session = await standInSession(google);
  const pacer = createPacer({ now: () => Date.now(), sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)) });
  const client = createSheetsClient({ request: session.request, base: session.bases.sheets, pacer });
  const workbookFile = createWorkbookFile({ request: session.request, driveBase: session.bases.drive, rootId: () => folder, name: 'Quarnel' });
  const workbook = createDataWorkbook({ client, workbookFile, connection: () => session.connection() });
  const finds = Array.from({ length: FINDS }, (_, index) => find(index));
  const pictures = Array.from({ length: 30_000 }, (_, index) => ({ id: `p${index}`, fundId: finds[index % FINDS].id,
    driveFile: `fund-images/p${index}.jpg`, size: 480_000 + index, mimeType: 'image/jpeg', width: 2000, height: 1500 }));
  await workbook.info();
  google.faults.latency(LATENCY);

  // Restore under the per-user quota.
  google.quota({});
  google.log.clear();
  const restoreStart = performance.now();
  await workbook.restore({ funds: finds, coinTypes: [], categories: [], owners: [{ id: 'o1', name: 'Hof' }], settings: {}, fundImages: pictures });
  const restoreMs = performance.now() - restoreStart;
  const valueWrites = google.log.filter({ api: 'sheets', op: 'values.batchUpdate' });
  const payload = valueWrites.reduce((sum, entry) => sum + entry.bytesIn, 0);
  const restoreWrites = google.log.counts({ api: 'sheets', kind: 'write' }).total;
  const refused = google.log.filter({ api: 'sheets' }).filter((entry) => entry.status === 429).length;
  say(`Stand-in with ${LATENCY} ms per request, Node ${process.version}`);
  say(`restore ${FINDS} finds + ${pictures.length} picture entries: ${restoreWrites} writes for ${(payload / 1e6).toFixed(1)} MB`
    + ` (budget ${Math.ceil(payload / REQUEST_LIMIT) + 3}); largest request ${(Math.max(...valueWrites.map((entry) => entry.bytesIn)) / 1e6).toFixed(2)} MB;`
    + ` ${refused} refused by the quota; ${(restoreMs / 1000).toFixed(1)} s`);
  google.quota(null);

  // A record save with the header unchanged.
  await workbook.readSnapshot();
  google.log.clear();
  await workbook.queueSave('funds', { ...finds[100], title: 'Fund 100, neu bestimmt' });
  say(`record save: ${google.log.filter({ api: 'sheets' }).map((entry) => entry.op).join(' + ')}`);

  // The snapshot against fetching the same reply and JSON.parse.
  google.log.clear();
  await workbook.readSnapshot();
  const batchUrl = `${google.sheetsBase}${google.log.filter({ op: 'values.batchGet' })[0].url}`;
  const snapshot = await timeRuns(5, () => workbook.readSnapshot());
  const parseOnly = await timeRuns(5, async () => {
    const text = await session.request(batchUrl, { as: 'text' });
    return JSON.parse(text);
  });
  say(`snapshot read and decoded: median ${snapshot.median.toFixed(0)} ms (min ${snapshot.min.toFixed(0)}, max ${snapshot.max.toFixed(0)})`);
  say(`peer, same batchGet + JSON.parse: median ${parseOnly.median.toFixed(0)} ms (min ${parseOnly.min.toFixed(0)}, max ${parseOnly.max.toFixed(0)})`);
  say(`ratio ${(snapshot.median / parseOnly.median).toFixed(2)} (target ≤ 2)`);

  // Pictures in bulk.
  const bytes = Buffer.alloc(PICTURE_BYTES, 7);
  const images = google.seed.path('Quarnel/fund-images');
  for (let index = 0; index < PICTURES; index += 1) google.seed.file({ parent: images, name: `b${index}.jpg`, content: bytes, mimeType: 'image/jpeg' });
  const files = createDriveFiles({ request: session.request, driveBase: session.bases.drive, connection: () => session.connection() });
  let listed = await files.list('fund-images');
  const { accessToken } = session.connection();
  // Turns taken in alternation, so that a slower moment of the machine falls on both sides.
  const bulkTimes = [];
  const bareTimes = [];
  for (let run = 0; run < 5; run += 1) {
    let start = performance.now();
    files.clearCache();
    listed = await files.list('fund-images');
    const blobs = await inParallel(listed, PARALLEL, (item) => files.readListedBlob(item));
    if (blobs.some((blob) => blob.size !== PICTURE_BYTES)) throw new Error('a picture came back short');
    bulkTimes.push(performance.now() - start);
    start = performance.now();
    await inParallel(listed, PARALLEL, async (item) => {
      const response = await fetch(`${google.googleBase}/drive/v3/files/${item.id}?alt=media`, { headers: { Authorization: `Bearer ${accessToken}` } });
      if ((await response.blob()).size !== PICTURE_BYTES) throw new Error('a bare download came back short');
    });
    bareTimes.push(performance.now() - start);
  }
  const bulk = spread(bulkTimes);
  const bare = spread(bareTimes);
  say(`${PICTURES} pictures of 500 KB, list once + ${PARALLEL} at a time: median ${(bulk.median / 1000).toFixed(2)} s`
    + ` (min ${(bulk.min / 1000).toFixed(2)}, max ${(bulk.max / 1000).toFixed(2)})`);
  say(`peer, bare downloads ${PARALLEL} at a time: median ${(bare.median / 1000).toFixed(2)} s`
    + ` (min ${(bare.min / 1000).toFixed(2)}, max ${(bare.max / 1000).toFixed(2)})`);
  say(`ratio ${(bulk.median / bare.median).toFixed(2)} (target ≤ 1.2)`);
} finally {
  await google.close();
}
