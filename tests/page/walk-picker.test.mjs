// The Walk picker's choices: titles of day groups and Walks, the find month compared in local
// time (stored Walks carry UTC, day groups local time), the search on title and Owner, and at
// most fifty Walks after "Alle Fundgänge". The local time is Berlin's.
import assert from 'node:assert/strict';
import { test } from 'node:test';
process.env.TZ = 'Europe/Berlin';

import { localDateTime, logicalWalkList, walkTitle } from '../../www/js/records/index.js';
import { chosenWalkTitle, findCountText, startMonth, walkChoices } from '../../www/js/overview/walk-choices.js';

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

const OWNERS = [{ id: 'o1', name: 'Hof Meier' }, { id: 'o2', name: '' }];
const ids = (choices) => choices.map((choice) => choice.id);

test('the find month is the local month of the start: UTC Walks near midnight count where Berlin has them', () => {
  const walks = [
    { id: 'juni-nacht', startedAt: '2026-05-31T22:30:00Z' },
    { id: 'mai-spaet', startedAt: '2026-05-31T21:59:00Z' },
    { id: 'juli-nacht', startedAt: '2026-06-30T22:30:00.000Z' },
    { id: 'februar-nacht', startedAt: '2026-01-31T23:30:00Z' },
    { id: 'ohne-start', startedAt: null },
  ];
  const finds = [
    { fundDate: '2026-06-01', fundTime: '00:10:00' },
    { fundDate: '2026-05-31', fundTime: '23:50:00' },
  ];
  const list = logicalWalkList(walks, finds);
  const cases = [
    ['2026-06', ['juni-nacht', 'legacy-day:2026-06-01']],
    ['2026-05', ['mai-spaet', 'legacy-day:2026-05-31']],
    ['2026-07', ['juli-nacht']],
    ['2026-02', ['februar-nacht']],
    ['2026-01', []],
    ['', ['juli-nacht', 'juni-nacht', 'legacy-day:2026-06-01', 'mai-spaet', 'legacy-day:2026-05-31', 'februar-nacht', 'ohne-start']],
  ];
  for (const [month, expected] of cases) assert.deepEqual(ids(walkChoices(list, { month })), ['', ...expected], month);
  assert.deepEqual([startMonth('2026-05-31T22:30:00Z'), startMonth('2026-06-01T00:10:00'), startMonth('2026-06-01'), startMonth(null)],
    ['2026-06', '2026-06', '2026-06', null]);
});

test('entries read "{title}" and "{n} Funde · {Owner}"; the search looks at title and Owner together, in any case', () => {
  const walks = [
    { id: 'w1', startedAt: '2026-06-02T07:00:00Z', endedAt: '2026-06-02T09:30:00Z', ownerId: 'o1' },
    { id: 'w2', startedAt: '2026-06-03T07:00:00Z', ownerId: 'o2' },
    { id: 'w3', startedAt: '2026-06-04T07:00:00Z', ownerId: 'gelöscht' },
  ];
  const finds = [{ fundgangId: 'w1' }, { fundDate: '2026-06-01', ownerId: 'o1' }, { fundDate: '2026-06-01' }];
  const list = logicalWalkList(walks, finds);
  const choices = walkChoices(list, { owners: OWNERS });
  assert.deepEqual(choices, [
    { id: '', title: 'Alle Fundgänge', detail: '' },
    { id: 'w3', title: '04.06.26 · 09:00', detail: '0 Funde · keine Zuordnung' },
    { id: 'w2', title: '03.06.26 · 09:00', detail: '0 Funde · Unbenannter Pächter' },
    { id: 'w1', title: '02.06.26 · 09:00–11:30', detail: '1 Fund · Hof Meier' },
    { id: 'legacy-day:2026-06-01', title: '01.06.26 · ganzer Tag', detail: '2 Funde · Hof Meier' },
  ]);
  const cases = [
    ['HOF meier', ['w1', 'legacy-day:2026-06-01']],
    ['  ganzer tag ', ['legacy-day:2026-06-01']],
    ['tag hof', ['legacy-day:2026-06-01']],
    ['03.06.', ['w2']],
    ['meier 09:00', []],
    ['unbenannt', ['w2']],
    ['', ['w3', 'w2', 'w1', 'legacy-day:2026-06-01']],
  ];
  for (const [search, expected] of cases) assert.deepEqual(ids(walkChoices(list, { search, owners: OWNERS })), ['', ...expected], search);
  // "keine Zuordnung" is the Owner's name when there is none, and found as such.
  assert.deepEqual(ids(walkChoices(list, { search: 'keine', owners: OWNERS })), ['', 'w3']);
});

test('at most fifty entries after "Alle Fundgänge", the newest; the month and search choose before the cut', () => {
  const finds = [];
  for (let day = 0; day < 70; day += 1) {
    const date = new Date(2026, 0, 1 + day);
    finds.push({ fundDate: localDateTime(date.getTime()).slice(0, 10) });
  }
  const walks = [{ id: 'alt', startedAt: '2025-12-01T10:00:00Z' }];
  const list = logicalWalkList(walks, finds);
  const all = walkChoices(list);
  assert.equal(all.length, 51);
  assert.equal(all[0].title, 'Alle Fundgänge');
  assert.deepEqual([all[1].id, all[50].id], ['legacy-day:2026-03-11', 'legacy-day:2026-01-21']);
  assert.deepEqual(ids(walkChoices(list, { month: '2025-12' })), ['', 'alt']);
  assert.equal(walkChoices(list, { month: '2026-01' }).length, 32);
  assert.equal(walkChoices(list, { limit: 3 }).length, 4);
});

test('the chosen Walk\'s title for the filter button: from the list, a day group from its id, else none', () => {
  const list = logicalWalkList([{ id: 'w1', startedAt: '2026-06-02T07:00:00Z' }], []);
  assert.equal(chosenWalkTitle('w1', list), '02.06.26 · 09:00');
  assert.equal(chosenWalkTitle('legacy-day:2026-03-03', list), '03.03.26 · ganzer Tag');
  assert.equal(chosenWalkTitle('weg', list), null);
});

test('find counts follow the catalogue\'s plural forms', () => {
  assert.deepEqual([0, 1, 2].map(findCountText), ['0 Funde', '1 Fund', '2 Funde']);
});
