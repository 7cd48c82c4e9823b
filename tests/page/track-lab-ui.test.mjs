// The track lab window's rules without a page: the trim sliders, clock times, distances, the
// numbered stops and the export file names. Tables of cases.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  balanceTrims, clockTime, exportFileName, labStops, nudgeTrim, rawParts, stopColor, stopFontSize, TRIM_NUDGE, TRIM_STEP,
  trimClockTimes, trimDuration, trimMax,
} from '../../www/js/tracklab/lab-controls.js';
import { formatDistance, routeFacts } from '../../www/js/tracklab/lab-format.js';

// Local times, so that the clock texts hold in every time zone.
const at = (hours, minutes, seconds) => new Date(2026, 4, 2, hours, minutes, seconds).getTime();
const T0 = at(8, 0, 0);
const rawTrack = (seconds, step = 1) => Array.from({ length: Math.floor(seconds / step) + 1 }, (_, i) => ({
  sequence: i, time: T0 + i * step * 1000, latitude: 48.2 + i * 1e-5, longitude: 16.37, accuracy: 4, altitude: null, kind: 'gps',
}));

describe('trim sliders', () => {
  test('step and nudge', () => {
    assert.equal(TRIM_STEP, 5);
    assert.equal(TRIM_NUDGE, 15);
  });

  test('duration and the sliders\' maximum', () => {
    const cases = [
      // [bounds, raw, duration, max]
      [{ start: T0, end: T0 + 3_600_000 }, [], 3600, 3595],
      [{ start: new Date(T0).toISOString(), end: new Date(T0 + 100_500).toISOString() }, [], 100, 95], // whole seconds
      [null, rawTrack(100), 100, 95], // without bounds: the raw points
      [{ start: T0 + 10_000, end: T0 }, rawTrack(40), 40, 35], // an end before the start is no bound
      [null, rawTrack(4), 4, 1], // duration − 5 below 1
      [null, [], 1, 1], // nothing at all
      [null, [{ time: T0 }], 1, 1],
    ];
    for (const [bounds, raw, duration, max] of cases) {
      assert.equal(trimDuration(bounds, raw), duration, JSON.stringify(bounds));
      assert.equal(trimMax(duration), max);
    }
  });

  test('the other slider is reduced when both together exceed the maximum', () => {
    const cases = [
      // [trims, changed, max, expected]
      [{ trimStartSec: 30, trimEndSec: 40 }, 'trimStartSec', 95, { trimStartSec: 30, trimEndSec: 40 }],
      [{ trimStartSec: 70, trimEndSec: 40 }, 'trimStartSec', 95, { trimStartSec: 70, trimEndSec: 25 }],
      [{ trimStartSec: 70, trimEndSec: 40 }, 'trimEndSec', 95, { trimStartSec: 55, trimEndSec: 40 }],
      [{ trimStartSec: 200, trimEndSec: 10 }, 'trimStartSec', 95, { trimStartSec: 95, trimEndSec: 0 }],
      [{ trimStartSec: -5, trimEndSec: 'x' }, 'trimStartSec', 95, { trimStartSec: 0, trimEndSec: 0 }],
    ];
    for (const [trims, changed, max, expected] of cases) assert.deepEqual(balanceTrims(trims, changed, max), expected, JSON.stringify([trims, changed]));
  });

  test('− and + move by 15 seconds within 0 … max, the other giving way', () => {
    const cases = [
      // [trims, which, direction, max, expected]
      [{ trimStartSec: 0, trimEndSec: 0 }, 'trimStartSec', 1, 95, { trimStartSec: 15, trimEndSec: 0 }],
      [{ trimStartSec: 10, trimEndSec: 0 }, 'trimStartSec', -1, 95, { trimStartSec: 0, trimEndSec: 0 }],
      [{ trimStartSec: 0, trimEndSec: 90 }, 'trimEndSec', 1, 95, { trimStartSec: 0, trimEndSec: 95 }],
      [{ trimStartSec: 50, trimEndSec: 40 }, 'trimEndSec', 1, 95, { trimStartSec: 40, trimEndSec: 55 }],
    ];
    for (const [trims, which, direction, max, expected] of cases) assert.deepEqual(nudgeTrim(trims, which, direction, max), expected);
  });

  test('clock times of the search window', () => {
    assert.equal(clockTime(at(7, 5, 9)), '07:05:09');
    assert.equal(clockTime(null), '');
    assert.equal(clockTime(Number.NaN), '');
    const raw = rawTrack(100);
    const cases = [
      // [bounds, trims, start, end]
      [null, { trimStartSec: 0, trimEndSec: 0 }, '08:00:00', '08:01:40'],
      [null, { trimStartSec: 15, trimEndSec: 30 }, '08:00:15', '08:01:10'],
      [null, { trimStartSec: 80, trimEndSec: 50 }, '08:01:20', '08:01:21'], // a second is always left
      [{ start: at(7, 59, 0), end: at(8, 2, 0) }, { trimStartSec: 30, trimEndSec: 60 }, '07:59:30', '08:01:00'],
    ];
    for (const [bounds, trims, start, end] of cases) assert.deepEqual(trimClockTimes(raw, bounds, trims), { start, end }, JSON.stringify(trims));
    assert.deepEqual(trimClockTimes([], null, { trimStartSec: 0, trimEndSec: 0 }), { start: '', end: '' });
  });
});

describe('distances and the line of route data', () => {
  const cases = [
    [0, '0 m'],
    [12.4, '12 m'],
    [999.4, '999 m'],
    [999.6, '1000 m'], // still metres: under 1000 before rounding
    [1000, '1.00 km'],
    [1234.5, '1.23 km'],
    [15_678, '15.68 km'],
    [null, '-'],
    [Number.NaN, '-'],
  ];
  for (const [meters, text] of cases) test(`${meters} → ${text}`, () => assert.equal(formatDistance(meters), text));

  test('values from the statistics, else measured on the tracks', () => {
    const stats = { optimizedDistanceMeters: 1500, trimmedDistanceMeters: 999.6, rawDistanceMeters: 2000, motionStops: 3, stableFindStops: 1 };
    assert.deepEqual(routeFacts({ raw: rawTrack(10), result: { stats, track: [] } }).map(([, value]) => value), ['1.50 km', '1000 m', '2.00 km', '3', '1']);
    // Without statistics: the tracks measured, counts missing. 10 steps of 1e-5° latitude ≈ 11 m.
    const raw = rawTrack(10);
    const facts = routeFacts({ raw, result: { stats: {}, track: raw.slice(0, 6), params: { trimStartSec: 5, trimEndSec: 0 } } });
    assert.deepEqual(facts.map(([key]) => key), ['trackLab.factOptimized', 'trackLab.factSearchArea', 'trackLab.factRaw', 'trackLab.factSearchStops', 'trackLab.factFindStops']);
    assert.deepEqual(facts.map(([, value]) => value), ['6 m', '6 m', '11 m', '-', '-']);
    assert.deepEqual(routeFacts({}).map(([, value]) => value), ['-', '-', '-', '-', '-']);
  });
});

describe('the raw track around the search window', () => {
  test('the parts touch at the window\'s edges', () => {
    const raw = rawTrack(10);
    const times = (points) => points.map((point) => (point.time - T0) / 1000);
    const cases = [
      // [window in seconds, before, inside, after]
      [[3, 6], [0, 1, 2, 3], [3, 4, 5, 6], [6, 7, 8, 9, 10]],
      [[0, 10], [0], [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10], [10]],
      [[2.5, 2.7], [0, 1, 2], [], [3, 4, 5, 6, 7, 8, 9, 10]],
      [[20, 30], [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10], [], []],
    ];
    for (const [[from, to], before, inside, after] of cases) {
      const parts = rawParts(raw, { start: T0 + from * 1000, end: T0 + to * 1000 });
      assert.deepEqual([times(parts.before), times(parts.inside), times(parts.after)], [before, inside, after], `${from}–${to}`);
    }
    assert.deepEqual(times(rawParts(raw, null).inside).length, 11);
  });
});

describe('stops', () => {
  const stop = (seconds, kind) => ({ time: T0 + seconds * 1000, latitude: 48.2, longitude: 16.37 + seconds * 1e-6, kind, stopStart: T0, stopEnd: T0 });

  test('numbered from 1 in time order, find and search stops apart from track points', () => {
    const track = [stop(50, 'find-stop'), { time: T0, latitude: 48.2, longitude: 16.37, kind: 'gps' }, stop(10, 'motion-stop'), stop(90, 'motion-stop')];
    const stops = labStops(track);
    assert.deepEqual(stops.map((entry) => [entry.number, entry.kind, (entry.point.time - T0) / 1000]), [[1, 'search', 10], [2, 'find', 50], [3, 'search', 90]]);
    assert.equal(stops[0].key, `${T0 + 10_000}:48.200000:16.370010`);
    assert.deepEqual(labStops(null), []);
  });

  test('colours and the figure size above 99', () => {
    const cases = [
      ['find', false, '#21633f'],
      ['find', true, '#21633f'],
      ['search', false, '#b66a00'],
      ['search', true, '#9b5d00'],
    ];
    for (const [kind, selected, colour] of cases) assert.equal(stopColor(kind, selected), colour, `${kind} ${selected}`);
    assert.deepEqual([1, 99, 100, 250].map(stopFontSize), [12, 12, 10, 10]);
  });
});

describe('export file names', () => {
  const cases = [
    ['raw', 'android-17', 'quarnel-raw-android-17.gpx'],
    ['optimized', 'android-17', 'quarnel-optimized-android-17.gpx'],
    ['raw', 'a/b\\c:d*e?f"g<h>i|j', 'quarnel-raw-a_b_c_d_e_f_g_h_i_j.gpx'],
    ['raw', 'Gang\u0001\u007f vom Mai', 'quarnel-raw-Gang__ vom Mai.gpx'],
    ['optimized', 'Fundgang Weißenbach', 'quarnel-optimized-Fundgang Weißenbach.gpx'],
    ['raw', 'ende. . ', 'quarnel-raw-ende.gpx'], // no trailing dots or spaces before the extension
    ['raw', '', 'quarnel-raw-fundgang.gpx'],
    ['raw', 'x'.repeat(300), `quarnel-raw-${'x'.repeat(120)}.gpx`],
  ];
  for (const [kind, id, name] of cases) test(JSON.stringify(id).slice(0, 40), () => assert.equal(exportFileName(kind, id), name));
});
