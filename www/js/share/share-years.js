// Years in the share PDF: the representative year of a find (sorting, dot colours, age, the
// oldest and youngest boxes), the colour scale of the map, and the year and age texts of a card.
import { message } from '../i18n/index.js';
import { getCoinData, isAbsent } from '../records/index.js';

// Every run of digits counts as one number; runs longer than four digits are not years.
const DIGIT_RUN = /\d+/g;

// The first dating text that is filled: the find's own, then its Coin type's, then the coin data's.
function yearSource(find, coinType) {
  const coin = getCoinData(find);
  const texts = [find?.yearText, coinType?.years, coinType?.year, coin?.years, coin?.year];
  const text = texts.find((value) => !isAbsent(value));
  return text === undefined ? '' : String(text);
}

// The report's own rule (not the overview's): the whole numbers of 1–4 digits in 0–2099; the first
// and the last are averaged, so "1618–1648" gives 1633 and "um 1900" gives 1900.
export function shareYear(find, coinType) {
  const years = (yearSource(find, coinType).match(DIGIT_RUN) ?? [])
    .filter((digits) => digits.length <= 4)
    .map(Number)
    .filter((year) => year <= 2099);
  if (!years.length) return null;
  return Math.round((years[0] + years[years.length - 1]) / 2);
}

const isYear = (value) => typeof value === 'number' && Number.isFinite(value);

// { min, max } of the years that are numbers, or null without any.
export function yearExtent(years) {
  const known = (years ?? []).filter(isYear);
  if (!known.length) return null;
  return { min: Math.min(...known), max: Math.max(...known) };
}

// Dark red for the oldest, through orange and yellow, to green for the youngest.
const COLOUR_STOPS = [
  [0, [111, 0, 0]],
  [0.34, [230, 126, 34]],
  [0.67, [241, 196, 15]],
  [1, [46, 157, 63]],
];
export const NO_YEAR_COLOUR = '#888888';
export const SINGLE_YEAR_COLOUR = '#f1c40f';

const hex = (channels) => `#${channels.map((value) => Math.round(value).toString(16).padStart(2, '0')).join('')}`;

export function shareYearColor(year, extent) {
  if (!isYear(year) || !extent || !isYear(extent.min) || !isYear(extent.max)) return NO_YEAR_COLOUR;
  if (extent.min === extent.max) return SINGLE_YEAR_COLOUR;
  const t = Math.min(1, Math.max(0, (year - extent.min) / (extent.max - extent.min)));
  let upper = 1;
  while (upper < COLOUR_STOPS.length - 1 && COLOUR_STOPS[upper][0] < t) upper += 1;
  const [fromT, from] = COLOUR_STOPS[upper - 1];
  const [toT, to] = COLOUR_STOPS[upper];
  const share = (t - fromT) / (toT - fromT);
  return hex(from.map((channel, index) => channel + (to[index] - channel) * share));
}

// The years the legend shows: 0, 25, 50, 75 and 100 % of the way, repeats dropped.
export function legendYears(extent) {
  if (!extent || !isYear(extent.min) || !isYear(extent.max)) return [];
  const years = [0, 0.25, 0.5, 0.75, 1].map((part) => Math.round(extent.min + (extent.max - extent.min) * part));
  return years.filter((year, index) => years.indexOf(year) === index);
}

const APPROXIMATE = /^(\d{1,4})\s*\?$/;
const RANGE = /^(\d{1,4})\s*[-‐‑‒–—−]\s*(\d{1,4})$/;
const CONTAINS_RANGE = /\d\s*[-‐‑‒–—−]\s*\d/;

// The "Jahr / Zeitraum" value: "1900?" reads "um 1900", "1618-1648" reads "1618–1648"; other
// texts stay as written.
export function yearValueText(yearText) {
  const text = isAbsent(yearText) ? '' : String(yearText).trim();
  if (!text) return '–';
  let match = APPROXIMATE.exec(text);
  if (match) return message('pdf.around', { year: match[1] });
  match = RANGE.exec(text);
  if (match) return `${match[1]}–${match[2]}`;
  return text;
}

// "ca. 126 Jahre alt" when the dating is uncertain or a range, never below 0; "–" without a year.
export function ageText(yearText, year, currentYear = new Date().getFullYear()) {
  if (!isYear(year)) return '–';
  const text = isAbsent(yearText) ? '' : String(yearText);
  const approximate = text.includes('?') || CONTAINS_RANGE.test(text);
  return message('pdf.ageYears', {
    prefix: approximate ? message('pdf.agePrefix') : '',
    years: Math.max(0, currentYear - year),
  });
}
