// The geoportal stand-in itself: its fixtures put the test points where the parcel lookup tests
// expect them, and over HTTPS it filters by bbox and limit, switches faults per collection and logs
// what was asked. The lookup tests trust these answers.
import assert from 'node:assert/strict';
import { request } from 'node:https';
import { readFileSync, rmSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { GEOPORTAL_POINTS, geometryBounds, loadGeoportalFixture, startGeoportal } from '../fakes/geoportal.mjs';
import { makeTestCertificates } from '../fakes/test-ca.mjs';

const PARCELS = '710/cp:CadastralParcel';
const ZONING = '710/cp:CadastralZoning';
const UNITS = '727/au:AdministrativeUnit';
const NAMES = '714/gn:NamedPlace';

// Even-odd ray test over the rings of a Polygon or MultiPolygon, holes included.
const ringContains = (ring, [x, y]) => {
  let inside = false;
  for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
    const [xi, yi] = ring[i];
    const [xj, yj] = ring[j];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
};
const polygonContains = (rings, point) => ringContains(rings[0], point) && !rings.slice(1).some((hole) => ringContains(hole, point));
const contains = (geometry, point) =>
  geometry.type === 'Polygon'
    ? polygonContains(geometry.coordinates, point)
    : geometry.type === 'MultiPolygon' && geometry.coordinates.some((rings) => polygonContains(rings, point));

const pairs = (value) => (typeof value[0] === 'number' ? [value] : value.flatMap(pairs));
const haversine = ([lng1, lat1], [lng2, lat2]) => {
  const rad = Math.PI / 180;
  const a = Math.sin(((lat2 - lat1) * rad) / 2) ** 2 + Math.cos(lat1 * rad) * Math.cos(lat2 * rad) * Math.sin(((lng2 - lng1) * rad) / 2) ** 2;
  return 2 * 6371000 * Math.asin(Math.sqrt(a));
};

const asPair = ({ lat, lng }) => [lng, lat];

// The box the page asks for: metres around a point, written as the page writes it.
const bboxAround = ({ lat, lng }, metres) => {
  const dLat = metres / 111320;
  const dLng = metres / (111320 * Math.cos((lat * Math.PI) / 180));
  return encodeURIComponent([lng - dLng, lat - dLat, lng + dLng, lat + dLat].join(','));
};

describe('fixtures', () => {
  const hessen = loadGeoportalFixture('hessen');

  test('each test point lies on the parcels its name promises, and every one in Fulda', () => {
    const expected = { single: ['123/4'], inHole: ['123/5'], multi: ['87'], several: ['45/1', '45/2'], none: [] };
    const levelsAt = (features, point) =>
      features.filter((f) => contains(f.geometry, point)).map((f) => `${f.properties.LocalisedCharacterString}: ${f.properties.text ?? f.properties.label}`);
    for (const [name, point] of Object.entries(GEOPORTAL_POINTS)) {
      const at = asPair(point);
      const parcels = hessen[PARCELS].filter((f) => contains(f.geometry, at)).map((f) => f.properties.label);
      assert.deepEqual(parcels, expected[name], name);
      assert.deepEqual(levelsAt(hessen[ZONING], at), ['Bundesland: Hessen', 'Gemarkung: Fulda', 'GemarkungsteilFlur: 1'], name);
      assert.deepEqual(
        levelsAt(hessen[UNITS], at),
        ['Gemeinde: Fulda', 'Kommunales Gebiet: Fulda, Stadt', 'Landkreis: Landkreis Fulda', 'Kreis: Kreis Fulda',
          'Landkreis/Stadtkreis: Fulda', 'Regierungsbezirk: Kassel', 'Bundesland: Hessen'],
        name,
      );
    }
  });

  test('place names lie at whole metres from the base point, measured to their nearest vertex', () => {
    const base = asPair(GEOPORTAL_POINTS.single);
    const rows = hessen[NAMES].map((f) => {
      const nearest = Math.min(...pairs(f.geometry.coordinates).map((pair) => haversine(base, pair)));
      // Well clear of a rounding edge, so no implementation can round it the other way.
      assert.ok(Math.abs(nearest - Math.round(nearest)) < 0.35, `${f.properties.text}: ${nearest}`);
      return `${Math.round(nearest)} ${f.geometry.type} ${f.properties.LocalisedCharacterString} ${f.properties.text}`;
    });
    assert.deepEqual(rows.sort((a, b) => parseInt(a) - parseInt(b)), [
      '50 Point Gewann ',
      '150 Point Gewann Am Mühlberg',
      '200 Point Gewann am mühlberg',
      '230 LineString Straße Am Mühlberg',
      '250 Point Gewann Hinter der Kirche',
      '250 LineString Straße Rangstraße',
      '250 MultiPolygon Ortsteil Frauenberg',
      '260 Point Gewann Lange Wiese',
      '260 LineString Straße Petersberger Straße',
      '260 MultiPolygon Ortsteil Neuenberg',
    ]);
  });

  test('a fixture that extends another replaces only the collections it names', () => {
    const fallbacks = loadGeoportalFixture('fallbacks');
    for (const key of [PARCELS, ZONING, NAMES]) assert.deepEqual(fallbacks[key], hessen[key], key);
    assert.deepEqual(fallbacks[UNITS].map((f) => f.properties.LocalisedCharacterString), ['Gemeinde', 'Gemeinde', 'Landkreis', 'Kreis']);
  });
});

describe('over HTTPS', () => {
  let certificates;
  let geoportal;
  before(async () => {
    certificates = makeTestCertificates();
    geoportal = await startGeoportal({ certificates });
  });
  after(async () => {
    await geoportal?.stop();
    if (certificates) rmSync(certificates.folder, { recursive: true, force: true });
  });

  const get = (path, accept = 'application/geo+json') =>
    new Promise((resolve, reject) => {
      const outgoing = request(
        { host: geoportal.host, port: geoportal.port, path, ca: readFileSync(certificates.caFile), headers: { Accept: accept } },
        (response) => {
          let body = '';
          response.setEncoding('utf8');
          response.on('data', (chunk) => (body += chunk));
          response.on('end', () => resolve({ status: response.statusCode, type: response.headers['content-type'], body }));
        },
      );
      outgoing.on('error', reject);
      outgoing.end();
    });
  const items = (service, collection, query) => get(`/spatial-objects/${service}/collections/${encodeURIComponent(collection)}/items?${query}`);
  const labels = (reply) => JSON.parse(reply.body).features.map((f) => f.properties.text ?? f.properties.label);

  test('the environment points the host at this stand-in and its CA', () => {
    assert.deepEqual(geoportal.env, {
      QUARNEL_GEOPORTAL_HOST: 'localhost',
      QUARNEL_GEOPORTAL_PORT: String(geoportal.port),
      QUARNEL_TEST_CA: certificates.caFile,
    });
  });

  test('features whose bounds meet the bbox, at most limit of them, as GeoJSON', async () => {
    const cases = [
      ['single', 20, 20, ['123/4']],
      ['inHole', 20, 20, ['123/4', '123/5']],
      ['multi', 20, 20, ['87']],
      ['several', 20, 20, ['45/1', '45/2']],
      ['several', 20, 1, ['45/1']],
      ['none', 20, 20, ['46']],
      ['single', 2000, 3, ['123/4', '123/5', '87']],
    ];
    for (const [point, metres, limit, expected] of cases) {
      const reply = await items(710, 'cp:CadastralParcel', `f=json&bbox=${bboxAround(GEOPORTAL_POINTS[point], metres)}&limit=${limit}`);
      const label = `${point} ±${metres} m limit ${limit}`;
      assert.equal(reply.status, 200, label);
      assert.equal(reply.type, 'application/geo+json', label);
      assert.equal(JSON.parse(reply.body).type, 'FeatureCollection', label);
      assert.deepEqual(labels(reply), expected, label);
    }
    const names = await items(714, 'gn:NamedPlace', `f=json&bbox=${bboxAround(GEOPORTAL_POINTS.single, 250)}&limit=100`);
    assert.equal(JSON.parse(names.body).features.length, 10, 'every place name, 260 m ones too, lies in the box of 250 m');
    const none = await items(714, 'gn:NamedPlace', `f=json&bbox=${bboxAround(GEOPORTAL_POINTS.none, 250)}&limit=100`);
    assert.deepEqual(labels(none), []);
  });

  test('a request it cannot read is refused, one for the wrong service or path is not found', async () => {
    const bbox = bboxAround(GEOPORTAL_POINTS.single, 20);
    const cases = [
      [710, 'cp:CadastralParcel', 'f=json&bbox=9.6,50.5,9.7&limit=20', 400],
      [710, 'cp:CadastralParcel', 'f=json&bbox=9.6,50.5,9.7,x&limit=20', 400],
      [710, 'cp:CadastralParcel', 'f=json&limit=20', 400],
      [710, 'cp:CadastralParcel', `f=json&bbox=${bbox}&limit=0`, 400],
      [710, 'cp:CadastralParcel', `f=json&bbox=${bbox}&limit=2.5`, 400],
      [714, 'cp:CadastralParcel', `f=json&bbox=${bbox}&limit=20`, 404],
      [710, 'cp:Unknown', `f=json&bbox=${bbox}&limit=20`, 404],
    ];
    for (const [service, collection, query, status] of cases) {
      const reply = await items(service, collection, query);
      assert.equal(reply.status, status, `${service} ${collection} ${query}`);
      assert.ok(JSON.parse(reply.body).description, query);
    }
    assert.equal((await get('/spatial-objects/710/collections')).status, 404);
  });

  test('faults switch per collection and back', async () => {
    const query = `f=json&bbox=${bboxAround(GEOPORTAL_POINTS.single, 20)}&limit=50`;
    const cases = [
      [500, 500, 'application/json', (body) => assert.equal(JSON.parse(body).code, 'ServerError')],
      [503, 503, 'application/json', (body) => JSON.parse(body)],
      ['html404', 404, 'text/html; charset=utf-8', (body) => assert.match(body, /^<!DOCTYPE html>/)],
      ['notjson', 200, 'text/plain; charset=utf-8', (body) => assert.throws(() => JSON.parse(body))],
    ];
    try {
      for (const [fault, status, type, check] of cases) {
        geoportal.setStatus('cp:CadastralParcel', fault);
        const parcels = await items(710, 'cp:CadastralParcel', query);
        assert.deepEqual([parcels.status, parcels.type], [status, type], String(fault));
        check(parcels.body);
        const zoning = await items(710, 'cp:CadastralZoning', query);
        assert.deepEqual([zoning.status, labels(zoning)], [200, ['Hessen', 'Fulda', '1']], `${fault}: the zoning is not touched`);
      }
    } finally {
      geoportal.setStatus('cp:CadastralParcel', null);
    }
    assert.deepEqual(labels(await items(710, 'cp:CadastralParcel', query)), ['123/4']);
  });

  test('another fixture, by name or given inline', async () => {
    const query = `f=json&bbox=${bboxAround(GEOPORTAL_POINTS.single, 20)}&limit=50`;
    try {
      geoportal.setFixture('fallbacks');
      assert.deepEqual(labels(await items(727, 'au:AdministrativeUnit', query)), ['Künzell', 'Fulda', 'Landkreis Fulda', 'Kreis Fulda']);
      assert.deepEqual(labels(await items(710, 'cp:CadastralParcel', query)), ['123/4']);
      geoportal.setFixture({ [PARCELS]: [] });
      assert.deepEqual(labels(await items(710, 'cp:CadastralParcel', query)), []);
      assert.equal((await items(727, 'au:AdministrativeUnit', query)).status, 404);
    } finally {
      geoportal.setFixture('hessen');
    }
  });

  test('every request is logged with its decoded path, its query and its Accept header', async () => {
    geoportal.requests.length = 0;
    const bbox = bboxAround(GEOPORTAL_POINTS.several, 20);
    await get(`/spatial-objects/727/collections/au%3AAdministrativeUnit/items?f=json&bbox=${bbox}&limit=50`, 'application/vnd.geo+json, application/json');
    await get('/nirgends?x=1', 'text/html');
    assert.deepEqual(geoportal.requests, [
      {
        path: '/spatial-objects/727/collections/au:AdministrativeUnit/items',
        query: { f: 'json', bbox: decodeURIComponent(bbox), limit: '50' },
        accept: 'application/vnd.geo+json, application/json',
      },
      { path: '/nirgends', query: { x: '1' }, accept: 'text/html' },
    ]);
    assert.ok(bbox.includes('%2C') && !geoportal.requests[0].query.bbox.includes('%'));
  });
});

test('bounds of a geometry cover its coordinates at any depth', () => {
  assert.deepEqual(geometryBounds({ type: 'Point', coordinates: [9.68, 50.55] }), [9.68, 50.55, 9.68, 50.55]);
  assert.deepEqual(
    geometryBounds({ type: 'MultiPolygon', coordinates: [[[[1, 2], [3, 0], [2, 5], [1, 2]]], [[[-1, 4], [0, 4], [0, 6], [-1, 4]]]] }),
    [-1, 0, 3, 6],
  );
});
