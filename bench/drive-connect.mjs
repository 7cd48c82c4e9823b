// The silent Google Drive connect at start in the real executable, against the loopback Google
// stand-in with 100 ms added to every request. A first start signs in (kept in the keyring) and
// switches to Google as the data store; then the program is started five times. Each start is timed
// in the page from its restore call to its connection (the page's marks quarnel:drive-restore-start
// and quarnel:drive-connected) and counts, from the stand-in's log, the requests that arrived
// before the connection. The peer, in the same page right after: as many bare GETs to the stand-in,
// one after another, which it answers at once apart from the same latency. Median of the five.
// Run inside a Secret Service: bench/drive-connect.sh.
import { startGoogleStandIn } from '../tests/fakes/google-stand-in.mjs';
import { chooseMode, connectDrive, googleEnvironment, openSettings, startedWith } from '../tests/support/drive-steps.mjs';
import { launchHost } from '../tests/support/host-launcher.mjs';
import { median, ms, runBench } from './bench-run.mjs';

const LATENCY_MS = 100;
const STARTS = 5;
const TARGET = 1.3;
const RESTORE_START = 'quarnel:drive-restore-start';
const CONNECTED = 'quarnel:drive-connected';

// Signs in on the first start and switches to Google as the data store; the page starts anew in place.
async function prepare(home, google, hosts) {
  const host = await launchHost({ home, env: googleEnvironment(google, home) });
  hosts.push(host);
  await openSettings(host.page);
  await connectDrive(host.page);
  const { asked } = await chooseMode(host.page, 'drive', true);
  if (asked.length !== 1) throw new Error(`the switch to Google asked ${asked.length} questions`);
  await startedWith(host.page, 'drive');
  await host.stop();
}

// One program start: the restore's time and requests, then the peer in the same page.
async function measureStart(home, google, hosts) {
  const from = google.log.mark();
  const host = await launchHost({ home, env: googleEnvironment(google, home) });
  hosts.push(host);
  try {
    const marks = await host.page.waitForFunction((start, end) => {
      const at = (name) => performance.getEntriesByName(name, 'mark')[0]?.startTime;
      return at(end) !== undefined && { timeOrigin: performance.timeOrigin, start: at(start), end: at(end) };
    }, { timeout: 30_000 }, RESTORE_START, CONNECTED).then((handle) => handle.jsonValue());
    if (marks.start === undefined) throw new Error(`the page has no mark ${RESTORE_START}`);
    const startWall = marks.timeOrigin + marks.start;
    const connectedWall = marks.timeOrigin + marks.end;
    // The restore's requests: those that arrived between its call and its connection.
    const requests = google.log.filter({}, from).filter((entry) => entry.time >= startWall - 1 && entry.time <= connectedWall);
    if (requests.some((entry) => entry.status !== 200 && entry.status !== 204)) {
      throw new Error(`a request of the restore failed: ${JSON.stringify(requests)}`);
    }

    const peerFrom = google.log.mark();
    const peer = await host.page.evaluate(async (address, count) => {
      const start = performance.now();
      for (let i = 0; i < count; i += 1) await (await fetch(address, { cache: 'no-store' })).text();
      return performance.now() - start;
    }, `${google.googleBase}/drive/v3/about?fields=kind`, requests.length);
    const peerRequests = google.log.counts({}, peerFrom);
    if (peerRequests.total !== requests.length) {
      throw new Error(`the peer made ${peerRequests.total} requests, not ${requests.length}: ${JSON.stringify(peerRequests.byOp)}`);
    }
    return {
      restore: marks.end - marks.start,
      peer,
      steps: requests.map((entry) => `${entry.op} +${Math.round(entry.time - startWall)}`),
      ops: requests.map((entry) => entry.op),
    };
  } finally {
    await host.stop();
  }
}

await runBench(async ({ home, hosts }) => {
  const google = await startGoogleStandIn();
  try {
    await prepare(home, google, hosts);
    google.faults.latency(LATENCY_MS);
    const rows = [];
    for (let i = 0; i < STARTS; i += 1) {
      const row = await measureStart(home, google, hosts);
      rows.push(row);
      console.log(`start ${i + 1}: restore ${ms(row.restore)}, peer ${ms(row.peer)} for ${row.ops.length} round trips, ratio ${(row.restore / row.peer).toFixed(2)}; `
        + `requests (arrival after the restore call, ms): ${row.steps.join(', ')}`);
    }
    const ops = rows[0].ops;
    if (rows.some((row) => row.ops.join() !== ops.join())) throw new Error('the starts made different requests');
    const tokens = ops.filter((op) => op === 'oauth.token').length;
    const folderChecks = ops.filter((op) => op === 'files.get').length;
    // The engine's CORS preflight before an authorized request is a round trip of its own, not an API request.
    const preflights = ops.filter((op) => op === 'preflight').length;
    const others = ops.filter((op) => !['oauth.token', 'files.get', 'preflight'].includes(op));
    const withinBudget = tokens === 1 && folderChecks === 1 && !others.length;
    console.log(`requests of the restore: ${tokens} token, ${folderChecks} folder check, ${preflights} CORS preflight`
      + `${others.length ? `, besides: ${others.join(', ')}` : ''} (budget one token request and one folder check: ${withinBudget ? 'met' : 'not met'})`);
    const ratio = median(rows.map((row) => row.restore / row.peer));
    console.log(`silent connect at ${LATENCY_MS} ms a request, median of ${STARTS} starts: restore call to connected ${ms(median(rows.map((row) => row.restore)))}; `
      + `${ops.length} bare round trips ${ms(median(rows.map((row) => row.peer)))}; ratio ${ratio.toFixed(2)} (target ≤ ${TARGET}: ${ratio <= TARGET ? 'met' : 'not met'})`);
  } finally {
    await google.close();
  }
});
