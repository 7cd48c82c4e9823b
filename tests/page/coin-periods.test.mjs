import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  COIN_PERIODS, coinPeriodKey, coinPeriodLabel, coinYearOfText, compareCoinPeriods,
} from '../../www/js/records/index.js';

test('coin year: the smallest three- or four-digit word in 1–2100', () => {
  const cases = [
    ['476', 476],
    ['ca. 1700-1750', 1700],
    ['1750–1700', 1700],
    ['1/2 Kreuzer 1850', 1850],
    ['0999', 999],
    ['2100', 2100],
    ['2101', null],
    ['000', null],
    ['12 v. Chr.', null],
    ['12345', null],
    ['AD1750', null],
    ['1750er', null],
    ['', null],
    [null, null],
    [1812, 1812],
  ];
  for (const [text, year] of cases) assert.equal(coinYearOfText(text), year, String(text));
});

test('coin period: the find\'s dating before its Coin type\'s, edges of the table', () => {
  const cases = [
    [{ yearText: '476' }, null, 'coinPeriod.antiquity'],
    [{ yearText: '477' }, null, 'coinPeriod.earlyMiddleAges'],
    [{ yearText: '1648' }, null, 'coinPeriod.earlyModern'],
    [{ yearText: '1649' }, null, 'coinPeriod.baroque'],
    [{ yearText: '2001' }, null, 'coinPeriod.postwar'],
    [{ yearText: '2002' }, null, 'coinPeriod.euro'],
    [{ yearText: '2100' }, null, 'coinPeriod.euro'],
    [{ yearText: '1850' }, { years: '1700' }, 'coinPeriod.empire'],
    [{ yearText: '' }, { years: '1700' }, 'coinPeriod.baroque'],
    [{ yearText: 'unbekannt' }, { years: '1939-1945' }, 'coinPeriod.worldWar2'],
    [{}, { years: '' }, 'coinPeriod.none'],
    [{ yearText: '2200' }, undefined, 'coinPeriod.none'],
    [undefined, undefined, 'coinPeriod.none'],
  ];
  for (const [find, type, key] of cases) assert.equal(coinPeriodKey(find, type), key, JSON.stringify([find, type]));
  assert.equal(coinPeriodLabel('coinPeriod.antiquity'), 'Antike · bis 476');
  assert.equal(coinPeriodLabel('coinPeriod.none'), 'Ohne Jahresangabe');
});

test('coin periods: a gapless table with texts, ordered by it, then other, then none', () => {
  COIN_PERIODS.forEach((period, index) => {
    if (index) assert.equal(period.from, COIN_PERIODS[index - 1].to + 1, period.key);
    assert.notEqual(coinPeriodLabel(period.key), period.key);
  });
  assert.equal(COIN_PERIODS.length, 13);
  const keys = COIN_PERIODS.map((period) => period.key);
  const shuffled = ['coinPeriod.none', keys[12], 'coinPeriod.other', keys[0], keys[5], 'coinPeriod.none'];
  assert.deepEqual([...shuffled].sort(compareCoinPeriods),
    [keys[0], keys[5], keys[12], 'coinPeriod.other', 'coinPeriod.none', 'coinPeriod.none']);
  assert.ok(compareCoinPeriods('coinPeriod.none', 'something.else') < 0);
});
