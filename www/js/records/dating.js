// Dating of finds: the year range and representative year from the dating text (or the coin
// data's years), the age text of lists and the "um …" display of approximate years.
import { message } from '../i18n/index.js';
import { getCoinData } from './coin-records.js';
import { isAbsent } from './records.js';

// A year of one to four digits (optionally negative), optionally a range to a second year; not
// part of a longer word or number.
const YEAR_PATTERN = /(?:^|[^\p{L}\p{N}_])(-?\d{1,4})(?:\?? *[-–—] *(-?\d{1,4}))?(?![\p{L}\p{N}_])/gu;

export function datingText(find) {
  if (!isAbsent(find?.yearText)) return String(find.yearText);
  const coin = getCoinData(find);
  const years = coin?.years ?? coin?.year;
  return isAbsent(years) ? '' : String(years);
}

export function yearRangeOfText(text) {
  const years = [];
  for (const match of String(text ?? '').replace(/−/g, '-').matchAll(YEAR_PATTERN)) {
    years.push(Number(match[1]));
    if (match[2] !== undefined) years.push(Number(match[2]));
  }
  if (!years.length) return null;
  return { from: Math.min(...years), to: Math.max(...years) };
}

export function yearRange(find) {
  return yearRangeOfText(datingText(find));
}

// The mean of the range, halves rounded towards positive infinity.
export function yearOfRange(range) {
  return range ? Math.floor((range.from + range.to) / 2 + 0.5) : null;
}

export function representativeYear(find) {
  return yearOfRange(yearRange(find));
}

// "263 Jahre alt", "ca. 126 Jahre", "226-326 Jahre", or "" for any other dating text.
export function ageText(yearText, currentYear = new Date().getFullYear()) {
  const text = isAbsent(yearText) ? '' : String(yearText).trim();
  let match = /^(\d{4})$/.exec(text);
  if (match) return message('age.yearsOld', { years: currentYear - Number(match[1]) });
  match = /^(\d{4})\?$/.exec(text);
  if (match) return message('age.approximately', { years: currentYear - Number(match[1]) });
  match = /^(\d{4})-(\d{4})$/.exec(text);
  if (match) return message('age.range', { from: currentYear - Number(match[2]), to: currentYear - Number(match[1]) });
  return '';
}

// An approximate year ("1900?") is shown as "um 1900".
export function yearDisplay(yearText) {
  const text = isAbsent(yearText) ? '' : String(yearText).trim();
  return text.endsWith('?') ? message('age.around', { year: text.slice(0, -1).trim() }) : text;
}
