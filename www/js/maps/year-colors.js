// The colours of find markers by their representative year, from dark red for the oldest find
// shown to green for the youngest, and the legend that explains them. Pure.
import { message } from '../i18n/index.js';

export const YEAR_STOPS = [[0, '#6f0000'], [0.22, '#c00000'], [0.45, '#e67e22'], [0.68, '#f1c40f'], [1, '#2e9d3f']];
export const NO_YEAR_COLOR = '#888888';
export const SINGLE_YEAR_COLOR = '#f1c40f';

const channels = (hex) => [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
const hex = (values) => `#${values.map((value) => value.toString(16).padStart(2, '0')).join('')}`;

export function yearColor(year, min, max) {
  if (![year, min, max].every((value) => typeof value === 'number' && Number.isFinite(value))) return NO_YEAR_COLOR;
  if (min === max) return SINGLE_YEAR_COLOR;
  const t = Math.min(1, Math.max(0, (year - min) / (max - min)));
  const upper = YEAR_STOPS.findIndex(([position]) => position >= t);
  // The oldest find lies on the first stop itself: it takes that stop's colour.
  if (upper <= 0) return YEAR_STOPS[0][1];
  const [p0, c0] = YEAR_STOPS[upper - 1];
  const [p1, c1] = YEAR_STOPS[upper];
  const from = channels(c0);
  const to = channels(c1);
  return hex(from.map((value, i) => Math.round(value + (to[i] - value) * ((t - p0) / (p1 - p0)))));
}

// The smallest and largest of the years given, or null when there is none.
export function yearExtent(years) {
  const known = years.filter((year) => typeof year === 'number' && Number.isFinite(year));
  if (!known.length) return null;
  return { min: Math.min(...known), max: Math.max(...known) };
}

// [{color, text}] for the colour key of an extent.
export function legendEntries(extent) {
  if (!extent) return [{ color: NO_YEAR_COLOR, text: message('map.noYears') }];
  const { min, max } = extent;
  if (min === max) return [{ color: SINGLE_YEAR_COLOR, text: String(min) }];
  return [
    { color: '#6f0000', text: message('map.oldest', { year: min }) },
    { color: '#e67e22', text: String(Math.round(min + (max - min) * 0.45)) },
    { color: '#f1c40f', text: String(Math.round((min + max) / 2)) },
    { color: '#2e9d3f', text: message('map.youngest', { year: max }) },
    { color: NO_YEAR_COLOR, text: message('map.noYear') },
  ];
}
