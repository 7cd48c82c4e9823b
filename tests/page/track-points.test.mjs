// Raw track points: normalising a list (long and short field names, times as milliseconds, dates or
// ISO texts), merging several recordings of one outing, and cutting a track by a Walk's trims.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { cutByTrim, mergeRawPointLists, normalizeArchivePoints, pointTime } from '../../www/js/walks/track-points.js';

const T0 = Date.UTC(2026, 4, 1, 8, 0, 0);
// Degrees of latitude for a distance northwards in metres, as the merge estimates it.
const north = (metres) => metres / 111_000;

test('normalising: positions and times required, other fields null or "gps", time order, numbered from 0', () => {
  const points = normalizeArchivePoints([
    { lat: 48.2, lng: 13.7, timestamp: T0 + 2000, accuracy: '4.5', altitude: 'hoch', kind: 'motion-stop' },
    { latitude: '48.1', longitude: 13.6, time: new Date(T0), accuracy: null, altitude: 350 },
    { latitude: 48.3, longitude: 13.8, time: '2026-05-01T08:00:01.000Z', kind: '  ' },
    { latitude: 48.4, longitude: 13.9, time: String(T0 + 3000) },
    { latitude: 48.5, longitude: 13.9, time: T0 + 3000, kind: 'second at the same time' },
    { latitude: 48.6, longitude: 14, time: 'gestern' },
    { latitude: 48.6, longitude: 14 },
    { latitude: '', longitude: 14, time: T0 },
    { latitude: true, longitude: 14, time: T0 },
    { latitude: 48.6, longitude: Number.NaN, time: T0 },
    { latitude: 48.6, longitude: 14, time: 9e15 },
    null,
    'text',
  ]);
  assert.deepEqual(points, [
    { sequence: 0, time: T0, latitude: 48.1, longitude: 13.6, accuracy: null, altitude: 350, kind: 'gps' },
    { sequence: 1, time: T0 + 1000, latitude: 48.3, longitude: 13.8, accuracy: null, altitude: null, kind: 'gps' },
    { sequence: 2, time: T0 + 2000, latitude: 48.2, longitude: 13.7, accuracy: 4.5, altitude: null, kind: 'motion-stop' },
    { sequence: 3, time: T0 + 3000, latitude: 48.4, longitude: 13.9, accuracy: null, altitude: null, kind: 'gps' },
    { sequence: 4, time: T0 + 3000, latitude: 48.5, longitude: 13.9, accuracy: null, altitude: null, kind: 'second at the same time' },
  ]);
  assert.deepEqual(normalizeArchivePoints(null), []);
  assert.deepEqual([pointTime(''), pointTime(' 12 '), pointTime(new Date(Number.NaN)), pointTime(-8.64e15)], [null, 12, null, -8.64e15]);
});

test('merging: a fix within 1200 ms and under 1 m of the last kept one is one fix, the more accurate kept', () => {
  const at = (ms, metres, accuracy, kind = 'gps') => ({ latitude: 48 + north(metres), longitude: 13, time: T0 + ms, accuracy, kind });
  const cases = [
    { label: '800 ms and 0.5 m apart, the later more accurate', lists: [[at(0, 0, 8), at(800, 0.5, 3)]], kept: [[800, 3]] },
    { label: '800 ms and 0.5 m apart, the earlier more accurate', lists: [[at(0, 0, 3), at(800, 0.5, 8)]], kept: [[0, 3]] },
    { label: 'equal accuracy keeps the earlier', lists: [[at(0, 0, 5), at(800, 0.5, 5)]], kept: [[0, 5]] },
    { label: '1500 ms apart both stay', lists: [[at(0, 0, 8), at(1500, 0.5, 3)]], kept: [[0, 8], [1500, 3]] },
    { label: 'exactly 1200 ms is still the same fix', lists: [[at(0, 0, 8), at(1200, 0, 3)]], kept: [[1200, 3]] },
    { label: '1201 ms apart both stay', lists: [[at(0, 0, 8), at(1201, 0, 3)]], kept: [[0, 8], [1201, 3]] },
    { label: '2 m apart both stay', lists: [[at(0, 0, 8), at(800, 2, 3)]], kept: [[0, 8], [800, 3]] },
    { label: 'a missing accuracy counts as 999: 500 is better', lists: [[at(0, 0, null), at(800, 0, 500)]], kept: [[800, 500]] },
    { label: 'a missing accuracy counts as 999: 1000 is worse', lists: [[at(0, 0, null), at(800, 0, 1000)]], kept: [[0, null]] },
    { label: 'two recordings of one outing, interleaved', lists: [[at(0, 0, 9), at(5000, 10, 9)], [at(300, 0.2, 4), at(5400, 10.3, 12)]], kept: [[300, 4], [5000, 9]] },
    { label: 'the window follows the kept fix: after a replacement it counts from the new one', lists: [[at(0, 0, 9), at(1000, 0, 5), at(2100, 0, 1)]], kept: [[2100, 1]] },
    { label: 'without a replacement it counts from the fix kept', lists: [[at(0, 0, 1), at(1000, 0, 5), at(2100, 0, 3)]], kept: [[0, 1], [2100, 3]] },
  ];
  for (const { label, lists, kept } of cases) {
    const merged = mergeRawPointLists(...lists);
    assert.deepEqual(merged.map((point) => [point.time - T0, point.accuracy]), kept, label);
    assert.deepEqual(merged.map((point) => point.sequence), kept.map((_, index) => index), label);
  }
  assert.deepEqual(mergeRawPointLists(), []);
  assert.deepEqual(mergeRawPointLists(null, [{ lat: 1, lng: 2 }]), []);
});

test('cutting by trims: limited so that a second stays, inclusive bounds, invalid trims as 0', () => {
  // One point a second over 100 s.
  const track = Array.from({ length: 101 }, (_, second) => ({ latitude: 48, longitude: 13 + second / 1e5, time: T0 + second * 1000 }));
  const seconds = (points) => points.map((point) => (point.time - T0) / 1000);
  const range = (from, to) => Array.from({ length: to - from + 1 }, (_, index) => from + index);
  const cases = [
    { trims: { trimStartSec: 0, trimEndSec: 0 }, kept: range(0, 100) },
    { trims: { trimStartSec: 10, trimEndSec: 20 }, kept: range(10, 80) },
    // The end cut is limited to 100 − 80 − 1 = 19 s: the points from 80 s to 81 s remain.
    { trims: { trimStartSec: 80, trimEndSec: 50 }, kept: [80, 81] },
    { trims: { trimStartSec: 200, trimEndSec: 0 }, kept: [99, 100] },
    { trims: { trimStartSec: 0, trimEndSec: 500 }, kept: [0, 1] },
    { trims: { trimStartSec: 2.5, trimEndSec: 97.4 }, kept: [3] },
    { trims: { trimStartSec: '30', trimEndSec: '30' }, kept: range(30, 70) },
    { trims: { trimStartSec: Number.NaN, trimEndSec: -5 }, kept: range(0, 100) },
    { trims: { trimStartSec: 'abc', trimEndSec: null }, kept: range(0, 100) },
    { trims: {}, kept: range(0, 100) },
    { trims: undefined, kept: range(0, 100) },
  ];
  for (const { trims, kept } of cases) {
    const cut = cutByTrim(track, trims);
    assert.deepEqual(seconds(cut), kept, JSON.stringify(trims));
    assert.deepEqual(cut.map((point) => point.sequence), kept.map((_, index) => index), JSON.stringify(trims));
  }
  assert.deepEqual(cutByTrim([], { trimStartSec: 5 }), []);
  assert.deepEqual(seconds(cutByTrim([track[7]], { trimStartSec: 5, trimEndSec: 5 })), [7]);
  // A track shorter than a second keeps everything.
  assert.deepEqual(seconds(cutByTrim([track[0], { ...track[0], time: T0 + 400 }], { trimStartSec: 5, trimEndSec: 5 })), [0, 0.4]);
  // Unsorted input is cut in time order.
  assert.deepEqual(seconds(cutByTrim([...track].reverse(), { trimStartSec: 98 })), [98, 99, 100]);
});
