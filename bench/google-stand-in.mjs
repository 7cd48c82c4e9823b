// The Google stand-in's own cost, so that Drive benchmarks can tell its share from Quarnel's:
// - a bare GET (file metadata with fields=id) against the same small answer from a plain Node
//   server;
// - a values.batchGet of 20,000 rows × 60 columns (UNFORMATTED_VALUE) against a plain Node server
//   that serialises the same value range for every request.
// Both sides are called with fetch from this process and their answers parsed; medians of several
// runs with performance.now().
import { createServer } from 'node:http';
import { startGoogleStandIn } from '../tests/fakes/google-stand-in.mjs';
import { timeRuns } from './bench-run.mjs';

const ROWS = 20_000;
const COLUMNS = 60;
async function plainServer(answer) {
  const server = createServer((request, response) => {
    const body = Buffer.from(JSON.stringify(answer(request)));
    response.writeHead(200, { 'Content-Type': 'application/json; charset=UTF-8', 'Content-Length': body.length });
    response.end(body);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { base: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((done) => server.close(done)) };
}

const rows = Array.from({ length: ROWS }, (_, r) => Array.from({ length: COLUMNS }, (_, c) => {
  if (c === 0) return `f-${String(r).padStart(5, '0')}`;
  if (c % 3 === 0) return r * c + 0.25;
  if (c % 7 === 0) return r % 2 === 0;
  return `Fund ${r} Feld ${c}`;
}));

const google = await startGoogleStandIn();
const floorRange = { range: 'Funde!A1:BH20000', majorDimension: 'ROWS', values: rows };
const plain = await plainServer((request) => (request.url.startsWith('/big') ? { spreadsheetId: 'x', valueRanges: [floorRange] } : { id: 'x' }));
try {
  const { accessToken } = google.accounts.issueToken();
  const headers = { Authorization: `Bearer ${accessToken}` };
  const fileId = google.seed.file({ name: 'a.json', content: '{}' });
  const book = google.seed.spreadsheet({ name: 'Quarnel', tabs: [{ title: 'Funde', rows }] });
  const get = async (url) => {
    const response = await fetch(url, { headers });
    if (!response.ok) throw new Error(`${url}: HTTP ${response.status} ${await response.text()}`);
    return response.json();
  };

  const bareUrl = `${google.googleBase}/drive/v3/files/${fileId}?fields=id`;
  if ((await get(bareUrl)).id !== fileId) throw new Error('unexpected answer to the bare GET');
  const bare = await timeRuns(500, () => get(bareUrl), { warmUp: 50 });
  const bareFloor = await timeRuns(500, () => get(`${plain.base}/small`), { warmUp: 50 });

  const batchUrl = `${google.sheetsBase}/v4/spreadsheets/${book}/values:batchGet?ranges=${encodeURIComponent("'Funde'!A1:BH20000")}&valueRenderOption=UNFORMATTED_VALUE`;
  const first = await get(batchUrl);
  const got = first.valueRanges[0].values;
  if (got.length !== ROWS || got[ROWS - 1].length !== COLUMNS || got[5][3] !== rows[5][3]) throw new Error('the batchGet did not return the seeded cells');
  const batch = await timeRuns(9, () => get(batchUrl), { warmUp: 2 });
  const batchFloor = await timeRuns(9, () => get(`${plain.base}/big`), { warmUp: 2 });
  const bytes = Buffer.byteLength(JSON.stringify(first));

  const line = (name, result, floor) => console.log(`${name.padEnd(44)} median ${result.median.toFixed(2).padStart(8)} ms`
    + `  (min ${result.min.toFixed(2)}, max ${result.max.toFixed(2)})${floor ? `  ratio ${(result.median / floor.median).toFixed(2)}` : ''}`);
  console.log(`Google stand-in, Node ${process.version}; bare GET 500 runs, batchGet 9 runs (${(bytes / 1e6).toFixed(1)} MB of JSON)`);
  line('stand-in bare GET (files.get fields=id)', bare, bareFloor);
  line('floor: plain Node server, same small answer', bareFloor);
  line(`stand-in values.batchGet ${ROWS} × ${COLUMNS}`, batch, batchFloor);
  line('floor: plain Node server, same value range', batchFloor);
} finally {
  await google.close();
  await plain.close();
}
