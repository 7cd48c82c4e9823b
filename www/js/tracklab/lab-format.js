// The track lab's numbers as text: distances and the "Streckendaten" line. Pure.
import { message } from '../i18n/index.js';
import { trackDistance } from '../walks/optimizer.js';
import { trimWindow } from './lab-controls.js';

const MISSING = '-';
const isNumber = (value) => typeof value === 'number' && Number.isFinite(value);

// 1000 m and more as kilometres with two decimals, less as whole metres: 999.6 m reads "1000 m",
// exactly 1000 m "1.00 km".
export function formatDistance(meters) {
  if (!isNumber(meters)) return MISSING;
  if (meters >= 1000) return `${(meters / 1000).toFixed(2)} km`;
  return `${Math.round(meters)} m`;
}

const countText = (value) => (isNumber(value) ? String(value) : MISSING);

// The raw points inside the search window of the result (its trim times, else the trims).
function rawInsideWindow(raw, bounds, params, stats) {
  const window = isNumber(stats?.trimStartTime) && isNumber(stats?.trimEndTime)
    ? { start: stats.trimStartTime, end: stats.trimEndTime }
    : trimWindow(raw, bounds, params);
  if (!window) return [];
  return (raw ?? []).filter((point) => point.time >= window.start && point.time <= window.end);
}

// The five values of the line, each [label key, text]: the result's statistics where they are,
// else measured on the tracks.
export function routeFacts({ raw = [], bounds = null, result = null } = {}) {
  const stats = result?.stats ?? {};
  const track = result?.track ?? [];
  const optimized = isNumber(stats.optimizedDistanceMeters) ? stats.optimizedDistanceMeters : track.length ? trackDistance(track) : null;
  const inside = isNumber(stats.trimmedDistanceMeters)
    ? stats.trimmedDistanceMeters
    : raw.length ? trackDistance(rawInsideWindow(raw, bounds, result?.params, stats)) : null;
  const rawDistance = isNumber(stats.rawDistanceMeters) ? stats.rawDistanceMeters : raw.length ? trackDistance(raw) : null;
  return [
    ['trackLab.factOptimized', formatDistance(optimized)],
    ['trackLab.factSearchArea', formatDistance(inside)],
    ['trackLab.factRaw', formatDistance(rawDistance)],
    ['trackLab.factSearchStops', countText(stats.motionStops)],
    ['trackLab.factFindStops', countText(stats.stableFindStops)],
  ];
}

export function routeLine(lab) {
  return routeFacts(lab).map(([key, value]) => `${message(key)}: ${value}`).join(' · ');
}
