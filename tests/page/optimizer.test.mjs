// The track optimizer on synthetic tracks: jumps and fast points, standing and stop regions, find
// stops, merging, smoothing, the point reduction on long runs, de-duplication, the search window
// and the statistics; stop keys and track distances.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { DEFAULT_LAB_PARAMS } from '../../www/js/walks/lab-params.js';
import {
  LAB_MODEL_VERSION, optimizeTrack, searchWindow, simplifyRun, stopKey, trackDistance,
} from '../../www/js/walks/optimizer.js';
import { readColumns, smooth } from '../../www/js/walks/optimizer-steps.js';
import { findStopFlags, mergeRegions, percentile, standingPoints, standingRuns } from '../../www/js/walks/optimizer-stops.js';

const T0 = Date.UTC(2026, 4, 2, 8);
// Metres per degree of latitude on the sphere the optimizer uses.
const M_LAT = (6_371_000 * Math.PI) / 180;
const LAT0 = 50.1;
const LNG0 = 8.6;
const M_LNG = M_LAT * Math.cos((LAT0 * Math.PI) / 180);

// A point `north` and `east` metres from the origin at second `sec`.
const at = (sec, north, east = 0, accuracy = 4) => ({
  time: T0 + Math.round(sec * 1000), latitude: LAT0 + north / M_LAT, longitude: LNG0 + east / M_LNG, accuracy, altitude: null,
});

// Small deterministic noise in metres, within ±amplitude.
function noise(seed, amplitude) {
  let state = seed;
  return () => {
    state = (state * 1_103_515_245 + 12_345) % 2_147_483_648;
    return ((state / 2_147_483_648) * 2 - 1) * amplitude;
  };
}

// Walks north at 1 m/s, stands for `stand` seconds within ±0.5 m, walks on; one point a second.
function walkWithStop(stand, { before = 60, after = 60, jitter = 0.5 } = {}) {
  const points = [];
  const wobble = noise(7, jitter);
  let north = 0;
  let sec = 0;
  for (; sec < before; sec += 1) points.push(at(sec, (north += 1)));
  const spot = north;
  for (let i = 0; i <= stand; i += 1, sec += 1) points.push(at(sec, spot + wobble(), wobble()));
  for (let i = 0; i < after; i += 1, sec += 1) points.push(at(sec, (north += 1)));
  return points;
}

const stops = (result) => result.track.filter((point) => point.kind !== 'gps');
const lonely = { smoothStrength: 0, simplifyTolerance: 0, dedupeMs: 0, dedupeMeters: 0 };

describe('jumps and implausible speeds', () => {
  // Walking north at 1 m/s; the point of second 10 is moved east.
  const withOutlier = (east, accuracy) => Array.from({ length: 21 }, (_, sec) => at(sec, sec, sec === 10 ? east : 0, sec === 10 ? accuracy : 4));
  for (const { name, east, accuracy, kept } of [
    { name: 'a point 40 m off between neighbours 2 m apart is dropped', east: 40, accuracy: 4, kept: false },
    { name: 'the same point with a worse accuracy is dropped', east: 40, accuracy: 8, kept: false },
    { name: 'the same point with a better accuracy stays', east: 40, accuracy: 3, kept: true },
    { name: 'a point 10 m off (not a jump) stays', east: 10, accuracy: 4, kept: true },
  ]) {
    test(name, () => {
      const result = optimizeTrack(withOutlier(east, accuracy), [], lonely);
      assert.equal(result.track.some((point) => point.time === T0 + 10_000), kept);
      assert.equal(result.stats.usablePoints, 21);
    });
  }

  test('two points 30 m off in a row pass the jump filter and are dropped for their speed, unless more accurate', () => {
    const track = (accuracy) => Array.from({ length: 21 }, (_, sec) => at(sec, sec, sec === 10 || sec === 11 ? 30 : 0, sec === 10 || sec === 11 ? accuracy : 4));
    const times = (result) => result.track.map((point) => (point.time - T0) / 1000);
    assert.ok(!times(optimizeTrack(track(4), [], lonely)).some((sec) => sec === 10 || sec === 11));
    assert.ok(times(optimizeTrack(track(2), [], lonely)).includes(10));
  });

  test('points less accurate than maxWorkAccuracy are not used and counted as rejected', () => {
    const points = Array.from({ length: 30 }, (_, sec) => at(sec, sec, 0, sec % 3 === 0 ? 50 : 5));
    const { stats } = optimizeTrack(points, [], {});
    assert.deepEqual([stats.trimmedPoints, stats.usablePoints, stats.rejectedByAccuracy], [30, 20, 10]);
    // A missing accuracy counts as 25 m: used with the default, rejected below it.
    const unknown = points.map((point) => ({ ...point, accuracy: null }));
    assert.equal(optimizeTrack(unknown, [], {}).stats.usablePoints, 30);
    assert.equal(optimizeTrack(unknown, [], { maxWorkAccuracy: 20 }).stats.usablePoints, 0);
  });
});

describe('standing and stop regions', () => {
  for (const [stand, expected] of [[25, 0], [35, 1]]) {
    test(`with the defaults, standing within 1 m for ${stand} s gives ${expected} stop`, () => {
      const result = optimizeTrack(walkWithStop(stand), [], {});
      assert.equal(stops(result).length, expected);
      assert.equal(result.stats.motionStops, expected);
      for (const stop of stops(result)) {
        assert.equal(stop.kind, 'motion-stop');
        assert.ok(stop.stopStart < stop.time && stop.time < stop.stopEnd);
        assert.equal(stop.time, Math.round((stop.stopStart + stop.stopEnd) / 2));
      }
    });
  }

  test('a stop replaces its points with one point at its centre; the track stays in time order', () => {
    const result = optimizeTrack(walkWithStop(40), [], {});
    const [stop] = stops(result);
    assert.ok(Math.abs((stop.latitude - LAT0) * M_LAT - 60) < 0.5);
    assert.ok(!result.track.some((point) => point.kind === 'gps' && point.time >= stop.stopStart && point.time <= stop.stopEnd));
    assert.deepEqual(result.track.map((point) => point.sequence), result.track.map((_, index) => index));
    assert.ok(result.track.every((point, index) => index === 0 || point.time > result.track[index - 1].time));
  });

  test('a stop lies at the weighted centre of its points (weight 1 / a², a limited to 3–40 m)', () => {
    // Standing 40 s, alternately at the spot with 2 m accuracy and 1.5 m east of it with 12 m.
    const points = walkWithStop(40, { jitter: 0 }).map((point, index) => (index >= 60 && index <= 100 && index % 2
      ? { ...point, longitude: point.longitude + 1.5 / M_LNG, accuracy: 12 } : { ...point, accuracy: index >= 60 && index <= 100 ? 2 : 4 }));
    const [stop] = stops(optimizeTrack(points, [], { smoothStrength: 0 }));
    const [sharp, vague] = [1 / 9, 1 / 144];
    assert.ok(Math.abs((stop.longitude - LNG0) * M_LNG - (1.5 * vague) / (sharp + vague)) < 0.01);
    assert.ok(Math.abs(stop.accuracy - (2 * sharp + 12 * vague) / (sharp + vague)) < 0.01);
  });

  test('"below look" is strict: neighbours exactly look seconds away are not part of the span', () => {
    const params = { ...DEFAULT_LAB_PARAMS, smoothWindowSec: 3 };
    // 0.9 m per 3 s would be standing (0.3 m/s) if the neighbours counted.
    const spaced = readColumns([at(0, 0), at(3, 0.9), at(6, 1.8)]);
    assert.deepEqual([...standingPoints(spaced, params)], [0, 0, 0]);
    const closer = readColumns([at(0, 0), at(2.9, 0.9), at(5.8, 1.8)]);
    assert.equal(standingPoints(closer, params)[1], 1);
  });

  test('the standing speed is the straight distance between the outermost neighbours over their time', () => {
    // Out 4 m and back within 4 s: 8 m walked, but the outermost neighbours lie together.
    const columns = readColumns([at(0, 0), at(1, 2), at(2, 4), at(3, 2), at(4, 0)]);
    assert.equal(standingPoints(columns, { ...DEFAULT_LAB_PARAMS, smoothWindowSec: 3 })[2], 1);
  });

  test('a run goes on over one non-standing point but not over two in a row', () => {
    for (const [standing, runs] of [
      [[1, 1, 0, 1, 1], [[0, 4]]],
      [[1, 0, 1, 0, 1], [[0, 4]]],
      [[1, 1, 0, 0, 1, 1], [[0, 1], [4, 5]]],
      [[0, 1, 1, 0], [[1, 2]]],
      [[1, 0, 0], [[0, 0]]],
      [[0, 0], []],
    ]) {
      assert.deepEqual(standingRuns(Uint8Array.from(standing)).map(({ from, to }) => [from, to]), runs, String(standing));
    }
  });

  test('percentiles take the element at floor((n − 1) × p)', () => {
    for (const [values, p, expected] of [
      [[10, 1, 9, 2, 8, 3, 7, 4, 6, 5], 0.9, 9],
      [[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11], 0.9, 10],
      [[4], 0.9, 4],
      [[3, 1], 0.5, 1],
    ]) assert.equal(percentile(values, p), expected);
  });
});

describe('merging stops', () => {
  // Two stands of 40 s, the second `apart` metres further north, one second without a fix between.
  function twoStops(apart) {
    const points = [];
    let sec = 0;
    for (; sec < 20; sec += 1) points.push(at(sec, sec - 20));
    for (; sec < 60; sec += 1) points.push(at(sec, 0));
    for (sec = 61; sec < 101; sec += 1) points.push(at(sec, apart));
    for (let step = 1; step <= 20; step += 1) points.push(at(sec + step - 1, apart + step));
    return points;
  }

  for (const [apart, expected] of [[6, 1], [8, 2]]) {
    test(`two stops 4 s apart with centres ${apart} m apart give ${expected}`, () => {
      const result = optimizeTrack(twoStops(apart), [], { smoothWindowSec: 3 });
      const found = stops(result);
      assert.equal(found.length, expected);
      assert.equal(result.stats.motionStops, expected);
      if (expected === 2) assert.equal(found[1].stopStart - found[0].stopEnd, 4000);
      if (expected === 1) assert.ok(found[0].stopEnd - found[0].stopStart > 70_000);
    });
  }

  test('merged regions take the later end, the weighted centre, both counts and the larger spread', () => {
    const base = { start: 0, end: 40_000, latitude: LAT0, longitude: LNG0, accuracy: 4, count: 40, spread: 1 };
    const params = { motionStopRadius: 5 };
    for (const [second, merged] of [
      [{ start: 44_000, end: 80_000, latitude: LAT0 + 6 / M_LAT, longitude: LNG0, accuracy: 4, count: 36, spread: 2 }, true],
      [{ start: 46_000, end: 80_000, latitude: LAT0 + 2 / M_LAT, longitude: LNG0, accuracy: 4, count: 30, spread: 2 }, false],
      [{ start: 44_000, end: 80_000, latitude: LAT0 + 8 / M_LAT, longitude: LNG0, accuracy: 4, count: 30, spread: 2 }, false],
    ]) {
      const result = mergeRegions([base, second], params);
      assert.equal(result.length, merged ? 1 : 2);
      if (!merged) continue;
      assert.deepEqual([result[0].start, result[0].end, result[0].count, result[0].spread], [0, 80_000, 76, 2]);
      assert.ok(Math.abs(result[0].latitude - (LAT0 + 3 / M_LAT)) < 1e-12);
    }
    // A centre without accuracy weighs as 10 m against one of 4 m.
    const [one] = mergeRegions([{ ...base, accuracy: null }, { ...base, start: 42_000, latitude: LAT0 + 2 / M_LAT }], params);
    const w10 = 1 / 100;
    const w4 = 1 / 16;
    assert.ok(Math.abs(one.latitude - (LAT0 + ((2 / M_LAT) * w4) / (w10 + w4))) < 1e-12);
    assert.ok(Math.abs(one.accuracy - (10 * w10 + 4 * w4) / (w10 + w4)) < 1e-12);
  });
});

describe('find stops and anchors', () => {
  const stopOf = (points) => stops(optimizeTrack(points, [], {}))[0];
  const iso = (ms) => new Date(ms).toISOString();

  test('a photo 8 s before a stop begins makes it a find stop', () => {
    const points = walkWithStop(40);
    const stop = stopOf(points);
    const result = optimizeTrack(points, [{ id: 'c1', createdAt: iso(stop.stopStart - 8000) }], {});
    assert.equal(stops(result)[0].kind, 'find-stop');
    assert.equal(result.stats.stableFindStops, 1);
    assert.deepEqual(
      [result.anchors[0].candidateId, result.anchors[0].motionStop, result.anchors[0].clusterStart, result.anchors[0].clusterEnd],
      ['c1', true, stop.stopStart, stop.stopEnd],
    );
  });

  test('a photo 11 s before or after the stop belongs to no stop, nor does one without a valid time', () => {
    const points = walkWithStop(40);
    const stop = stopOf(points);
    for (const candidate of [{ id: 'early', createdAt: stop.stopStart - 11_000 }, { id: 'late', fundDateTime: iso(stop.stopEnd + 11_000) },
      { id: 'none', createdAt: 'kein Datum' }]) {
      const result = optimizeTrack(points, [candidate], {});
      assert.equal(stops(result)[0].kind, 'motion-stop', candidate.id);
      assert.equal(result.anchors.length, 0, candidate.id);
    }
  });

  test('a region is a find stop when any anchor cluster overlaps it', () => {
    const regions = [[0, 10], [20, 30], [40, 50], [60, 70]].map(([start, end]) => ({ start, end }));
    for (const [clusters, flags] of [
      [[], [false, false, false, false]],
      [[[10, 12]], [true, false, false, false]],
      [[[31, 39]], [false, false, false, false]],
      // A long cluster sorted first still reaches the later region.
      [[[5, 45], [62, 63]], [true, true, true, true]],
      [[[55, 58], [1, 2]], [true, false, false, false]],
    ]) {
      assert.deepEqual(findStopFlags(regions, clusters.map(([clusterStart, clusterEnd]) => ({ clusterStart, clusterEnd }))), flags);
    }
  });

  test('a photo where the points cluster without a stop gives an anchor of its cluster', () => {
    // 20 s of standing is too short for a stop; the points within 15 s of the photo lie close.
    const points = walkWithStop(20, { jitter: 0.2 });
    const photo = T0 + 70_000;
    const result = optimizeTrack(points, [{ id: 'f1', createdAt: photo }], {});
    assert.equal(stops(result).length, 0);
    const [anchor] = result.anchors;
    assert.equal(anchor.motionStop, false);
    assert.deepEqual([anchor.clusterStart, anchor.clusterEnd, anchor.sampleCount], [photo - 15_000, photo + 15_000, 31]);
    // The walk in and out spreads too far at a tighter stop radius.
    assert.equal(optimizeTrack(points, [{ id: 'f1', createdAt: photo }], { motionStopRadius: 2 }).anchors.length, 0);
  });
});

describe('smoothing, reduction and de-duplication', () => {
  test('the median is taken from the unsmoothed neighbours', () => {
    const columns = readColumns([0, 10, 0, 10, 0].map((north, sec) => at(sec, north)));
    const { lat } = smooth(columns, { smoothWindowSec: 3, smoothStrength: 1 });
    assert.deepEqual([...lat].map((value) => Math.round((value - LAT0) * M_LAT)), [0, 0, 10, 0, 0]);
    const half = smooth(columns, { smoothWindowSec: 3, smoothStrength: 0.5 }).lat;
    assert.equal(Math.round((half[1] - LAT0) * M_LAT), 5);
  });

  test('the sliding median equals the median of each window taken afresh, for irregular times', () => {
    const wobble = noise(3, 4);
    let sec = 0;
    const points = Array.from({ length: 400 }, (_, i) => at((sec += i % 37 === 0 ? 9 : 0.4 + Math.abs(wobble()) / 4), wobble(), wobble()));
    const columns = readColumns(points);
    const params = { smoothWindowSec: 3, smoothStrength: 0.6 };
    const { lat, lng } = smooth(columns, params);
    const middle = (values) => {
      const sorted = [...values].sort((a, b) => a - b);
      const half = sorted.length >> 1;
      return sorted.length % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
    };
    for (let i = 0; i < columns.n; i += 1) {
      const window = [...columns.time.keys()].filter((j) => Math.abs(columns.time[j] - columns.time[i]) <= 1500);
      const edge = i === 0 || i === columns.n - 1 || window.length < 3;
      const expectLat = edge ? columns.lat[i] : columns.lat[i] * 0.4 + middle(window.map((j) => columns.lat[j])) * 0.6;
      const expectLng = edge ? columns.lng[i] : columns.lng[i] * 0.4 + middle(window.map((j) => columns.lng[j])) * 0.6;
      assert.ok(Math.abs(lat[i] - expectLat) < 1e-12 && Math.abs(lng[i] - expectLng) < 1e-12, `point ${i}`);
    }
  });

  test('a straight run of 100,000 points reduces to its ends; a zigzag keeps every point without a deep recursion', () => {
    const straight = Array.from({ length: 100_000 }, (_, i) => ({ latitude: LAT0 + i / M_LAT, longitude: LNG0 }));
    assert.deepEqual(simplifyRun(straight, 1), [straight[0], straight[99_999]]);
    // Each split keeps the point next to the run's start, so a recursion would be 10,000 calls
    // deep, past Node's stack (a zigzag costs n² / 2 distances: kept short).
    const zigzag = Array.from({ length: 10_000 }, (_, i) => ({ latitude: LAT0 + i / M_LAT, longitude: LNG0 + (i % 2 ? 3 : -3) / M_LNG }));
    assert.equal(simplifyRun(zigzag, 1).length, 10_000);
  });

  test('the reduction measures against the chord in a local plane and limits the projection to it', () => {
    const line = (eastOfMiddle) => [at(0, 0), at(1, 10, eastOfMiddle), at(2, 20)];
    for (const [east, tolerance, kept] of [[0.9, 1, 2], [1.1, 1, 3], [1.1, 1.2, 2], [0, 0, 2]]) {
      assert.equal(simplifyRun(line(east), tolerance).length, kept, `${east} m at ${tolerance} m`);
    }
    // Beyond the chord's end the distance is the one to that end (5 m), not to the line (0 m).
    assert.equal(simplifyRun([at(0, 0), at(1, 25), at(2, 20)], 4).length, 3);
  });

  for (const { name, ms, metres, kept } of [
    { name: 'a fix 300 ms and 0.2 m after the last is dropped', ms: 300, metres: 0.2, kept: false },
    { name: 'a fix 600 ms after the last stays', ms: 600, metres: 0.2, kept: true },
    { name: 'a fix 0.7 m from the last stays', ms: 300, metres: 0.7, kept: true },
  ]) {
    test(`de-duplication: ${name}`, () => {
      // A zigzag at 5 m/s that the reduction keeps whole, with one extra fix after the third.
      const points = Array.from({ length: 6 }, (_, sec) => at(sec, sec * 5, sec % 2 ? 2 : -2));
      points.push(at(2 + ms / 1000, 10 + metres, -2));
      const result = optimizeTrack(points, [], { smoothStrength: 0, simplifyTolerance: 0 });
      assert.equal(result.track.some((point) => point.time === T0 + 2000 + ms), kept);
      assert.equal(result.stats.optimizedPoints, kept ? 7 : 6);
    });
  }
});

describe('search window and statistics', () => {
  const track = (seconds) => Array.from({ length: seconds + 1 }, (_, sec) => at(sec, sec));

  test('an empty or unreadable track gives an empty result', () => {
    for (const input of [[], null, [{ latitude: 1, longitude: 2 }, { time: T0, lat: 'x', lng: 2 }]]) {
      const result = optimizeTrack(input, [], { maxSpeedKmh: 'fast' });
      assert.equal(result.version, LAB_MODEL_VERSION);
      assert.equal(result.params.maxSpeedKmh, 12);
      assert.deepEqual([result.track, result.anchors], [[], []]);
      assert.ok(Object.entries(result.stats).every(([key, value]) => (key.endsWith('Time') ? value === null : value === 0)));
    }
  });

  test('trims cut the search window, leaving at least a second', () => {
    const points = track(100);
    for (const [trims, bounds, start, end] of [
      // The end cut is limited to 100 − 80 − 1 = 19 s.
      [{ trimStartSec: 80, trimEndSec: 50 }, null, 80, 81],
      [{ trimStartSec: 500, trimEndSec: 0 }, null, 99, 100],
      [{ trimStartSec: 10, trimEndSec: 10 }, { start: T0 + 20_000, end: T0 + 60_000 }, 30, 50],
      [{ trimStartSec: 0, trimEndSec: 0 }, { start: new Date(T0 + 20_000).toISOString(), end: T0 + 5000 }, 20, 100],
      [{ trimStartSec: -5, trimEndSec: 'x' }, null, 0, 100],
    ]) {
      const { stats } = optimizeTrack(points, [], trims, bounds);
      assert.deepEqual([stats.trimStartTime, stats.trimEndTime], [T0 + start * 1000, T0 + end * 1000], JSON.stringify(trims));
      assert.equal(stats.trimmedPoints, end - start + 1);
      assert.ok(Math.abs(stats.trimmedDistanceMeters - (end - start)) < 1e-6);
      assert.ok(Math.abs(stats.rawDistanceMeters - 100) < 1e-6);
    }
    assert.deepEqual(searchWindow(T0, T0 + 100_000, null, { trimStartSec: 80, trimEndSec: 50 }), { start: T0 + 80_000, end: T0 + 81_000 });
  });

  test('statistics count raw, window, usable and final points and measure the three tracks', () => {
    const shuffled = [...walkWithStop(40)].reverse();
    shuffled.push({ time: 'kaputt', latitude: 1, longitude: 2 });
    const result = optimizeTrack(shuffled, [], { trimStartSec: 10 });
    const { stats } = result;
    assert.equal(stats.rawPoints, 161);
    assert.equal(stats.trimmedPoints, 151);
    assert.equal(stats.optimizedPoints, result.track.length);
    assert.equal(stats.motionStops, 1);
    assert.ok(Math.abs(stats.optimizedDistanceMeters - trackDistance(result.track)) < 1e-9);
    assert.ok(stats.optimizedDistanceMeters < stats.trimmedDistanceMeters && stats.trimmedDistanceMeters < stats.rawDistanceMeters);
    assert.deepEqual(Object.keys(stats), ['rawPoints', 'trimmedPoints', 'usablePoints', 'rejectedByAccuracy', 'optimizedPoints', 'stableFindStops',
      'motionStops', 'rawDistanceMeters', 'trimmedDistanceMeters', 'optimizedDistanceMeters', 'trimStartTime', 'trimEndTime']);
    assert.deepEqual(Object.keys(result.track[0]), ['sequence', 'time', 'latitude', 'longitude', 'accuracy', 'altitude', 'kind']);
  });
});

describe('distances and stop keys', () => {
  test('track distance: haversine over the valid points in time order', () => {
    assert.ok(Math.abs(trackDistance([{ time: 2, lat: LAT0 + 1, lng: LNG0 }, { time: 1, latitude: LAT0, longitude: LNG0 }]) - M_LAT) < 1e-6);
    const square = [at(0, 0), { time: T0 + 500 }, at(1, 100), { latitude: 3, longitude: 4, time: null }, at(2, 100, 100), at(3, 0, 100)];
    assert.ok(Math.abs(trackDistance(square) - 300) < 0.05);
    assert.equal(trackDistance([at(0, 0)]), 0);
    assert.equal(trackDistance(undefined), 0);
  });

  test('stop keys: whole milliseconds, six decimals', () => {
    for (const [point, key] of [
      [{ time: 1_777_708_800_123.4, latitude: 50.1234567, longitude: 8.1 }, '1777708800123:50.123457:8.100000'],
      [{ time: 1_777_708_800_123.5, latitude: -0.0000004, longitude: 13 }, '1777708800124:-0.000000:13.000000'],
      [{ time: '1777708800000', latitude: '48.25', longitude: '13.7' }, '1777708800000:48.250000:13.700000'],
    ]) assert.equal(stopKey(point), key);
  });
});
