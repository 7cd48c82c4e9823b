// Walks as records: the Walk a find belongs to, the stored form of a Walk and its track points, and
// the logical walk list with its day groups. The local time is Berlin's, whose day differs from
// UTC's near midnight.
import assert from 'node:assert/strict';
import { test } from 'node:test';
process.env.TZ = 'Europe/Berlin';

import {
  effectiveFundgangId, legacyFundgangDate, localDateTime, logicalWalkList, normalizeWalk, trackPointRecords, WALK_FIELDS,
} from '../../www/js/records/index.js';

test('the Walk of a find: its Walk, else its camera session, else the day group of its date; ids trimmed', () => {
  const cases = [
    [{ fundgangId: ' w1 ', gpsCamSessionId: 's1', fundDate: '2026-05-01' }, 'w1'],
    [{ fundgangId: ' ', gpsCamSessionId: ' s1', fundDate: '2026-05-01' }, 's1'],
    [{ fundgangId: ' ', fundDate: '2026-05-01' }, 'legacy-day:2026-05-01'],
    [{ fundgangId: 7 }, '7'],
    [{ title: 'ohne Datum' }, null],
    [null, null],
  ];
  for (const [find, walk] of cases) assert.equal(effectiveFundgangId(find), walk, JSON.stringify(find));
  assert.equal(legacyFundgangDate('legacy-day:2026-05-01'), '2026-05-01');
  assert.equal(legacyFundgangDate('w1'), null);
});

test('a stored Walk: id as text, trims never negative; its track points numbered from 0 in six digits', () => {
  const cases = [['abc', 0], [-5, 0], ['12.5', 12.5], [undefined, 0], [30, 30]];
  for (const [trim, stored] of cases) {
    const walk = normalizeWalk({ id: 42, trimStartSec: trim, trimEndSec: trim }, { updatedAt: 'jetzt' });
    assert.deepEqual([walk.id, walk.trimStartSec, walk.trimEndSec, walk.updatedAt], ['42', stored, stored, 'jetzt'], String(trim));
  }
  assert.equal(WALK_FIELDS.length, 14);
  const points = trackPointRecords('w1', [{ lat: 50.1, lng: 8.6, timestamp: 1000 }, { latitude: 50.2, longitude: 8.7, time: '2000', accuracy: 4 }, {}]);
  assert.deepEqual(points.map((point) => point.id), ['w1:000000', 'w1:000001', 'w1:000002']);
  assert.deepEqual(points[0], { id: 'w1:000000', fundgangId: 'w1', sequence: 0, time: 1000, latitude: 50.1, longitude: 8.6, accuracy: null, altitude: null });
  assert.deepEqual([points[1].time, points[1].accuracy], [2000, 4]);
  assert.deepEqual([points[2].latitude, points[2].time], [null, null]);
});

test('day groups: first and last find plus 15 minutes, or the first quarter hour; Walks without finds stay; newest first', () => {
  const walks = [{ id: 'w-alt', startedAt: '2026-04-01T08:00:00.000Z' }, { id: 'w-leer', startedAt: '2026-04-10T08:00:00.000Z' }];
  const finds = [
    { id: 'a', fundDate: '2026-05-01', fundTime: '09:10:00', ownerId: 'o1' },
    { id: 'b', fundDate: '2026-05-01', fundDateTime: '2026-05-01T11:40' },
    { id: 'c', fundDate: '2026-05-02' },
    { id: 'd', fundgangId: 'w-alt' },
    { id: 'e', fundgangId: 'w-fremd', ownerId: 'o2' },
    { id: 'f' },
  ];
  const list = logicalWalkList(walks, finds);
  assert.deepEqual(list.map((entry) => [entry.id, entry.findCount]),
    [['legacy-day:2026-05-02', 1], ['legacy-day:2026-05-01', 2], ['w-leer', 0], ['w-alt', 1], ['w-fremd', 1]]);
  const day = list.find((entry) => entry.id === 'legacy-day:2026-05-01');
  assert.deepEqual([day.startedAt, day.endedAt, day.ownerId, day.dayGroup], ['2026-05-01T09:10:00', '2026-05-01T11:55:00', 'o1', true]);
  const empty = list.find((entry) => entry.id === 'legacy-day:2026-05-02');
  assert.deepEqual([empty.startedAt, empty.endedAt], ['2026-05-02T00:00:00', '2026-05-02T00:15:00']);
  assert.deepEqual(list.at(-1), { id: 'w-fremd', startedAt: null, endedAt: null, ownerId: 'o2', findCount: 1, dayGroup: false });
});

test('starts are compared as instants: a Walk in UTC and a day group in local time near midnight keep their order', () => {
  // The Walk starts at 23:30 UTC on 1 May (1:30 on 2 May in Berlin); the day group of 2 May starts
  // at 00:40 Berlin time (22:40 UTC on 1 May): earlier than the Walk, though its text sorts after it.
  const walks = [{ id: 'nacht', startedAt: '2026-05-01T23:30:00.000Z' }];
  const finds = [{ id: 'x', fundDate: '2026-05-02', fundTime: '00:40:00' }];
  const list = logicalWalkList(walks, finds);
  assert.deepEqual(list.map((entry) => entry.id), ['nacht', 'legacy-day:2026-05-02']);
  assert.equal(localDateTime(Date.parse('2026-05-01T23:30:00.000Z')), '2026-05-02T01:30:00');
});
