import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  coordinatePairs, distanceToBoundaryMeters, geometryContains, haversineMeters, isValidPosition, ringContains,
} from '../../www/js/sites/geometry.js';
import {
  bboxText, GEOPORTAL_REQUESTS, geoportalBase, geoportalUrl, parcelCheckFeatures, queryGeoportal, replyFeatures,
} from '../../www/js/sites/geoportal.js';
import { containingFeatures, levelsOf, parcelRow, placeNameRows, unitRow, zoningRow } from '../../www/js/sites/parcel-rows.js';
import {
  evaluateLookup, formValuesOf, lookupStatusKey, SITE_DATA_FORM_FIELDS, siteDataFromForm, suggestionText,
} from '../../www/js/sites/site-data.js';

// A find in Hessen; every shape below is laid out in metres around it.
const LAT = 50.5;
const LNG = 8.7;
const M = 111320;
const north = (meters) => LAT + meters / M;
const east = (meters) => LNG + meters / (M * Math.cos((LAT * Math.PI) / 180));
const at = (dx, dy) => [east(dx), north(dy)];
// A closed counter-clockwise ring of the rectangle x0…x1, y0…y1 (metres east/north of the find).
const box = (x0, y0, x1, y1) => [at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1), at(x0, y0)];
const polygon = (...rings) => ({ type: 'Polygon', coordinates: rings });
const feature = (geometry, properties = {}) => ({ type: 'Feature', geometry, properties });

test('positions: finite and on the globe, empty values invalid', () => {
  const cases = [
    [50.5, 8.7, true],
    [-90, -180, true],
    [90, 180, true],
    ['50,5', '8.7', true],
    [90.0001, 8, false],
    [50, -180.5, false],
    ['', 8.7, false],
    [50.5, '', false],
    [null, 8.7, false],
    [50.5, undefined, false],
    [NaN, 8.7, false],
    [Infinity, 8.7, false],
    ['abc', 8.7, false],
    [true, 8.7, false],
  ];
  for (const [lat, lng, valid] of cases) assert.equal(isValidPosition(lat, lng), valid, `${lat}, ${lng}`);
});

test('containment: even-odd rings, holes, multipolygons, no lines or points', () => {
  const outer = box(-50, -50, 50, 50);
  const hole = box(-10, -10, 10, 10);
  const cases = [
    ['square holds its centre', polygon(outer), [0, 0], true],
    ['point outside the square', polygon(outer), [60, 0], false],
    ['inside the hole is outside the parcel', polygon(outer, hole), [0, 0], false],
    ['between hole and edge is inside', polygon(outer, hole), [30, 30], true],
    ['second polygon of a multipolygon', { type: 'MultiPolygon', coordinates: [[box(100, 100, 120, 120)], [outer]] }, [0, 0], true],
    ['multipolygon missing the point', { type: 'MultiPolygon', coordinates: [[box(100, 100, 120, 120)]] }, [0, 0], false],
    ['line string never holds', { type: 'LineString', coordinates: outer }, [0, 0], false],
    ['point never holds', { type: 'Point', coordinates: at(0, 0) }, [0, 0], false],
    ['no geometry', null, [0, 0], false],
    ['polygon without rings', polygon(), [0, 0], false],
  ];
  for (const [name, geometry, [dx, dy], inside] of cases) {
    assert.equal(geometryContains(geometry, east(dx), north(dy)), inside, name);
  }
  // A concave ring (an L): the notch is outside although it lies within the bounding box.
  const l = [[0, 0], [4, 0], [4, 1], [1, 1], [1, 4], [0, 4], [0, 0]];
  assert.equal(ringContains(l, 0.5, 3), true);
  assert.equal(ringContains(l, 3, 3), false);
  assert.equal(ringContains(l, 3, 0.5), true);
  // Open rings read the same as closed ones.
  assert.equal(ringContains([[0, 0], [2, 0], [2, 2], [0, 2]], 1, 1), true);
});

test('coordinate pairs at any depth, haversine distance', () => {
  assert.deepEqual(coordinatePairs([8, 50]), [[8, 50]]);
  assert.deepEqual(coordinatePairs([[[8, 50, 120], [9, 51]], [[[1, 2]]]]), [[8, 50, 120], [9, 51], [1, 2]]);
  assert.deepEqual(coordinatePairs([['8', 50], [null, 1], 'x', [3, NaN], [4, 5]]), [[4, 5]]);
  assert.deepEqual(coordinatePairs(undefined), []);
  // One degree of latitude on a sphere of 6,371 km.
  assert.ok(Math.abs(haversineMeters(50, 8, 51, 8) - 111194.93) < 0.01);
  assert.equal(haversineMeters(LAT, LNG, LAT, LNG), 0);
});

test('distance to the parcel boundary: every ring, edges clamped', () => {
  const parcel = polygon(box(-50, -50, 50, 50), box(20, 20, 30, 30));
  const cases = [
    ['centre to the nearest outer edge', polygon(box(-50, -50, 50, 50)), [0, 0], 50],
    ['10 m inside', parcel, [-40, 0], 10],
    ['10 m outside', parcel, [60, 0], 10],
    ['beyond a corner: distance to the corner', parcel, [53, 54], 5],
    ['the hole is a boundary too', parcel, [15, 25], 5],
    ['multipolygon: nearest of all', { type: 'MultiPolygon', coordinates: [[box(200, 0, 300, 10)], [box(-50, -50, 50, 50)]] }, [100, 0], 50],
  ];
  for (const [name, geometry, [dx, dy], meters] of cases) {
    const distance = distanceToBoundaryMeters(geometry, north(dy), east(dx));
    assert.ok(Math.abs(distance - meters) < 0.01, `${name}: ${distance}`);
  }
  assert.equal(distanceToBoundaryMeters({ type: 'Point', coordinates: at(0, 0) }, LAT, LNG), null);
  assert.equal(distanceToBoundaryMeters(polygon(), LAT, LNG), null);
});

test('requests: box text, addresses and base', () => {
  assert.equal(bboxText(0, 10, 111320), '9,-1,11,1');
  const half = 20 / M;
  const lngHalf = 20 / (M * Math.cos((LAT * Math.PI) / 180));
  const text = bboxText(LAT, LNG, 20);
  assert.equal(text, `${LNG - lngHalf},${LAT - half},${LNG + lngHalf},${LAT + half}`);
  // Shortest round-trip decimals: every number reads back exactly.
  assert.deepEqual(text.split(',').map(Number), [LNG - lngHalf, LAT - half, LNG + lngHalf, LAT + half]);

  const url = geoportalUrl('https://geo.example/', GEOPORTAL_REQUESTS.parcels, 0, 10);
  assert.equal(url, 'https://geo.example/spatial-objects/710/collections/cp:CadastralParcel/items?f=json&bbox=' +
    `${bboxText(0, 10, 20).replaceAll(',', '%2C')}&limit=20`);
  const parsed = new URL(geoportalUrl('https://geo.example', GEOPORTAL_REQUESTS.names, LAT, LNG));
  assert.equal(parsed.pathname, '/spatial-objects/714/collections/gn:NamedPlace/items');
  assert.equal(parsed.searchParams.get('bbox'), bboxText(LAT, LNG, 250));
  assert.equal(parsed.searchParams.get('limit'), '100');
  assert.equal(parsed.searchParams.get('f'), 'json');
  assert.deepEqual(
    Object.values(GEOPORTAL_REQUESTS).map(({ service, collection, radius, limit }) => `${service} ${collection} ${radius} ${limit}`),
    ['710 cp:CadastralParcel 20 20', '710 cp:CadastralZoning 20 50', '727 au:AdministrativeUnit 20 50', '714 gn:NamedPlace 250 100'],
  );

  const bases = [
    [{ geoportalHost: 'geo.example' }, 'https://geo.example'],
    [{ geoportalHost: 'geo.example', geoportalPort: 8443 }, 'https://geo.example:8443'],
    [{ geoportalHost: 'geo.example', geoportalPort: '' }, 'https://geo.example'],
    [{}, ''],
    [undefined, ''],
  ];
  for (const [config, base] of bases) assert.equal(geoportalBase(config), base, JSON.stringify(config));
});

test('replies: status, text data, the parcel check reading strictly', () => {
  const features = [feature(null, { label: '12' })];
  const good = [
    [{ status: 200, data: { features } }, features],
    [{ status: 299, data: JSON.stringify({ features }) }, features],
    [{ status: 200, data: { type: 'FeatureCollection' } }, []],
    [{ status: 200, data: { features: 'none' } }, []],
    [{ status: 200, data: [] }, []],
  ];
  for (const [reply, expected] of good) {
    assert.deepEqual(replyFeatures(reply), expected, JSON.stringify(reply));
    assert.deepEqual(parcelCheckFeatures(reply), expected, JSON.stringify(reply));
  }
  for (const status of [500, 404, 199, 300]) {
    assert.throws(() => replyFeatures({ status, data: { features } }), { message: `HTTP ${status}` });
    assert.throws(() => parcelCheckFeatures({ status, data: '' }), { message: `HTTP ${status}` });
  }
  assert.throws(() => replyFeatures({ status: 200, data: '<html>' }), SyntaxError);

  assert.deepEqual(parcelCheckFeatures({ status: 200, data: `  \n${JSON.stringify({ features })}  ` }), features);
  const page = `<html>${'x'.repeat(300)}</html>`;
  assert.throws(() => parcelCheckFeatures({ status: 200, data: `  ${page}` }), { message: `Geoportal-Antwort: ${page.slice(0, 240)}` });
  assert.throws(() => parcelCheckFeatures({ status: 200, data: 'Wartung' }), { message: 'Geoportal-Antwort: Wartung' });
  assert.throws(() => parcelCheckFeatures({ status: 200, data: '{"features": [' }), (error) =>
    error.message.startsWith('Geoportal lieferte ungültiges GeoJSON: ') && error.message.length > 40);
});

// A fake host command: answers by collection, records the addresses asked.
function fakeGet(answers) {
  const asked = [];
  const get = async (url) => {
    asked.push(url);
    const collection = new URL(url).pathname.split('/')[4];
    const answer = answers[collection];
    if (answer instanceof Error) throw answer;
    return answer ?? { status: 200, data: { features: [] } };
  };
  return { get, asked };
}

test('query: three requests together, then names; failures', async () => {
  const parcel = feature(polygon(box(-50, -50, 50, 50)), { label: '7' });
  const name = feature({ type: 'Point', coordinates: at(0, 30) }, { text: 'Am Hang', LocalisedCharacterString: 'Flur' });
  const { get, asked } = fakeGet({
    'cp:CadastralParcel': { status: 200, data: JSON.stringify({ features: [parcel] }) },
    'cp:CadastralZoning': { status: 203, data: { features: [] } },
    'gn:NamedPlace': { status: 200, data: { features: [name] } },
  });
  const reply = await queryGeoportal({ lat: LAT, lng: LNG, base: 'https://geo.example', get });
  assert.deepEqual(reply.features, { parcels: [parcel], zonings: [], units: [], names: [name] });
  assert.deepEqual(reply.status, { flurstueck: 200, katasterbezirke: 203, verwaltung: 200, lagebezeichnungen: 200 });
  assert.deepEqual(asked.map((url) => new URL(url).pathname.split('/')[4]),
    ['cp:CadastralParcel', 'cp:CadastralZoning', 'au:AdministrativeUnit', 'gn:NamedPlace']);

  const tolerated = [
    { status: 500, data: 'Fehler' },
    { status: 200, data: '<html>' },
    new Error('Geoportal Hessen konnte nicht abgefragt werden: Zeitüberschreitung'),
  ];
  for (const answer of tolerated) {
    const result = await queryGeoportal({ lat: LAT, lng: LNG, base: 'https://geo.example', get: fakeGet({ 'gn:NamedPlace': answer }).get });
    assert.deepEqual(result.features.names, []);
    assert.equal(result.status.lagebezeichnungen, null);
  }

  const failures = [
    [{ 'cp:CadastralParcel': { status: 500, data: 'Fehler' } }, 'Native Hessen-Abfrage fehlgeschlagen: HTTP 500'],
    [{ 'au:AdministrativeUnit': { status: 404, data: {} } }, 'Native Hessen-Abfrage fehlgeschlagen: HTTP 404'],
    [{ 'cp:CadastralZoning': new Error('Nur HTTPS-Abfragen an das Geoportal Hessen sind erlaubt.') },
      'Native Hessen-Abfrage fehlgeschlagen: Nur HTTPS-Abfragen an das Geoportal Hessen sind erlaubt.'],
  ];
  for (const [answers, text] of failures) {
    const fake = fakeGet(answers);
    await assert.rejects(queryGeoportal({ lat: LAT, lng: LNG, base: 'https://geo.example', get: fake.get }), { message: text });
    assert.ok(!fake.asked.some((url) => url.includes('gn:NamedPlace')), 'no names asked after a failure');
  }
});

test('rows: properties read, missing ones null, both zoning reference spellings', () => {
  assert.deepEqual(parcelRow(feature(null, { label: '12/3', areaValue: 1520, nationalCadastralReference: 'DEHE1', beginLifespanVersion: '2024-03-01T00:00:00Z' })),
    { flurstueck: '12/3', flaecheQuadratmeter: 1520, amtlicheReferenz: 'DEHE1', datenstand: '2024-03-01T00:00:00Z' });
  assert.deepEqual(parcelRow({}), { flurstueck: null, flaecheQuadratmeter: null, amtlicheReferenz: null, datenstand: null });
  const zonings = [
    [{ LocalisedCharacterString: 'Gemarkung', text: 'Heldenbergen', label: 'x', nationalCadastalZoningReference: 'Z1' }, { ebene: 'Gemarkung', bezeichnung: 'Heldenbergen', amtlicheReferenz: 'Z1', datenstand: null }],
    [{ label: 'Flur 3', nationalCadastralZoningReference: 'Z2', beginLifespanVersion: 'd' }, { ebene: null, bezeichnung: 'Flur 3', amtlicheReferenz: 'Z2', datenstand: 'd' }],
    [{ text: '', label: '4' }, { ebene: null, bezeichnung: '4', amtlicheReferenz: null, datenstand: null }],
  ];
  for (const [properties, row] of zonings) assert.deepEqual(zoningRow(feature(null, properties)), row);
  assert.deepEqual(unitRow(feature(null, { LocalisedCharacterString: 'Gemeinde', text: 'Nidderau', nationalCode: '064400', label: 'x' })),
    { ebene: 'Gemeinde', bezeichnung: 'Nidderau', amtlicherCode: '064400', datenstand: null });
  const features = [
    feature(polygon(box(-50, -50, 50, 50)), { label: 'a' }),
    feature(polygon(box(10, 10, 50, 50)), { label: 'b' }),
    feature(polygon(box(-30, -30, 30, 30)), { label: 'c' }),
    feature({ type: 'LineString', coordinates: box(-50, -50, 50, 50) }, { label: 'd' }),
  ];
  assert.deepEqual(containingFeatures(features, LAT, LNG).map((f) => f.properties.label), ['a', 'c']);
  assert.deepEqual(containingFeatures(undefined, LAT, LNG), []);
});

test('levels: names per level, fallbacks, German case rules', () => {
  const zoning = (ebene, bezeichnung) => ({ ebene, bezeichnung });
  const unit = zoning;
  const cases = [
    ['every level', [zoning('Gemarkung', 'Heldenbergen'), zoning('GemarkungsteilFlur', '3'), zoning('Bundesland', 'Z-Hessen')],
      [unit('Bundesland', 'Hessen'), unit('Regierungsbezirk', 'Darmstadt'), unit('Landkreis/Stadtkreis', 'Main-Kinzig-Kreis'), unit('Kommunales Gebiet', 'Nidderau')],
      { federalState: 'Hessen', administrativeRegion: 'Darmstadt', district: 'Main-Kinzig-Kreis', municipality: 'Nidderau', cadastralDistrict: 'Heldenbergen', field: '3' }],
    ['zoning gives the state when the units do not', [zoning('bundesland', 'Hessen')], [unit('Gemeinde', 'Nidderau')],
      { federalState: 'Hessen', administrativeRegion: null, district: null, municipality: 'Nidderau', cadastralDistrict: null, field: null }],
    ['district: Kreis before Landkreis', [], [unit('Landkreis', 'L'), unit('Kreis', 'K')],
      { federalState: null, administrativeRegion: null, district: 'K', municipality: null, cadastralDistrict: null, field: null }],
    ['district: Landkreis last', [], [unit('Gemeinde', 'G'), unit('Landkreis', 'L')],
      { federalState: null, administrativeRegion: null, district: 'L', municipality: 'G', cadastralDistrict: null, field: null }],
    ['municipality: Kommunales Gebiet before Gemeinde; case differences', [zoning('GEMARKUNG', 'Ostheim'), zoning('gemarkungsteilflur', '12')],
      [unit('Gemeinde', 'G'), unit('KOMMUNALES GEBIET', 'KG'), unit('REGIERUNGSBEZIRK', 'Kassel'), unit('landkreis/stadtkreis', 'LS')],
      { federalState: null, administrativeRegion: 'Kassel', district: 'LS', municipality: 'KG', cadastralDistrict: 'Ostheim', field: '12' }],
    ['first row of a level wins; a nameless row settles nothing', [zoning('Gemarkung', null), zoning('Gemarkung', 'A'), zoning('Gemarkung', 'B')], [],
      { federalState: null, administrativeRegion: null, district: null, municipality: null, cadastralDistrict: 'A', field: null }],
    ['a level of the other kind does not count', [zoning('Gemeinde', 'Z')], [unit('Gemarkung', 'U')],
      { federalState: null, administrativeRegion: null, district: null, municipality: null, cadastralDistrict: null, field: null }],
  ];
  for (const [name, zonings, units, levels] of cases) assert.deepEqual(levelsOf(zonings, units), levels, name);
});

test('place names: nearest vertex, 250 m kept, 260 m dropped, one name listed once', () => {
  const named = (geometry, text, type = 'Gewann') => feature(geometry, { text, LocalisedCharacterString: type, beginLifespanVersion: '2023-01-01' });
  const features = [
    named({ type: 'Point', coordinates: at(0, 260) }, 'Zu weit'),
    named({ type: 'Point', coordinates: at(0, 250) }, 'Am Rand'),
    named({ type: 'LineString', coordinates: [at(-400, 40), at(0, 40), at(400, 40)] }, 'Langer Weg', 'Straße'),
    named({ type: 'MultiPolygon', coordinates: [[box(300, 300, 400, 400)], [box(0, -120, 10, -100)]] }, 'Im Feld'),
    named({ type: 'Point', coordinates: at(0, 10) }, 'Quelle'),
    named({ type: 'Point', coordinates: at(0, 5) }, ''),
    named({ type: 'Point', coordinates: at(0, 150) }, 'am hang'),
    named({ type: 'Point', coordinates: at(0, 60) }, 'Am Hang'),
    named({ type: 'Point', coordinates: at(0, 70) }, 'Am Hang', 'Flur'),
    named(null, 'Ohne Geometrie'),
    named({ type: 'GeometryCollection', geometries: [{ type: 'Point', coordinates: at(0, 900) }, { type: 'Point', coordinates: at(0, -200) }] }, 'Sammlung'),
  ];
  const rows = placeNameRows(features, LAT, LNG);
  assert.deepEqual(rows.map((row) => [row.bezeichnung, row.typ, row.entfernungMeter]), [
    ['Quelle', 'Gewann', 10],
    ['Langer Weg', 'Straße', 40],
    ['Am Hang', 'Gewann', 60],
    ['Am Hang', 'Flur', 70],
    ['Im Feld', 'Gewann', 100],
    ['Sammlung', 'Gewann', 200],
    ['Am Rand', 'Gewann', 250],
  ]);
  assert.deepEqual(rows[0], { typ: 'Gewann', bezeichnung: 'Quelle', entfernungMeter: 10, datenstand: '2023-01-01' });
  assert.deepEqual(placeNameRows(undefined, LAT, LNG), []);
});

// Two overlapping parcels at the find make it ambiguous; one alone fills the form.
const parcelA = feature(polygon(box(-50, -50, 50, 50)), {
  label: '117', areaValue: 10000, nationalCadastralReference: 'DEHE06441200300117______', beginLifespanVersion: '2024-05-17T08:00:00Z',
});
const parcelB = feature(polygon(box(-10, -10, 90, 90)), { label: '118', areaValue: 0, nationalCadastralReference: 'DEHE118' });
const parcelAway = feature(polygon(box(60, 60, 90, 90)), { label: '200', nationalCadastralReference: 'DEHE200' });
const area = polygon(box(-500, -500, 500, 500));
const lookupFeatures = (parcels) => ({
  parcels,
  zonings: [
    feature(area, { LocalisedCharacterString: 'Gemarkung', text: 'Heldenbergen', nationalCadastalZoningReference: '0644' }),
    feature(area, { LocalisedCharacterString: 'GemarkungsteilFlur', label: '3' }),
    feature(polygon(box(600, 600, 700, 700)), { LocalisedCharacterString: 'Gemarkung', text: 'Nachbar' }),
  ],
  units: [
    feature(area, { LocalisedCharacterString: 'Bundesland', text: 'Hessen', nationalCode: '06' }),
    feature(area, { LocalisedCharacterString: 'Regierungsbezirk', text: 'Darmstadt' }),
    feature(area, { LocalisedCharacterString: 'Kreis', text: 'Main-Kinzig-Kreis' }),
    feature(area, { LocalisedCharacterString: 'Gemeinde', text: 'Nidderau' }),
  ],
  names: [feature({ type: 'Point', coordinates: at(0, 42) }, { text: 'Am Hang', LocalisedCharacterString: 'Gewann' })],
});
const STATUS = { flurstueck: 200, katasterbezirke: 200, verwaltung: 200, lagebezeichnungen: null };
const NOW = '2026-12-18T07:00:00.000Z';

test('lookup result: site data, outcome, diagnosis with its field names', () => {
  const result = evaluateLookup({ lat: LAT, lng: LNG, features: lookupFeatures([parcelA, parcelAway]), status: STATUS, now: NOW });
  assert.equal(result.outcome, 'one');
  assert.deepEqual(result.parcelRow, parcelRow(parcelA));
  assert.deepEqual(result.suggestion, { typ: 'Gewann', bezeichnung: 'Am Hang', entfernungMeter: 42, datenstand: null });
  assert.deepEqual(result.siteData, {
    schemaVersion: 1, country: 'Deutschland', countryCode: 'DE', federalState: 'Hessen', administrativeRegion: 'Darmstadt',
    district: 'Main-Kinzig-Kreis', municipality: 'Nidderau', cadastralDistrict: 'Heldenbergen', field: '3',
    parcelNumerator: '117', parcelDenominator: '', parcelReference: 'DEHE06441200300117______', officialAreaSquareMeters: 10000,
    officialDataDate: '2024-05-17', locationName: 'Am Hang', latitude: LAT, longitude: LNG, source: 'geoportal-hessen',
    sourceNameType: 'Gewann', sourceNameDistanceMeters: 42, determinedAt: NOW, updatedAt: NOW,
  });
  const diagnosis = JSON.parse(JSON.stringify(result.diagnosis, null, 2));
  assert.deepEqual(Object.keys(diagnosis), ['test', 'gespeichert', 'plattform', 'gps', 'suchradiusMeter', 'lagesucheRadiusMeter', 'fundstelle', 'httpStatus', 'exaktAmFundpunkt', 'diagnose']);
  assert.deepEqual({ ...diagnosis, fundstelle: undefined, diagnose: undefined }, {
    test: false, gespeichert: false, plattform: 'windows', gps: { latitude: LAT, longitude: LNG }, suchradiusMeter: 20,
    lagesucheRadiusMeter: 250, fundstelle: undefined, httpStatus: STATUS,
    exaktAmFundpunkt: { flurstuecke: 1, katasterbezirke: 2, verwaltungseinheiten: 4 }, diagnose: undefined,
  });
  assert.deepEqual(diagnosis.fundstelle, {
    bundesland: 'Hessen', regierungsbezirk: 'Darmstadt', landkreis: 'Main-Kinzig-Kreis', gemeinde: 'Nidderau', gemarkung: 'Heldenbergen',
    flur: '3', flurstueck: parcelRow(parcelA), lagebezeichnungVorschlag: result.suggestion,
  });
  assert.deepEqual(Object.keys(diagnosis.diagnose), ['katasterbezirke', 'verwaltungseinheiten', 'flurstueckKandidaten', 'lagebezeichnungen']);
  assert.deepEqual(diagnosis.diagnose.flurstueckKandidaten.map((row) => row.flurstueck), ['117', '200']);
  assert.deepEqual(diagnosis.diagnose.katasterbezirke.map((row) => row.bezeichnung), ['Heldenbergen', '3']);
  assert.equal(diagnosis.diagnose.verwaltungseinheiten.length, 4);
  assert.deepEqual(diagnosis.diagnose.lagebezeichnungen, [result.suggestion]);
});

test('lookup result: several or no parcels leave the parcel fields empty', () => {
  const cases = [
    ['several', [parcelA, parcelB], 2],
    ['none', [parcelAway], 0],
    ['none', [], 0],
  ];
  for (const [outcome, parcels, count] of cases) {
    const result = evaluateLookup({ lat: LAT, lng: LNG, features: lookupFeatures(parcels), status: STATUS, now: NOW });
    assert.equal(result.outcome, outcome);
    assert.equal(result.parcelRow, null);
    assert.equal(result.diagnosis.fundstelle.flurstueck, null);
    assert.equal(result.diagnosis.exaktAmFundpunkt.flurstuecke, count);
    const { parcelNumerator, parcelReference, officialAreaSquareMeters, officialDataDate, cadastralDistrict } = result.siteData;
    assert.deepEqual({ parcelNumerator, parcelReference, officialAreaSquareMeters, officialDataDate, cadastralDistrict },
      { parcelNumerator: '', parcelReference: '', officialAreaSquareMeters: null, officialDataDate: '', cadastralDistrict: 'Heldenbergen' });
  }
  // A zero area is no official area; nothing found at all gives empty texts and no suggestion.
  const zero = evaluateLookup({ lat: LAT, lng: LNG, features: lookupFeatures([parcelB]), status: STATUS, now: NOW });
  assert.equal(zero.siteData.officialAreaSquareMeters, null);
  const empty = evaluateLookup({ lat: LAT, lng: LNG, features: { parcels: [], zonings: [], units: [], names: [] }, status: STATUS, now: NOW });
  assert.equal(empty.suggestion, null);
  assert.equal(empty.diagnosis.fundstelle.bundesland, null);
  assert.deepEqual([empty.siteData.federalState, empty.siteData.locationName, empty.siteData.sourceNameType, empty.siteData.sourceNameDistanceMeters],
    ['', '', '', null]);
  assert.deepEqual(['one', 'several', 'none'].map(lookupStatusKey), ['sites.lookupOne', 'sites.lookupSeveral', 'sites.lookupNone']);
});

test('form: fields in order, values as texts, the suggestion line', () => {
  assert.deepEqual(SITE_DATA_FORM_FIELDS.map(({ key, kind }) => `${key}:${kind}`), [
    'country:text', 'federalState:text', 'administrativeRegion:text', 'district:text', 'municipality:text', 'cadastralDistrict:text',
    'field:text', 'parcelNumerator:text', 'parcelDenominator:text', 'officialAreaSquareMeters:number', 'officialDataDate:date', 'locationName:text',
  ]);
  assert.deepEqual(SITE_DATA_FORM_FIELDS.map(({ label }) => label).slice(0, 2), ['sites.fieldCountry', 'sites.fieldFederalState']);
  assert.equal(SITE_DATA_FORM_FIELDS.at(-1).label, 'sites.fieldLocationName');
  const { siteData, suggestion } = evaluateLookup({ lat: LAT, lng: LNG, features: lookupFeatures([parcelA]), status: STATUS, now: NOW });
  const values = formValuesOf(siteData);
  assert.equal(values.officialAreaSquareMeters, '10000');
  assert.equal(values.parcelNumerator, '117');
  assert.equal(formValuesOf({ officialAreaSquareMeters: null, field: 3 }).officialAreaSquareMeters, '');
  assert.equal(formValuesOf({ field: 3 }).field, '3');
  assert.equal(suggestionText(suggestion), 'Vorschlag aus der nächstgelegenen amtlichen Lagebezeichnung: Am Hang · Gewann · 42 m');
});

test('save: trimmed form, numerator required, reference only for the looked-up parcel', () => {
  const { siteData: looked } = evaluateLookup({ lat: LAT, lng: LNG, features: lookupFeatures([parcelA]), status: STATUS, now: NOW });
  const find = { id: 'f1', latitude: '50,6', longitude: 8.8 };
  const later = '2026-12-19T10:00:00.000Z';
  const save = (changes, options = {}) =>
    siteDataFromForm({ ...formValuesOf(looked), ...changes }, { find, suggestion: looked, previous: null, now: later, ...options });

  for (const numerator of ['', '   ']) {
    assert.throws(() => save({ parcelNumerator: numerator }), { message: 'Bitte einen Flurstück-Zähler eingeben.' });
  }

  const kept = save({ locationName: '  Am Hang Süd ', country: ' Deutschland ' });
  assert.deepEqual(kept, {
    ...looked, locationName: 'Am Hang Süd', latitude: 50.6, longitude: 8.8, updatedAt: later,
  });
  assert.equal(kept.determinedAt, NOW);

  const areas = [['0', null], ['', null], ['abc', null], [' 1520.5 ', 1520.5], ['1520,5', 1520.5]];
  for (const [text, value] of areas) assert.equal(save({ officialAreaSquareMeters: text }).officialAreaSquareMeters, value, text);

  // A corrected parcel is another parcel: its reference and official area are unknown.
  for (const change of [{ parcelNumerator: '118' }, { parcelDenominator: '2' }, { cadastralDistrict: 'Ostheim' }, { field: '4' }]) {
    const saved = save({ ...change, officialAreaSquareMeters: '10000' });
    assert.equal(saved.parcelReference, '', JSON.stringify(change));
    assert.equal(saved.officialAreaSquareMeters, null, JSON.stringify(change));
  }
  assert.equal(save({ parcelNumerator: ' 117 ' }).parcelReference, looked.parcelReference);

  // Without a suggestion the previous site data supplies the origin; without its time, now.
  const previous = { ...looked, determinedAt: '2025-01-01T00:00:00.000Z', sourceNameType: 'Flur', sourceNameDistanceMeters: 12 };
  const fromPrevious = save({}, { suggestion: null, previous });
  assert.deepEqual([fromPrevious.parcelReference, fromPrevious.determinedAt, fromPrevious.sourceNameType, fromPrevious.sourceNameDistanceMeters],
    [looked.parcelReference, '2025-01-01T00:00:00.000Z', 'Flur', 12]);
  const undated = save({}, { suggestion: null, previous: { ...previous, determinedAt: '' } });
  assert.equal(undated.determinedAt, later);
  // The suggestion wins over the previous data, even where it has no reference.
  const several = { ...looked, parcelNumerator: '', parcelReference: '', officialAreaSquareMeters: null };
  assert.equal(save({}, { suggestion: several, previous }).parcelReference, '');
  // Nothing to compare with: the area typed stays, no reference is invented.
  const bare = save({ officialAreaSquareMeters: '300' }, { suggestion: null, previous: null });
  assert.deepEqual([bare.parcelReference, bare.officialAreaSquareMeters, bare.determinedAt, bare.sourceNameDistanceMeters, bare.countryCode, bare.source],
    ['', 300, later, null, 'DE', 'geoportal-hessen']);
});
