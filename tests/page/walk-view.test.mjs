// What the walks view and the walk maps compute: durations, distances, the search time and the
// titles it gives, the count line, the width of a track two metres wide, the years of a Walk's
// finds, the walk map's background and which Walks' tracks the map view draws. The local time is
// Berlin's.
import assert from 'node:assert/strict';
import { test } from 'node:test';
process.env.TZ = 'Europe/Berlin';

const {
  boundsTitle, countLine, formatDuration, formatMeters, mapTrackWalkIds, searchStopCount, timeBounds, trackDistance, trackWidthPixels,
  walkCard, walkListDistance, walkMapLayer, walkRepresentativeYear, walkYearExtent, walkYearRange,
} = await import('../../www/js/walkview/walk-format.js');

const MINUTE = 60_000;
const T0 = Date.UTC(2026, 4, 2, 8);

test('durations: whole minutes, from an hour on as hours and minutes; nothing without both bounds or backwards', () => {
  const cases = [
    [59.6 * MINUTE, '1:00 h'],
    [59.4 * MINUTE, '59 min'],
    [0, '0 min'],
    [29.5 * MINUTE, '30 min'],
    [125 * MINUTE, '2:05 h'],
    [(10 * 60 + 59.7) * MINUTE, '11:00 h'],
  ];
  for (const [length, text] of cases) assert.equal(formatDuration(T0, T0 + length), text, `${length / MINUTE} min`);
  assert.equal(formatDuration(T0, T0 - MINUTE), '');
  assert.equal(formatDuration(null, T0), '');
  assert.equal(formatDuration(T0, undefined), '');
});

test('track distance: haversine over the timed points in time order; the walk list prefers the optimized distance', () => {
  const degree = 111_194.93;
  // Out of time order and with a point without time: the path is 0 → 1 → 2 thousandths north.
  const track = [
    { latitude: 48.002, longitude: 13, time: 3 },
    { latitude: 48, longitude: 13, time: 1 },
    { lat: 48.001, lng: 13, timestamp: 2 },
    { latitude: 50, longitude: 13 },
    { latitude: 'x', longitude: 13, time: 4 },
  ];
  assert.ok(Math.abs(trackDistance(track) - 0.002 * degree) < 0.01);
  // Back and forth counts both ways.
  const there = [{ latitude: 48, longitude: 13, time: 1 }, { latitude: 49, longitude: 13, time: 2 }, { latitude: 48, longitude: 13, time: 3 }];
  assert.ok(Math.abs(trackDistance(there) - 2 * degree) < 0.1);
  assert.equal(trackDistance([]), 0);

  const cases = [
    [{ stats: { optimizedDistanceMeters: 812.4 }, track: there }, 812.4],
    [{ stats: {}, track: there }, trackDistance(there)],
    [{ stats: { optimizedDistanceMeters: null }, track: there.slice(0, 1) }, null],
    [null, null],
  ];
  for (const [summary, meters] of cases) assert.equal(walkListDistance(summary), meters, JSON.stringify(summary?.stats));

  const shown = [
    [1234.5, 'de', '1.235 m'],
    [1234.4, 'en', '1,234 m'],
    [999.6, 'de', '1.000 m'],
    [12, 'de', '12 m'],
    [null, 'de', ''],
  ];
  for (const [meters, locale, text] of shown) assert.equal(formatMeters(meters, { locale }), text);
});

test('search time: the lab\'s trim times, else start and end moved in by the trims; backwards means none', () => {
  const walk = { id: 'w1', startedAt: '2026-05-02T08:00:00Z', endedAt: '2026-05-02T11:00:00Z', trimStartSec: 600, trimEndSec: 1800 };
  assert.deepEqual(timeBounds(walk), { start: T0 + 10 * MINUTE, end: T0 + 150 * MINUTE });
  const lab = { stats: { trimStartTime: T0 + 5 * MINUTE, trimEndTime: new Date(T0 + 65 * MINUTE).toISOString() } };
  assert.deepEqual(timeBounds(walk, lab), { start: T0 + 5 * MINUTE, end: T0 + 65 * MINUTE });
  assert.deepEqual(timeBounds({ ...walk, trimStartSec: 'abc', trimEndSec: -5 }), { start: T0, end: T0 + 180 * MINUTE });
  assert.deepEqual(timeBounds({ ...walk, endedAt: null }), { start: T0 + 10 * MINUTE, end: null });
  assert.equal(timeBounds({ ...walk, trimStartSec: 7200, trimEndSec: 7200 }), null);

  const titles = [
    [walk, null, '02.05.26 · 10:10–12:30'],
    [walk, lab, '02.05.26 · 10:05–11:05'],
    [{ ...walk, endedAt: '' }, null, '02.05.26 · 10:10'],
    // Trims that cross: the Walk's own times.
    [{ ...walk, trimStartSec: 7200, trimEndSec: 7200 }, null, '02.05.26 · 10:00–13:00'],
    [{ id: 'legacy-day:2026-05-01', startedAt: '2026-05-01T09:10:00', endedAt: '2026-05-01T11:55:00' }, null, '01.05.26 · ganzer Tag'],
    [{ id: 'w2', startedAt: null }, null, 'Fundgang w2'],
  ];
  for (const [entry, summary, title] of titles) assert.equal(boundsTitle(entry, timeBounds(entry, summary)), title, JSON.stringify(entry));
});

test('count line: finds and further search stops in their plural forms, "—" without a lab result', () => {
  const cases = [
    [1, 0, '1 Fund + 0 weitere Suchstopps'],
    [1, 1, '1 Fund + 1 weiterer Suchstopp'],
    [3, 2, '3 Funde + 2 weitere Suchstopps'],
    [0, null, '0 Funde + — weitere Suchstopps'],
  ];
  for (const [finds, stops, line] of cases) assert.equal(countLine(finds, stops), line);
  const track = [{ kind: 'gps' }, { kind: 'motion-stop' }, { kind: 'find-stop' }, { kind: 'motion-stop' }];
  assert.equal(searchStopCount({ track }), 2);
  assert.equal(searchStopCount({ track: [] }), 0);
  assert.equal(searchStopCount(null), null);
});

test('a walk card: title from the search time, counts, Owner or "keine Zuordnung", duration and distance', () => {
  const owners = new Map([['o1', { id: 'o1', name: 'Hof <Meier>' }]]);
  const walk = {
    id: 'w1', startedAt: '2026-05-02T08:00:00Z', endedAt: '2026-05-02T09:00:00Z', trimStartSec: 90, trimEndSec: 0, ownerId: 'o1', findCount: 2,
  };
  const summary = { stats: { optimizedDistanceMeters: 1530.2 }, track: [{ kind: 'motion-stop' }] };
  assert.deepEqual(walkCard(walk, summary, { owners }), {
    id: 'w1', dayGroup: false, title: '02.05.26 · 10:01–11:00', counts: '2 Funde + 1 weiterer Suchstopp', details: 'Hof <Meier> · 59 min · 1.530 m',
  });
  // Without a lab result and without an end: neither duration nor distance.
  assert.deepEqual(walkCard({ ...walk, endedAt: null, ownerId: 'gone' }, null, { owners }), {
    id: 'w1', dayGroup: false, title: '02.05.26 · 10:01', counts: '2 Funde + — weitere Suchstopps', details: 'keine Zuordnung',
  });
  const day = { id: 'legacy-day:2026-05-01', startedAt: '2026-05-01T09:10:00', endedAt: '2026-05-01T11:55:00', ownerId: null, findCount: 2, dayGroup: true };
  assert.deepEqual(walkCard(day, summary, { owners, locale: 'en' }), {
    id: 'legacy-day:2026-05-01', dayGroup: true, title: '5/1/26 · ganzer Tag', counts: '2 Funde + — weitere Suchstopps', details: 'keine Zuordnung · 2:45 h',
  });
});

test('track width: two metres on the ground in pixels, never under 2 px, the far north counted at 0.15', () => {
  const cases = [
    [0, 18, 3.3492],
    [60, 18, 6.6983],
    [48.2, 18, 5.0248],
    [-48.2, 18, 5.0248],
    [89, 18, 22.3277],
    [48.2, 21, 40.1980],
    [48.2, 10, 2],
  ];
  for (const [latitude, zoom, pixels] of cases) {
    assert.ok(Math.abs(trackWidthPixels(latitude, zoom) - pixels) < 1e-3, `${latitude}° at zoom ${zoom}: ${trackWidthPixels(latitude, zoom)}`);
  }
});

test('years of a walk\'s finds: four-digit years 1000–2099 as words in the year text, else in the coin data', () => {
  const cases = [
    [{ yearText: '1500–1600' }, { from: 1500, to: 1600 }, 1550],
    [{ yearText: '1763' }, { from: 1763, to: 1763 }, 1763],
    [{ yearText: '1900?' }, { from: 1900, to: 1900 }, 1900],
    [{ yearText: 'zwischen 1621 und 1624' }, { from: 1621, to: 1624 }, 1623],
    [{ yearText: '0999, 2099, 2100' }, { from: 2099, to: 2099 }, 2099],
    [{ yearText: 'ca1500 oder 15000' }, null, null],
    [{ yearText: 'römisch', coinData: { years: '1620-1625' } }, { from: 1620, to: 1625 }, 1623],
    [{ yearText: '', numista: { year: 1871 } }, { from: 1871, to: 1871 }, 1871],
    [{ yearText: '1700', coinData: { years: '1900' } }, { from: 1700, to: 1700 }, 1700],
    [{}, null, null],
  ];
  for (const [find, range, year] of cases) {
    assert.deepEqual(walkYearRange(find), range, JSON.stringify(find));
    assert.equal(walkRepresentativeYear(find), year, JSON.stringify(find));
  }
  assert.deepEqual(walkYearExtent([{ yearText: '1500' }, { yearText: '' }, { yearText: '1700-1900' }]), { min: 1500, max: 1800 });
  assert.equal(walkYearExtent([{ yearText: 'undatiert' }]), null);
});

test('the walk map\'s background: "auto" the orthophoto only when every point lies in Austria', () => {
  const vienna = [48.2082, 16.3738];
  const munich = [48.1351, 11.582];
  const all = ['osm', 'ortho', 'hybrid', 'esri'];
  const noImagery = ['osm', 'ortho', 'hybrid'];
  const cases = [
    ['auto', [vienna], all, 'ortho'],
    ['', [vienna, [47.8095, 13.055]], all, 'ortho'],
    ['auto', [vienna, munich], all, 'esri'],
    ['auto', [munich], noImagery, 'osm'],
    // No points: nothing says Austria.
    ['auto', [], all, 'esri'],
    ['auto', [{ lat: 'x', lng: 1 }], noImagery, 'osm'],
    ['esri', [vienna], noImagery, 'osm'],
    ['hybrid', [munich], all, 'hybrid'],
    ['unbekannt', [munich], all, 'ortho'],
  ];
  for (const [choice, points, available, shown] of cases) assert.equal(walkMapLayer(choice, points, available), shown, `${choice} ${JSON.stringify(points)}`);
});

test('the map view\'s tracks: the shown finds\' own Walks, then ended recorded Walks without imported finds', () => {
  const finds = [
    { id: 'f1', fundgangId: 'w-shown' },
    { id: 'f2', fundgangId: ' ', gpsCamSessionId: 'session-1' },
    { id: 'f3', fundDate: '2026-05-01' },
    { id: 'f4', fundgangId: 'w-shown' },
    { id: 'shared:abc', source: 'shared', fundgangId: 'w-of-friend' },
    { id: 'f5' },
  ];
  const walks = [
    { id: 'w-shown', endedAt: '2026-05-02T10:00:00Z', trackingEnabled: true, importedCount: 2 },
    { id: 'w-empty', endedAt: '2026-05-03T10:00:00Z', trackingEnabled: true, importedCount: 0 },
    { id: 'w-running', endedAt: null, trackingEnabled: true, importedCount: 0 },
    { id: 'w-untracked', endedAt: '2026-05-03T10:00:00Z', trackingEnabled: false, importedCount: 0 },
    { id: 'w-imported', endedAt: '2026-05-03T10:00:00Z', trackingEnabled: true, importedCount: 1 },
    { id: 'w-of-friend', endedAt: '2026-05-03T10:00:00Z', trackingEnabled: true, importedCount: 0 },
    { id: 'w-blank', endedAt: '  ', trackingEnabled: true },
  ];
  assert.deepEqual(mapTrackWalkIds(finds, walks), ['w-shown', 'session-1', 'w-empty']);
  assert.deepEqual(mapTrackWalkIds([], []), []);
});
