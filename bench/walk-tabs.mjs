// The workbook's walk tabs against the Google stand-in with 100 ms added to every request, with
// 200 Walks × 2,000 points (400,000 rows) in the track tab, each beside a peer in the same run:
// - one Walk's track of 2,000 points saved again (its row upserted, its track rows replaced in one
//   batch after a read of the Walk ids), against clearing the track tab and writing it again whole
//   (read whole, cleared, every other Walk's rows and the new points written in parts below 2 MB);
// - one Walk deleted (its rows deleted in one batch), against the same rewrite without its points.
// Bytes each way and requests are counted in the stand-in's log; times with performance.now(),
// turns taken in alternation.
import { performance } from 'node:perf_hooks';
import { createWorkbookFile } from '../www/js/drive/index.js';
import { trackPointRecords } from '../www/js/records/index.js';
import {
  createDataWorkbook, createPacer, createSheetsClient, DATA_TABS, pointRow, TRACK_HEADER, TRACK_TAB, WALK_HEADER, WALK_TAB, walkRow,
} from '../www/js/sheets/index.js';
import { startGoogleStandIn } from '../tests/fakes/google-stand-in.mjs';
import { spread } from './bench-run.mjs';
import { SEEDED_META, standInSession } from '../tests/support/drive-session-env.mjs';
import { clearAndRewriteTrack } from '../tests/support/walk-track-rewrite.mjs';

const WALKS = 200;
const POINTS = 2000;
const TURNS = 3;
const LATENCY = 100;

const walk = (id) => ({ id, startedAt: '2026-05-01T08:00:00.000Z', endedAt: '2026-05-01T10:00:00.000Z', ownerId: 'o1', trackingEnabled: true,
  startLatitude: 50.1, startLongitude: 8.6, endLatitude: 50.2, endLongitude: 8.7, importedCount: 3, source: 'android',
  updatedAt: '2026-05-01T10:05:00.000Z', trimStartSec: 0, trimEndSec: 0 });
// A recorded track: a point a second, positions with six to seven decimals, accuracy and altitude.
const track = (count, shift) => Array.from({ length: count }, (_, index) => ({
  timestamp: 1_777_000_000_000 + index * 1000 + shift, lat: 50.1234567 + index / 100_000 + shift / 1e7, lng: 8.7654321 + index / 120_000,
  accuracy: 3 + (index % 7) / 2, altitude: 120.5 + (index % 50) / 10,
}));
const walkId = (index) => `fg-${String(index).padStart(3, '0')}`;

const google = await startGoogleStandIn();
const lines = [];
const say = (text) => {
  console.log(text);
  lines.push(text);
};
const mb = (bytes) => `${(bytes / 1e6).toFixed(2)} MB`;
const kb = (bytes) => `${(bytes / 1e3).toFixed(1)} kB`;
try {
  const folder = google.seed.path('Quarnel');
  const session = await standInSession(google);
  const id = google.seed.spreadsheet({ parent: folder, tabs: [...DATA_TABS.map((title) => ({ title, rows: [['id']] })), { title: 'Meta', rows: SEEDED_META },
    { title: WALK_TAB, rows: [[...WALK_HEADER], ...Array.from({ length: WALKS }, (_, index) => walkRow(walk(walkId(index))))], columnCount: 14 },
    { title: TRACK_TAB, rows: [[...TRACK_HEADER]], columnCount: 8 }] });
  for (let index = 0; index < WALKS; index += 1) {
    google.seed.cells(id, TRACK_TAB, trackPointRecords(walkId(index), track(POINTS, 0)).map(pointRow), { row: 1 + index * POINTS });
  }
  const pacer = createPacer({ now: () => Date.now(), sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)) });
  const client = createSheetsClient({ request: session.request, base: session.bases.sheets, pacer });
  const workbookFile = createWorkbookFile({ request: session.request, driveBase: session.bases.drive, rootId: () => folder, name: 'Quarnel' });
  const workbook = createDataWorkbook({ client, workbookFile, connection: () => session.connection() });
  await workbook.info();
  google.faults.latency(LATENCY);
  say(`Stand-in with ${LATENCY} ms per request, Node ${process.version}; ${WALKS} Walks × ${POINTS} points = ${WALKS * POINTS} track rows`);

  // Each side measured by the stand-in's log: requests, bytes sent (request bodies) and received.
  async function measure(work) {
    const mark = google.log.mark();
    const start = performance.now();
    await work();
    const ms = performance.now() - start;
    const counts = google.log.counts({ api: 'sheets' }, mark);
    return { ms, requests: counts.total, sent: counts.bytesIn, received: counts.bytesOut, ops: google.log.filter({ api: 'sheets' }, mark).map((entry) => entry.op) };
  }
  const check = async (id100, expected) => {
    const points = (await workbook.walks.readTracks([id100])).get(id100) ?? [];
    if (JSON.stringify(points.map((point) => point.time)) !== JSON.stringify(expected.map((point) => point.timestamp))) throw new Error(`${id100}: track not as saved`);
  };

  const target = walkId(100);
  const ours = [];
  const peer = [];
  for (let turn = 1; turn <= TURNS; turn += 1) {
    ours.push(await measure(() => workbook.walks.saveWalk(walk(target), track(POINTS, 2 * turn))));
    await check(target, track(POINTS, 2 * turn));
    peer.push(await measure(() => clearAndRewriteTrack(client, id, target, track(POINTS, 2 * turn + 1))));
    await check(target, track(POINTS, 2 * turn + 1));
  }
  const [saved, rewritten] = [ours[0], peer[0]];
  say(`track save, ${POINTS} points: ${saved.ops.join(' + ')}; sent ${kb(saved.sent)}, received ${mb(saved.received)}`);
  say(`peer, clear and rewrite the track tab: ${rewritten.requests} requests; sent ${mb(rewritten.sent)}, received ${mb(rewritten.received)}`);
  say(`bytes sent: ${(100 * saved.sent / rewritten.sent).toFixed(2)} % of the peer's (target < 5 %); received ${(100 * saved.received / rewritten.received).toFixed(1)} %`);
  const [oursTime, peerTime] = [spread(ours.map((entry) => entry.ms)), spread(peer.map((entry) => entry.ms))];
  say(`time: median ${oursTime.median.toFixed(0)} ms (min ${oursTime.min.toFixed(0)}, max ${oursTime.max.toFixed(0)})`
    + ` against ${peerTime.median.toFixed(0)} ms (min ${peerTime.min.toFixed(0)}, max ${peerTime.max.toFixed(0)}), ratio ${(oursTime.median / peerTime.median).toFixed(3)}`);
  // The page keeps below 50 writes a minute: the peer's 17 writes a save meet that in a few saves.
  say(`turns in order: ${ours.map((entry) => entry.ms.toFixed(0)).join(', ')} ms against ${peer.map((entry) => entry.ms.toFixed(0)).join(', ')} ms`);

  // A deletion: the Walk's rows in both tabs, against the track tab rewritten without them.
  const deleted = await measure(() => workbook.walks.deleteWalk(walkId(50)));
  const rewrite = await measure(() => clearAndRewriteTrack(client, id, walkId(60), []));
  if ((await workbook.walks.readTracks([walkId(50), walkId(60)])).size !== 0) throw new Error('a deleted track is still there');
  say(`delete a Walk: ${deleted.ops.join(' + ')}; sent ${kb(deleted.sent)}, received ${mb(deleted.received)}, ${deleted.ms.toFixed(0)} ms`);
  say(`peer, rewrite without its points: ${rewrite.requests} requests; sent ${mb(rewrite.sent)}, received ${mb(rewrite.received)}, ${rewrite.ms.toFixed(0)} ms`);
} finally {
  await google.close();
}
