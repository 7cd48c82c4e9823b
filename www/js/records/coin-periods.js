// Historical periods of coins: the table the coin statistics and the PDF coin panels count by,
// and the "coin year" a find or Coin type is placed with.
import { message } from '../i18n/index.js';

// Inclusive year bounds; the order of the rows is the order of every period list.
export const COIN_PERIODS = Object.freeze([
  { from: 0, to: 476, key: 'coinPeriod.antiquity' },
  { from: 477, to: 1000, key: 'coinPeriod.earlyMiddleAges' },
  { from: 1001, to: 1250, key: 'coinPeriod.highMiddleAges' },
  { from: 1251, to: 1500, key: 'coinPeriod.lateMiddleAges' },
  { from: 1501, to: 1648, key: 'coinPeriod.earlyModern' },
  { from: 1649, to: 1789, key: 'coinPeriod.baroque' },
  { from: 1790, to: 1815, key: 'coinPeriod.revolution' },
  { from: 1816, to: 1848, key: 'coinPeriod.vormaerz' },
  { from: 1849, to: 1918, key: 'coinPeriod.empire' },
  { from: 1919, to: 1938, key: 'coinPeriod.interwar' },
  { from: 1939, to: 1945, key: 'coinPeriod.worldWar2' },
  { from: 1946, to: 2001, key: 'coinPeriod.postwar' },
  { from: 2002, to: 9999, key: 'coinPeriod.euro' },
].map((row) => Object.freeze(row)));

export const COIN_PERIOD_OTHER = 'coinPeriod.other';
export const COIN_PERIOD_NONE = 'coinPeriod.none';

// A number of three or four digits standing on its own (not inside a longer number or a word).
const COIN_YEAR_WORD = /(?<![\p{L}\p{N}_])\d{3,4}(?![\p{L}\p{N}_])/gu;

// The smallest such number in 1–2100: a coin's dating text often names a range or a
// restrike year after the first minting, and the period goes by the earliest.
export function coinYearOfText(text) {
  if (text === undefined || text === null) return null;
  let smallest = null;
  for (const [word] of String(text).matchAll(COIN_YEAR_WORD)) {
    const year = Number(word);
    if (year >= 1 && year <= 2100 && (smallest === null || year < smallest)) smallest = year;
  }
  return smallest;
}

// The find's own dating wins over its Coin type's, so a find dated more precisely than the
// type is counted where it belongs.
export function coinPeriodKey(find, coinType) {
  const year = coinYearOfText(find?.yearText) ?? coinYearOfText(coinType?.years);
  if (year === null) return COIN_PERIOD_NONE;
  const row = COIN_PERIODS.find((period) => year >= period.from && year <= period.to);
  return row ? row.key : COIN_PERIOD_OTHER;
}

export function coinPeriodLabel(key) {
  return message(key);
}

function periodRank(key) {
  const index = COIN_PERIODS.findIndex((period) => period.key === key);
  if (index >= 0) return index;
  if (key === COIN_PERIOD_OTHER) return COIN_PERIODS.length;
  if (key === COIN_PERIOD_NONE) return COIN_PERIODS.length + 1;
  return COIN_PERIODS.length + 2;
}

// Table order, then "other", then "none"; anything else after them.
export function compareCoinPeriods(keyA, keyB) {
  return periodRank(keyA) - periodRank(keyB);
}
