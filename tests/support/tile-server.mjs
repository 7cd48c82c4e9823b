// A loopback stand-in for the map tile services: every GET answers a 256 × 256 PNG of one colour
// and is logged by path, so tests can tell which service and which tiles a map asked for.
import { createServer } from 'node:http';
import { deflateSync } from 'node:zlib';

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

export function solidPng([red, green, blue], size = 256) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array.from({ length: size }, () => [red, green, blue]).flat())]);
  const raw = Buffer.concat(Array.from({ length: size }, () => row));
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// failing(path): true for a tile that should answer 404, so tests can see a map survive missing
// tiles; it can be changed while the server runs (server.failing = …).
export async function startTileServer({ failing = () => false } = {}) {
  const requests = [];
  const tile = solidPng([200, 220, 200]);
  const state = { failing };
  const server = createServer((request, response) => {
    requests.push(request.url);
    if (state.failing(request.url)) {
      response.writeHead(404, { 'Access-Control-Allow-Origin': '*' });
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'image/png', 'Access-Control-Allow-Origin': '*', 'Cache-Control': 'no-store' });
    response.end(tile);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const base = `http://127.0.0.1:${server.address().port}`;
  return {
    base,
    requests,
    set failing(test) { state.failing = test; },
    // The environment that points every tile service of the program at this server; each
    // service gets a path prefix of its own so requests show which one was asked.
    env: {
      QUARNEL_TILES_OSM: `${base}/osm-{s}`,
      QUARNEL_TILES_BASEMAP: `${base}/at`,
      QUARNEL_TILES_ESRI: `${base}/esri`,
      QUARNEL_TILES_ESRI_KEY: 'test-key',
      QUARNEL_TILES_RELIEF_DE: `${base}/de`,
      QUARNEL_TILES_PDF: `${base}/pdf`,
    },
    stop: () => new Promise((done) => server.close(done)),
  };
}
