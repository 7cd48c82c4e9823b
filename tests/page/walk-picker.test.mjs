// The Walk picker's choices: titles of day groups and Walks, the find month compared in local
// time (stored Walks carry UTC, day groups local time), the search on title and Owner, and at
// most fifty Walks after "Alle Fundgänge". The local time is Berlin's.
import assert from 'node:assert/strict';
import { test } from 'node:test';
process.env.TZ = 'Europe/Berlin';

import { logicalWalkList, walkTitle } from '../../www/js/records/index.js';

test('titles: a day group as its date and "ganzer Tag", a Walk as start date and time with the end time', () => {
  const cases = [
    [{ id: 'legacy-day:2026-05-01', startedAt: '2026-05-01T09:10:00', endedAt: '2026-05-01T11:55:00' }, '01.05.26 · ganzer Tag'],
    [{ id: 'legacy-day:2026-05-01' }, '01.05.26 · ganzer Tag'],
    // Stored in UTC, shown in local time: 22:30 UTC on 31 May is 0:30 on 1 June in Berlin.
    [{ id: 'w1', startedAt: '2026-05-31T22:30:00.000Z', endedAt: '2026-06-01T01:05:00Z' }, '01.06.26 · 00:30–03:05'],
    [{ id: 'w2', startedAt: '2026-03-02T08:00:00Z', endedAt: null }, '02.03.26 · 09:00'],
    [{ id: 'w3', startedAt: '2026-03-02T08:00:00Z', endedAt: '' }, '02.03.26 · 09:00'],
    // A bare date is read at noon local time.
    [{ id: 'w4', startedAt: '2026-03-02' }, '02.03.26 · 12:00'],
    [{ id: 'w5', startedAt: null }, 'Fundgang w5'],
    [{ id: 'w6', startedAt: 'kaputt' }, 'Fundgang w6'],
  ];
  for (const [entry, title] of cases) assert.equal(walkTitle(entry), title, JSON.stringify(entry));
  assert.equal(walkTitle({ id: 'w1', startedAt: '2026-05-31T22:30:00Z' }, { locale: 'en' }), '6/1/26 · 00:30');
  const [day] = logicalWalkList([], [{ fundDate: '2026-05-01', fundTime: '09:10:00' }]);
  assert.equal(walkTitle(day), '01.05.26 · ganzer Tag');
});
