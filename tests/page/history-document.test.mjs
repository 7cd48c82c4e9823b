// The timeline's document: which documents pass the check and with which message the others fail,
// the half-degree region of a position and the issuer key.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { message } from '../../www/js/i18n/index.js';
import {
  emptyHistory, HISTORY_FORMAT, HISTORY_VERSION, issuerKey, regionOf, validateHistory,
} from '../../www/js/history/history-document.js';

const event = (extra = {}) => ({ id: 'Q42', year: 1763, title: 'Frieden von Hubertusburg', ...extra });
const withEvents = (...events) => ({ ...emptyHistory(), events });

describe('the history document check', () => {
  test('the empty document and a full one pass and come back as they are', () => {
    assert.deepEqual(emptyHistory(), { format: HISTORY_FORMAT, version: HISTORY_VERSION, events: [], settings: { research: {} }, updatedAt: null });
    const full = {
      ...withEvents(
        event({ sourceUrl: 'https://de.wikipedia.org/wiki/Frieden_von_Hubertusburg', date: '+1763-02-15T00:00:00Z', precision: 11, scopes: ['global'] }),
        event({ id: 'wiki:de:1763:0a1b2c3d', regions: ['48.25,16.25'], issuers: ['habsburg'], hidden: true, license: 'CC BY-SA 4.0', source: 'Wikipedia' }),
        event({ id: 'wiki:en:9:ffffffff', year: 2100, sourceUrl: '' }),
      ),
      settings: { research: { 1763: { prompt: 'Frage', answer: 'Antwort', updatedAt: '2026-01-01T00:00:00.000Z' } } },
      updatedAt: '2026-01-01T00:00:00.000Z',
    };
    assert.equal(validateHistory(full), full);
    assert.ok(validateHistory({ ...emptyHistory(), settings: {} }));
  });

  const cases = [
    ['another version of the format', { ...emptyHistory(), version: 2 }, 'history.unsupportedVersion'],
    ['another format', { ...emptyHistory(), format: 'quarnel-fundgaenge' }, 'history.invalidFormat'],
    ['no document at all', null, 'history.invalidFormat'],
    ['a list', [], 'history.invalidFormat'],
    ['events that are not a list', { ...emptyHistory(), events: {} }, 'history.invalidFormat'],
    ['settings that are not a record', { ...emptyHistory(), settings: [] }, 'history.invalidFormat'],
    ['research that is not a record', { ...emptyHistory(), settings: { research: 'x' } }, 'history.invalidFormat'],
    ['an event that is not a record', withEvents('Q1'), 'history.invalidEvent'],
    ['a Q id with a leading zero', withEvents(event({ id: 'Q042' })), 'history.invalidEvent'],
    ['a Q id without number', withEvents(event({ id: 'Q' })), 'history.invalidEvent'],
    ['a wiki id of another language', withEvents(event({ id: 'wiki:fr:12:0a1b2c3d' })), 'history.invalidEvent'],
    ['a wiki number of five digits', withEvents(event({ id: 'wiki:de:12345:0a1b2c3d' })), 'history.invalidEvent'],
    ['a wiki number with a leading zero', withEvents(event({ id: 'wiki:de:0763:0a1b2c3d' })), 'history.invalidEvent'],
    ['a wiki hash in capitals', withEvents(event({ id: 'wiki:de:12:0A1B2C3D' })), 'history.invalidEvent'],
    ['a wiki hash of seven digits', withEvents(event({ id: 'wiki:de:12:0a1b2c3' })), 'history.invalidEvent'],
    ['an id with text after it', withEvents(event({ id: 'Q42 ' })), 'history.invalidEvent'],
    ['a repeated id', withEvents(event(), event({ title: 'Anderes' })), 'history.invalidEvent'],
    ['the year 0', withEvents(event({ year: 0 })), 'history.invalidEvent'],
    ['the year 2101', withEvents(event({ year: 2101 })), 'history.invalidEvent'],
    ['a year as text', withEvents(event({ year: '1763' })), 'history.invalidEvent'],
    ['a fractional year', withEvents(event({ year: 1763.5 })), 'history.invalidEvent'],
    ['a blank title', withEvents(event({ title: '  ' })), 'history.invalidEvent'],
    ['a date without day', withEvents(event({ date: '1763-02' })), 'history.invalidEvent'],
    ['regions that are no list', withEvents(event({ regions: '48.25,16.25' })), 'history.invalidEvent'],
    ['an http source link', withEvents(event(), event({ id: 'Q7', sourceUrl: 'http://example.org/' })), 'history.invalidLink'],
    ['a source link that is no address', withEvents(event({ sourceUrl: 'https//x' })), 'history.invalidLink'],
    ['a source link of another scheme', withEvents(event({ sourceUrl: 'javascript:alert(1)' })), 'history.invalidLink'],
  ];
  for (const [name, doc, key] of cases) {
    test(`${name} fails with ${key}`, () => {
      assert.throws(() => validateHistory(doc), (error) => error.message === message(key) && error.key === key);
    });
  }
});

describe('the region of a position', () => {
  const cases = [
    [48.2082, 16.3738, { lat: 48.25, lng: 16.25, key: '48.25,16.25' }],
    ['48,2082', '16.3738', { lat: 48.25, lng: 16.25, key: '48.25,16.25' }],
    [0, 0, { lat: 0.25, lng: 0.25, key: '0.25,0.25' }],
    [-0.1, -179.9, { lat: -0.25, lng: -179.75, key: '-0.25,-179.75' }],
    [48.5, 16.5, { lat: 48.75, lng: 16.75, key: '48.75,16.75' }],
    [90, 180, { lat: 89.75, lng: 179.75, key: '89.75,179.75' }],
    [-90, -180, { lat: -89.75, lng: -179.75, key: '-89.75,-179.75' }],
    [90.01, 0, null],
    [0, -180.5, null],
    [null, 16, null],
    [48, undefined, null],
    ['', 16, null],
    ['Nord', 16, null],
    [Number.NaN, 16, null],
  ];
  for (const [lat, lng, region] of cases) {
    test(`${String(lat)}, ${String(lng)}`, () => assert.deepEqual(regionOf(lat, lng), region));
  }
});

test('issuer keys are trimmed, NFKC-normalised and lower-case', () => {
  assert.equal(issuerKey('  Heiliges Römisches Reich '), 'heiliges römisches reich');
  assert.equal(issuerKey('Ｋａｒｌ\u2163'), 'karliv');
  assert.equal(issuerKey('Ha\u0308nnover'), 'hännover');
  assert.equal(issuerKey(null), '');
});
