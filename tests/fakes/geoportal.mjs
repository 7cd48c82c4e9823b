// Loopback HTTPS stand-in for Geoportal Hessen's OGC API Features: GET
// /spatial-objects/{service}/collections/{collection}/items?f=json&bbox=…&limit=N answers with the
// fixture's features of that service and collection whose bounding box meets the bbox, at most
// limit of them, as GeoJSON in longitude/latitude order. The fixtures (tests/fixtures/geoportal)
// lie around a point in Fulda; GEOPORTAL_POINTS names the places the tests put finds on.
import { createServer } from 'node:https';
import { readFileSync, rmSync } from 'node:fs';
import { makeTestCertificates } from './test-ca.mjs';

const FIXTURES = new URL('../fixtures/geoportal/', import.meta.url);

// single: inside parcel 123/4 (a polygon with a hole); inHole: in that hole, on parcel 123/5 that
// fills it; multi: in the second part of the MultiPolygon parcel 87; several: on the overlapping
// parcels 45/1 and 45/2; none: on no parcel, though parcel 46 lies within 20 m. All of them lie in
// Gemarkung Fulda, Flur 1, and in every administrative level; the place names lie around single,
// at 150 m (Am Mühlberg), 200 m (am mühlberg), 230 m (Am Mühlberg, a street) and, as Point,
// LineString and MultiPolygon, at 250 m and at 260 m.
export const GEOPORTAL_POINTS = Object.freeze({
  single: Object.freeze({ lat: 50.55, lng: 9.68 }),
  inHole: Object.freeze({ lat: 50.55, lng: 9.68049482 }),
  multi: Object.freeze({ lat: 50.55, lng: 9.69449107 }),
  several: Object.freeze({ lat: 50.55898311, lng: 9.68 }),
  none: Object.freeze({ lat: 50.55898311, lng: 9.69413762 }),
});

// A fixture file holds "collections", keyed "{service}/{collection}", each a list of GeoJSON
// features; with "extends" it takes the collections it does not name from another fixture.
export function loadGeoportalFixture(name) {
  const fixture = JSON.parse(readFileSync(new URL(`${name}.json`, FIXTURES), 'utf8'));
  const base = fixture.extends ? loadGeoportalFixture(fixture.extends) : {};
  return { ...base, ...fixture.collections };
}

// [minLng, minLat, maxLng, maxLat] over every coordinate pair of a geometry, at any depth.
export function geometryBounds(geometry) {
  const box = [Infinity, Infinity, -Infinity, -Infinity];
  const visit = (value) => {
    if (!Array.isArray(value)) return;
    if (typeof value[0] === 'number') {
      box[0] = Math.min(box[0], value[0]);
      box[1] = Math.min(box[1], value[1]);
      box[2] = Math.max(box[2], value[0]);
      box[3] = Math.max(box[3], value[1]);
      return;
    }
    value.forEach(visit);
  };
  visit(geometry?.coordinates);
  return box;
}

const intersects = (a, b) => a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];

// A malformed escape stays as it was sent, so the request is still logged and answered.
const decode = (text) => {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
};

const ITEMS_PATH = /^\/spatial-objects\/([^/]+)\/collections\/([^/]+)\/items$/;

// The service's error shape for a request it cannot read.
const badRequest = (description) => ({
  status: 400,
  type: 'application/json',
  body: JSON.stringify({ code: 'InvalidParameterValue', description }),
});

// Faults a test can switch on per collection: a status number (answered with a JSON error body),
// 'html404' (a web server's HTML error page) or 'notjson' (200 with a text that is no JSON).
function faultReply(fault) {
  if (fault === 'html404') {
    return {
      status: 404,
      type: 'text/html; charset=utf-8',
      body: '<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>\n',
    };
  }
  if (fault === 'notjson') return { status: 200, type: 'text/plain; charset=utf-8', body: 'Service temporarily unavailable' };
  return {
    status: fault,
    type: 'application/json',
    body: JSON.stringify({ code: 'ServerError', description: `Status ${fault}` }),
  };
}

function itemsReply(collections, faults, service, collection, query) {
  if (faults.has(collection)) return faultReply(faults.get(collection));
  const features = collections[`${service}/${collection}`];
  if (!features) {
    return { status: 404, type: 'application/json', body: JSON.stringify({ code: 'NotFound', description: `Collection ${collection} not found` }) };
  }
  const bbox = (query.bbox ?? '').split(',').map((part) => (part.trim() === '' ? NaN : Number(part)));
  if (bbox.length !== 4 || !bbox.every(Number.isFinite)) return badRequest(`Invalid bbox: ${query.bbox ?? ''}`);
  const limit = query.limit === undefined ? 10 : Number(query.limit);
  if (!Number.isInteger(limit) || limit < 1) return badRequest(`Invalid limit: ${query.limit}`);
  const hits = features.filter((feature) => intersects(geometryBounds(feature.geometry), bbox));
  const returned = hits.slice(0, limit);
  return {
    status: 200,
    type: 'application/geo+json',
    body: JSON.stringify({
      type: 'FeatureCollection',
      numberMatched: hits.length,
      numberReturned: returned.length,
      features: returned,
    }),
  };
}

// certificates: from makeTestCertificates() ({ key, cert, caFile }); without them the stand-in makes
// its own and removes them when stopped. fixture: the name of a file in tests/fixtures/geoportal.
export async function startGeoportal({ certificates, fixture = 'hessen' } = {}) {
  const own = certificates ? null : makeTestCertificates();
  const { key, cert, caFile } = certificates ?? own;
  let collections = loadGeoportalFixture(fixture);
  const faults = new Map();
  const requests = [];
  const server = createServer({ key, cert }, (request, response) => {
    const url = new URL(request.url, 'https://localhost');
    const query = Object.fromEntries(url.searchParams);
    requests.push({ path: decode(url.pathname), query, accept: request.headers.accept });
    const match = url.pathname.match(ITEMS_PATH);
    let reply;
    if (request.method !== 'GET') {
      reply = { status: 405, type: 'application/json', body: JSON.stringify({ code: 'MethodNotAllowed', description: request.method }) };
    } else if (!match) {
      reply = { status: 404, type: 'application/json', body: JSON.stringify({ code: 'NotFound', description: url.pathname }) };
    } else {
      reply = itemsReply(collections, faults, decode(match[1]), decode(match[2]), query);
    }
    response.writeHead(reply.status, { 'Content-Type': reply.type });
    response.end(reply.body);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  return {
    port,
    host: 'localhost',
    env: { QUARNEL_GEOPORTAL_HOST: 'localhost', QUARNEL_GEOPORTAL_PORT: String(port), QUARNEL_TEST_CA: caFile },
    requests,
    // null switches the collection back to its fixture answer.
    setStatus(collection, status) {
      if (status === null || status === undefined) faults.delete(collection);
      else faults.set(collection, status);
    },
    // A fixture name, or the collections themselves ({ "714/gn:NamedPlace": [features] }).
    setFixture(name) {
      collections = typeof name === 'string' ? loadGeoportalFixture(name) : { ...name };
    },
    stop: () =>
      new Promise((done) => {
        server.closeAllConnections?.();
        server.close(() => {
          if (own) rmSync(own.folder, { recursive: true, force: true });
          done();
        });
      }),
  };
}
