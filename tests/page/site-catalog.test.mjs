// The site catalogue's pure logic: identity of Sites, labels, Sites made from saved site data,
// deleting and releasing, the assignment filters and the parcel check. Tables of cases.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  assignmentPlan, catalogExists, deletionPlan, editSite, migrateSites, newSiteId, readSiteCatalog, refreshSiteFromData,
  releasePlan, sameSite, selectedSiteId, siteFromData, siteKey, siteLabel, siteSummary, withSiteCatalog,
} from '../../www/js/sites/site-catalog.js';
import {
  DEFAULT_FILTERS, findRowText, isVisible, normalizeFilters, resetFilters, visibleFinds,
} from '../../www/js/sites/assignment-filters.js';
import { checkReport, chooseParcelFeature, classifyFinds } from '../../www/js/sites/parcel-check.js';

const NOW = '2026-09-01T10:00:00.000Z';
const LATER = '2026-09-02T10:00:00.000Z';

// Positions built from metres east and north of a point in Hessen.
const ORIGIN = { lat: 50.58, lng: 8.67 };
const METERS_PER_DEGREE = 111320;
const at = (east, north) => ({
  latitude: ORIGIN.lat + north / METERS_PER_DEGREE,
  longitude: ORIGIN.lng + east / (METERS_PER_DEGREE * Math.cos((ORIGIN.lat * Math.PI) / 180)),
});
const pair = (east, north) => {
  const { latitude, longitude } = at(east, north);
  return [longitude, latitude];
};
// A parcel 100 m × 100 m around the origin.
const SQUARE = { type: 'Polygon', coordinates: [[pair(-50, -50), pair(50, -50), pair(50, 50), pair(-50, 50), pair(-50, -50)]] };

const DATA_KEYED = {
  schemaVersion: 1, country: 'Deutschland', countryCode: 'DE', federalState: 'Hessen', administrativeRegion: 'Gießen',
  district: 'Landkreis Gießen', municipality: 'Lich', cadastralDistrict: 'Lich', field: '7', parcelNumerator: '41',
  parcelDenominator: '2', parcelReference: 'DEHE0612340070041__002', officialAreaSquareMeters: 5230,
  officialDataDate: '2025-11-03', locationName: 'Am Hohen Weg', ...at(0, 0), source: 'geoportal-hessen',
  determinedAt: '2026-08-30T08:00:00.000Z', updatedAt: '2026-08-30T08:00:00.000Z',
};
const DATA_PLAIN = {
  cadastralDistrict: 'Arnsburg', field: '3', parcelNumerator: '12', parcelDenominator: '', parcelReference: '',
  locationName: 'Klosterwiese', municipality: 'Lich', ...at(400, 0), determinedAt: '2026-08-29T08:00:00.000Z',
};
// Imported data that names no parcel at all.
const DATA_BARE = { municipality: 'Lich', locationName: 'Feldweg', ...at(900, 0) };

const counter = () => {
  let next = 0;
  return () => `site-${(next += 1)}`;
};
const byId = (list) => Object.fromEntries(list.map((entry) => [entry.id, entry]));
const applied = (finds, updates) => {
  const changed = byId(updates);
  return finds.map((find) => changed[find.id] ?? find);
};

describe('site identity', () => {
  test('the key is the reference trimmed and upper-cased', () => {
    assert.equal(siteKey({ parcelReference: '  dehe06x ' }), 'DEHE06X');
    assert.equal(siteKey({}), '');
    assert.equal(siteKey(null), '');
  });
  const parcel = (reference, district, field, numerator, denominator) => ({
    parcelReference: reference, cadastralDistrict: district, field, parcelNumerator: numerator, parcelDenominator: denominator,
  });
  const cases = [
    ['equal keys, any case or blanks', parcel('dehe1 ', 'A', '1', '5', ''), parcel('DEHE1', 'B', '2', '6', ''), true],
    ['different keys despite equal parcel texts', parcel('DEHE1', 'A', '1', '5', ''), parcel('DEHE2', 'A', '1', '5', ''), false],
    ['one key missing: the parcel texts decide', parcel('', 'A', '1', '5', '2'), parcel('DEHE2', 'A', '1', '5', '2'), true],
    ['one key missing and another denominator', parcel('', 'A', '1', '5', '2'), parcel('DEHE2', 'A', '1', '5', ''), false],
    ['no keys, equal texts as trimmed texts', parcel('', 'A', 1, '5 ', null), parcel(null, 'A', '1', '5', ''), true],
    ['no keys, another field', parcel('', 'A', '1', '5', ''), parcel('', 'A', '2', '5', ''), false],
    ['no keys and no parcel number are not the same Site', parcel('', '', '', '', ''), parcel('', '', '', '', ''), false],
    ['no keys, equal district and field but no parcel number', parcel('', 'A', '1', '', ''), parcel('', 'A', '1', '', ''), false],
    ['a missing record', parcel('DEHE1', 'A', '1', '5', ''), null, false],
  ];
  for (const [name, a, b, expected] of cases) {
    test(name, () => {
      assert.equal(sameSite(a, b), expected);
      assert.equal(sameSite(b, a), expected);
    });
  }
});

describe('Sites from site data, labels and editing', () => {
  test('a new Site takes the data with defaults and the place name as its name', () => {
    const site = siteFromData(DATA_PLAIN, { id: 'x', now: NOW });
    assert.deepEqual(site, {
      id: 'x', schemaVersion: 1, name: 'Klosterwiese', country: 'Deutschland', countryCode: 'DE', federalState: '',
      administrativeRegion: '', district: '', municipality: 'Lich', cadastralDistrict: 'Arnsburg', field: '3',
      parcelNumerator: '12', parcelDenominator: '', parcelReference: '', officialDataDate: '', locationName: 'Klosterwiese',
      officialAreaSquareMeters: null, latitude: DATA_PLAIN.latitude, longitude: DATA_PLAIN.longitude, source: 'geoportal-hessen',
      createdAt: '2026-08-29T08:00:00.000Z', updatedAt: NOW,
    });
  });
  test('the creation time comes from the data, else its determination, else now', () => {
    const created = (data) => siteFromData(data, { id: 'x', now: NOW }).createdAt;
    assert.equal(created({ createdAt: 'C', determinedAt: 'D' }), 'C');
    assert.equal(created({ determinedAt: 'D' }), 'D');
    assert.equal(created({}), NOW);
  });
  test('refreshing replaces everything but the id and the creation time', () => {
    const site = { ...siteFromData(DATA_KEYED, { id: 'keep', now: NOW }), name: 'Mein Acker', createdAt: 'first' };
    const refreshed = refreshSiteFromData(site, { ...DATA_KEYED, municipality: 'Hungen' }, LATER);
    assert.deepEqual(
      [refreshed.id, refreshed.createdAt, refreshed.updatedAt, refreshed.name, refreshed.municipality],
      ['keep', 'first', LATER, 'Am Hohen Weg', 'Hungen'],
    );
  });
  const labels = [
    ['full parcel', { name: 'Acker', cadastralDistrict: 'Lich', field: '7', parcelNumerator: '41', parcelDenominator: '2' }, 'Acker · Lich · Flur 7 · Flst. 41/2'],
    ['place name when unnamed, no denominator', { locationName: 'Am Weg', cadastralDistrict: 'Lich', parcelNumerator: '41' }, 'Am Weg · Lich · Flst. 41'],
    ['empty parts left out', { name: ' ', field: '3' }, 'Flur 3'],
    ['nothing at all', {}, ''],
  ];
  for (const [name, site, expected] of labels) test(`label: ${name}`, () => assert.equal(siteLabel(site), expected));
  test('the summary: name, where the parcel lies, the assigned count', () => {
    const site = siteFromData(DATA_KEYED, { id: 'x', now: NOW });
    assert.deepEqual(siteSummary(site, 3), ['Am Hohen Weg', 'Lich · Lich · Flur 7 · Flurstück 41/2', 'Zugeordnete Funde: 3']);
    assert.deepEqual(siteSummary({}, 0), ['Fundstelle', 'Zugeordnete Funde: 0']);
  });
  test('editing trims, reads the area and leaves reference and position alone', () => {
    const site = siteFromData(DATA_KEYED, { id: 'x', now: NOW });
    const values = { name: '  Acker ', field: ' 8 ', officialAreaSquareMeters: '1200,5', parcelReference: 'changed', latitude: 1 };
    const edited = editSite(site, values, LATER);
    assert.deepEqual(
      [edited.name, edited.field, edited.officialAreaSquareMeters, edited.parcelReference, edited.latitude, edited.municipality, edited.updatedAt],
      ['Acker', '8', 1200.5, DATA_KEYED.parcelReference, DATA_KEYED.latitude, 'Lich', LATER],
    );
    for (const area of ['', '0', 0, 'abc']) assert.equal(editSite(site, { officialAreaSquareMeters: area }, LATER).officialAreaSquareMeters, null);
  });
  test('the catalogue in the settings record', () => {
    assert.deepEqual(readSiteCatalog({}), []);
    assert.equal(catalogExists({}), false);
    const settings = { siteCatalog: { schemaVersion: 1, sites: [{ id: 'a' }, null, { id: '' }, { name: 'no id' }, { id: 'a', name: 'twice' }, { id: 'b' }] } };
    assert.deepEqual(readSiteCatalog(settings), [{ id: 'a' }, { id: 'b' }]);
    assert.equal(catalogExists({ siteCatalog: { schemaVersion: 1, sites: [] } }), true);
    assert.deepEqual(withSiteCatalog({ language: 'de' }, [{ id: 'a' }]), { language: 'de', siteCatalog: { schemaVersion: 1, sites: [{ id: 'a' }] } });
  });
  test('a new id is a UUID, or a time-based id where the page has no UUID generator', () => {
    assert.match(newSiteId(), /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    const original = Object.getOwnPropertyDescriptor(globalThis, 'crypto');
    Object.defineProperty(globalThis, 'crypto', { value: {}, configurable: true });
    try {
      assert.match(newSiteId(), /^site_\d+_[0-9a-z]+$/);
    } finally {
      Object.defineProperty(globalThis, 'crypto', original);
    }
  });
  test('the selection stays while its Site exists', () => {
    const sites = [{ id: 'a' }, { id: 'b' }];
    assert.equal(selectedSiteId(sites, 'b'), 'b');
    assert.equal(selectedSiteId(sites, 'gone'), 'a');
    assert.equal(selectedSiteId([], 'a'), null);
  });
});

describe('migration', () => {
  const migrate = (options) => migrateSites({ now: NOW, makeId: counter(), ...options });
  // The pass after this one, over its result, with the catalogue now stored.
  const again = (first, finds, options = {}) => migrateSites({
    sites: first.sites, finds: applied(finds, first.findUpdates), catalogExisted: true, now: LATER, makeId: () => 'never', ...options,
  });

  test('without a catalogue every parcel becomes one Site and every find gets its link', () => {
    const finds = [
      { id: 'f1', siteData: DATA_KEYED },
      { id: 'f2', siteData: { ...DATA_KEYED, parcelReference: ` ${DATA_KEYED.parcelReference.toLowerCase()} `, locationName: 'Anders' } },
      { id: 'f3', siteData: DATA_PLAIN },
      { id: 'f4', siteData: { ...DATA_PLAIN, locationName: 'Wiese' } },
      { id: 'f5', siteData: null },
      { id: 'f6', siteData: DATA_KEYED, siteId: 'chosen-by-hand' },
      { id: 'shared:f7', siteData: { ...DATA_PLAIN, parcelNumerator: '99' } },
    ];
    const result = migrate({ sites: [], finds, catalogExisted: false });
    assert.equal(result.catalogChanged, true);
    assert.deepEqual(result.sites.map((site) => [site.id, site.name]), [['site-1', 'Am Hohen Weg'], ['site-2', 'Klosterwiese']]);
    assert.deepEqual(result.findUpdates.map((find) => [find.id, find.siteId, find.updatedAt]),
      [['f1', 'site-1', NOW], ['f2', 'site-1', NOW], ['f3', 'site-2', NOW], ['f4', 'site-2', NOW]]);
    const second = again(result, finds);
    assert.deepEqual([second.catalogChanged, second.findUpdates, second.sites], [false, [], result.sites]);
  });

  test('the preferred find determines its Site anew, keeping id and creation time', () => {
    const site = { ...siteFromData(DATA_KEYED, { id: 'kept', now: 'old' }), name: 'Mein Acker', createdAt: 'first' };
    const finds = [{ id: 'f1', siteId: 'kept', siteData: { ...DATA_KEYED, field: '8' } }];
    const result = migrate({ sites: [site], finds, catalogExisted: true, preferredFindId: 'f1' });
    assert.equal(result.catalogChanged, true);
    assert.deepEqual(result.findUpdates, []);
    const [refreshed] = result.sites;
    assert.deepEqual([refreshed.id, refreshed.createdAt, refreshed.name, refreshed.field, refreshed.updatedAt], ['kept', 'first', 'Am Hohen Weg', '8', NOW]);
    const second = again(result, finds, { preferredFindId: 'f1' });
    assert.deepEqual([second.catalogChanged, second.sites], [false, result.sites]);
  });

  test('saved data with the reference of an existing Site updates it instead of adding one', () => {
    const site = siteFromData(DATA_KEYED, { id: 'kept', now: 'old' });
    const finds = [{ id: 'f1', siteData: { ...DATA_KEYED, parcelReference: DATA_KEYED.parcelReference.toLowerCase(), locationName: 'Neu' } }];
    const result = migrate({ sites: [site], finds, catalogExisted: true, preferredFindId: 'f1' });
    assert.deepEqual(result.sites.map((entry) => [entry.id, entry.name]), [['kept', 'Neu']]);
    assert.deepEqual(result.findUpdates.map((find) => find.siteId), ['kept']);
  });

  test('site data without a reference joins its Site on every pass instead of adding one', () => {
    const site = siteFromData(DATA_PLAIN, { id: 'plain', now: 'old' });
    const finds = [
      { id: 'f1', siteData: DATA_KEYED },
      { id: 'f2', siteId: 'plain', siteData: DATA_PLAIN },
      { id: 'f3', siteData: { ...DATA_PLAIN, parcelReference: '' } },
    ];
    const first = migrate({ sites: [site], finds, catalogExisted: true, preferredFindId: 'f1' });
    assert.deepEqual(first.sites.map((entry) => entry.id), ['plain', 'site-1']);
    assert.deepEqual(first.findUpdates.map((find) => [find.id, find.siteId]), [['f1', 'site-1'], ['f3', 'plain']]);
    const second = again(first, finds, { preferredFindId: 'f1' });
    assert.deepEqual([second.catalogChanged, second.findUpdates, second.sites.length], [false, [], 2]);
  });

  test('data naming no parcel makes one Site, which its find then keeps', () => {
    const finds = [{ id: 'f1', siteData: DATA_BARE }, { id: 'f2', siteData: DATA_BARE }];
    const first = migrate({ sites: [], finds, catalogExisted: false });
    assert.deepEqual(first.findUpdates.map((find) => [find.id, find.siteId]), [['f1', 'site-1'], ['f2', 'site-2']]);
    for (const preferredFindId of [null, 'f1']) {
      const second = again(first, finds, { preferredFindId });
      assert.deepEqual([second.catalogChanged, second.findUpdates, second.sites], [false, [], first.sites], `preferred ${preferredFindId}`);
    }
  });

  test('with a catalogue and no preferred find, orphaned site data becomes a Site and nothing is erased', () => {
    const site = siteFromData(DATA_KEYED, { id: 'keyed', now: 'old' });
    const finds = [
      { id: 'released', siteId: null, siteData: DATA_KEYED },
      { id: 'synced', siteData: DATA_PLAIN },
      { id: 'synced-too', siteData: { ...DATA_PLAIN, locationName: 'Andere Schreibung' } },
      { id: 'other-site', siteId: 'elsewhere', siteData: { ...DATA_PLAIN, parcelNumerator: '13' } },
      { id: 'bare', siteData: DATA_BARE },
    ];
    const result = migrate({ sites: [site], finds, catalogExisted: true });
    assert.equal(result.catalogChanged, true);
    assert.deepEqual(result.sites.map((entry) => [entry.id, entry.parcelNumerator]), [['keyed', '41'], ['site-1', '12']]);
    assert.deepEqual(result.findUpdates.map((find) => [find.id, find.siteId, find.siteData]), [['synced', 'site-1', DATA_PLAIN], ['synced-too', 'site-1', finds[2].siteData]]);
    const second = again(result, finds);
    assert.deepEqual([second.catalogChanged, second.findUpdates], [false, []]);
  });

  test('without migration nothing changes', () => {
    const finds = [{ id: 'f1', siteData: DATA_KEYED }];
    const result = migrate({ sites: [], finds, catalogExisted: false, migrate: false });
    assert.deepEqual(result, { sites: [], catalogChanged: false, findUpdates: [] });
  });
});

describe('deleting and releasing', () => {
  const keyed = siteFromData(DATA_KEYED, { id: 'keyed', now: NOW });
  const bare = siteFromData(DATA_BARE, { id: 'bare', now: NOW });

  test('deleting is refused while a find is assigned', () => {
    const plan = deletionPlan(keyed, [{ id: 'f1', siteId: 'keyed', siteData: DATA_KEYED }, { id: 'f2', siteId: 'other' }], NOW);
    assert.deepEqual(plan, { refused: 1, findUpdates: [] });
  });

  const cases = [
    // [name, site, finds, ids whose site data is removed]
    ['data with the reference, any case; others kept', keyed, [
      { id: 'same', siteData: DATA_KEYED },
      { id: 'lower', siteId: 'elsewhere', siteData: { ...DATA_KEYED, parcelReference: DATA_KEYED.parcelReference.toLowerCase() } },
      { id: 'plain', siteData: DATA_PLAIN },
      { id: 'none', siteData: null },
    ], ['same', 'lower']],
    ['a Site naming no parcel takes no unrelated find with empty parcel texts', bare, [
      { id: 'bare', siteData: DATA_BARE },
      { id: 'empty', siteData: { municipality: 'Hungen' } },
    ], []],
  ];
  for (const [name, site, finds, expected] of cases) {
    test(`deleting: ${name}`, () => {
      const plan = deletionPlan(site, finds, NOW);
      assert.equal(plan.refused, 0);
      assert.deepEqual(plan.findUpdates.map((find) => find.id), expected);
      for (const update of plan.findUpdates) {
        const before = finds.find((find) => find.id === update.id);
        assert.deepEqual(update, { ...before, siteData: null, updatedAt: NOW });
      }
    });
  }

  test('releasing and assigning', () => {
    const finds = [{ id: 'a', siteId: 'keyed' }, { id: 'b', siteId: 'keyed' }, { id: 'c', siteId: 'other' }, { id: 'd', siteId: null }];
    assert.deepEqual(releasePlan(keyed, finds, null, NOW).map((find) => [find.id, find.siteId]), [['a', null], ['b', null]]);
    assert.deepEqual(releasePlan(keyed, finds, ['b', 'c'], NOW).map((find) => find.id), ['b']);
    const plan = assignmentPlan(keyed, finds, ['a', 'c', 'd'], NOW);
    assert.equal(plan.otherSite, 1);
    assert.deepEqual(plan.findUpdates.map((find) => [find.id, find.siteId, find.updatedAt]), [['a', 'keyed', NOW], ['c', 'keyed', NOW], ['d', 'keyed', NOW]]);
  });
});

describe('assignment filters', () => {
  const radii = [
    [undefined, '1000'], ['', ''], ['50', '50'], [100, '100'], [' 250 ', '250'], ['500', '500'], [1000, '1000'],
    [75, '1000'], ['75', '1000'], [null, '1000'], ['weit', '1000'], [false, '1000'],
  ];
  for (const [stored, expected] of radii) {
    test(`a stored radius of ${JSON.stringify(stored)} reads as ${JSON.stringify(expected)}`, () => {
      assert.equal(normalizeFilters(stored === undefined ? {} : { radius: stored }).radius, expected);
    });
  }
  test('defaults, reading and resetting', () => {
    assert.deepEqual(normalizeFilters(null), DEFAULT_FILTERS);
    assert.deepEqual(normalizeFilters({ from: ' 2026-01-01 ', unassigned: true, parcelOnly: 'yes', categoryId: null }),
      { ...DEFAULT_FILTERS, from: '2026-01-01', unassigned: true });
    assert.deepEqual(resetFilters(), { ...DEFAULT_FILTERS, radius: '' });
  });

  const site = { ...siteFromData(DATA_KEYED, { id: 'site', now: NOW }) };
  const FINDS = [
    { id: 'near', title: 'Kreuzer', fundDate: '2026-08-27', fundDateTime: '2026-08-27T14:00', categoryId: 'coins', ownerId: 'o1', ...at(30, 0) },
    { id: 'far', title: 'Knopf', fundDate: '2026-08-01', fundDateTime: '2026-08-01', categoryId: 'buttons', ...at(600, 0), siteId: 'other' },
    { id: 'text', title: 'Plombe', fundDateTime: '2026-08-27T09:00', categoryId: 'coins', latitude: String(at(0, 80).latitude), longitude: String(at(0, 80).longitude).replace('.', ','), siteId: 'site' },
    { id: 'nogps', title: '', fundDate: '2025-12-31', ownerId: 'o1', siteData: { parcelReference: DATA_KEYED.parcelReference.toLowerCase() } },
    { id: 'undated', title: 'Ring', categoryId: 'coins', ...at(5, 5), siteData: { parcelReference: '' } },
  ];
  const cases = [
    // [name, filters, site, check results, expected ids newest first]
    ['radius off shows everything, newest first', { radius: '' }, site, null, ['near', 'text', 'far', 'nogps', 'undated']],
    ['the default radius of 1000 m needs both positions', {}, site, null, ['near', 'text', 'far', 'undated']],
    ['radius 50', { radius: '50' }, site, null, ['near', 'undated']],
    ['radius 50 with a Site without valid position shows nothing', { radius: '50' }, { ...site, latitude: null, longitude: '' }, null, []],
    ['radius 100 with a Site outside the globe shows nothing', { radius: '100' }, { ...site, latitude: 91 }, null, []],
    ['date range, inclusive, by date or the date of the find time', { radius: '', from: '2026-08-02', to: '2026-08-27' }, site, null, ['near', 'text']],
    ['only an upper date keeps the undated', { radius: '', to: '2026-01-01' }, site, null, ['nogps', 'undated']],
    ['category', { radius: '', categoryId: 'coins' }, site, null, ['near', 'text', 'undated']],
    ['Owner', { radius: '', ownerId: 'o1' }, site, null, ['near', 'nogps']],
    ['unassigned', { radius: '', unassigned: true }, site, null, ['near', 'nogps', 'undated']],
    ['parcel only: assigned here or with the Site key; no check yet', { radius: '', parcelOnly: true }, site, null, ['text', 'nogps']],
    ['parcel only with a check', { radius: '', parcelOnly: true }, site, new Map([['near', 'inside'], ['undated', 'boundary'], ['far', 'outside']]), ['near', 'text', 'nogps', 'undated']],
    ['parcel only, check results as an object', { radius: '', parcelOnly: true }, site, { far: 'boundary' }, ['text', 'far', 'nogps']],
    ['parcel only on a Site without reference: empty keys do not match', { radius: '', parcelOnly: true }, { ...site, parcelReference: '' }, null, ['text']],
  ];
  for (const [name, filters, forSite, checkResults, expected] of cases) {
    test(name, () => {
      assert.deepEqual(visibleFinds(FINDS, { site: forSite, filters, checkResults }).map((find) => find.id), expected);
      for (const find of FINDS) assert.equal(isVisible(find, { site: forSite, filters, checkResults }), expected.includes(find.id), find.id);
    });
  }

  const rows = [
    ['title and date', { title: 'Kreuzer', fundDate: '2026-08-27' }, null, 'Kreuzer · 2026-08-27'],
    ['no title, no date', { title: ' ' }, null, 'Unbekannter Fund · —'],
    ['inside and assigned here', { title: 'Ring', fundDate: '2026-08-01', siteId: 'site' }, 'inside', 'Ring · 2026-08-01 · ✓ im Flurstück · ✓ bereits zugeordnet'],
    ['boundary and another Site', { title: 'Ring', fundDate: '2026-08-01', siteId: 'other' }, 'boundary', 'Ring · 2026-08-01 · ⚠ Grenzbereich · ⚠ andere Fundstelle'],
    ['outside says nothing', { title: 'Ring', fundDate: '2026-08-01' }, 'outside', 'Ring · 2026-08-01'],
    ['the stored untitled text', { title: 'Ohne Titel', fundDate: '2026-08-01' }, null, 'Ohne Titel · 2026-08-01'],
  ];
  for (const [name, find, check, expected] of rows) test(`row: ${name}`, () => assert.equal(findRowText(find, { site, check }), expected));
});

describe('parcel check', () => {
  const feature = (reference, geometry) => ({ type: 'Feature', properties: { nationalCadastralReference: reference }, geometry });
  const elsewhere = { type: 'Polygon', coordinates: [[pair(500, 500), pair(600, 500), pair(600, 600), pair(500, 500)]] };
  const site = { ...siteFromData(DATA_KEYED, { id: 'site', now: NOW }), ...at(10, 10) };

  test('the parcel is the one with the Site key, else the one holding the Site position', () => {
    const features = [feature('OTHER', SQUARE), feature(` ${DATA_KEYED.parcelReference.toLowerCase()}`, elsewhere)];
    assert.equal(chooseParcelFeature(features, site), features[1]);
    assert.equal(chooseParcelFeature(features, { ...site, parcelReference: '' }), features[0]);
    assert.equal(chooseParcelFeature([feature('X', elsewhere), feature('Y', SQUARE)], site).properties.nationalCadastralReference, 'Y');
    for (const [features2, forSite] of [[[feature('X', elsewhere)], site], [[feature('X', SQUARE)], { ...site, latitude: null }], [[], site]]) {
      assert.throws(() => chooseParcelFeature(features2, forSite), { message: 'Das amtliche Flurstückspolygon wurde nicht gefunden.' });
    }
  });

  test('finds near the edge are boundary on either side', () => {
    const finds = [
      ['outside10', 60, 0], ['inside10', 40, 0], ['inside30', 20, 0], ['outside30', 80, 0], ['corner', -55, 55], ['centre', 0, 0],
    ].map(([id, east, north]) => ({ id, ...at(east, north) }));
    finds.push({ id: 'nogps', latitude: null, longitude: 8.6 }, { id: 'empty', latitude: '', longitude: '' }, { id: 'text', latitude: String(at(0, 0).latitude), longitude: String(at(0, 0).longitude) });
    const { results, counts } = classifyFinds(finds, SQUARE);
    assert.deepEqual(Object.fromEntries(results), {
      outside10: 'boundary', inside10: 'boundary', inside30: 'inside', outside30: 'outside', corner: 'boundary', centre: 'inside',
      nogps: 'noGps', empty: 'noGps', text: 'inside',
    });
    assert.deepEqual(counts, { inside: 3, boundary: 3, outside: 1, noGps: 2 });
    assert.equal(checkReport(counts), 'Prüfung abgeschlossen. Der Flurstücksfilter wurde nicht automatisch aktiviert. Auf dem Flurstück: 3 · Grenzbereich bis 10 m: 3 · Außerhalb: 1 · Ohne GPS: 2');
  });

  test('a hole of the parcel is outside it', () => {
    const holed = { type: 'MultiPolygon', coordinates: [[SQUARE.coordinates[0], [pair(-30, -30), pair(30, -30), pair(30, 30), pair(-30, 30)]]] };
    const { results } = classifyFinds([{ id: 'hole', ...at(0, 0) }, { id: 'ring', ...at(-40, 0) }], holed);
    assert.deepEqual(Object.fromEntries(results), { hole: 'outside', ring: 'boundary' });
  });
});
