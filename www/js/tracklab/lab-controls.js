// The track lab's rules without a page: the trim sliders (range, step, nudges, the other slider
// giving way), the clock times of the search window, the numbered stops with their colours, and
// the export file names. Pure: no DOM, no store.
import { searchWindow, stopKey } from '../walks/optimizer.js';

export const TRIM_STEP = 5;
export const TRIM_NUDGE = 15;
// The sliders stop this many seconds before the whole duration.
const TRIM_RESERVE = 5;

const finiteTime = (value) => {
  const ms = typeof value === 'number' ? value : Date.parse(value ?? '');
  return Number.isFinite(ms) ? ms : null;
};

// The first and last time of the raw points, or null when none has a time.
export function rawTimeSpan(raw) {
  let first = Infinity;
  let last = -Infinity;
  for (const point of raw ?? []) {
    const time = finiteTime(point?.time);
    if (time === null) continue;
    if (time < first) first = time;
    if (time > last) last = time;
  }
  return first <= last ? { first, last } : null;
}

// The seconds the sliders divide: between the time bounds, or without them between the first and
// last raw point; at least 1.
export function trimDuration(bounds, raw) {
  const start = finiteTime(bounds?.start);
  const end = finiteTime(bounds?.end);
  let span = null;
  if (start !== null && end !== null && end > start) span = end - start;
  else {
    const times = rawTimeSpan(raw);
    if (times) span = times.last - times.first;
  }
  return Math.max(1, Math.floor((span ?? 0) / 1000));
}

export const trimMax = (duration) => Math.max(1, duration - TRIM_RESERVE);

export function clampTrim(value, max) {
  const number = Number(value);
  if (!Number.isFinite(number) || number <= 0) return 0;
  return Math.min(number, max);
}

const OTHER = { trimStartSec: 'trimEndSec', trimEndSec: 'trimStartSec' };

// The trims after `changed` was set: both within 0 … max, and when together they exceed max, the
// other one reduced.
export function balanceTrims(trims, changed, max) {
  const next = {
    trimStartSec: clampTrim(trims?.trimStartSec, max),
    trimEndSec: clampTrim(trims?.trimEndSec, max),
  };
  const other = OTHER[changed];
  if (other && next.trimStartSec + next.trimEndSec > max) next[other] = Math.max(0, max - next[changed]);
  return next;
}

// A − or + button: the trim moved by `direction` × 15 seconds.
export function nudgeTrim(trims, which, direction, max) {
  return balanceTrims({ ...trims, [which]: clampTrim(Number(trims?.[which] ?? 0) + direction * TRIM_NUDGE, max) }, which, max);
}

const pad = (number) => String(number).padStart(2, '0');

// HH:MM:SS in local time; '' for a time that is none.
export function clockTime(ms) {
  const time = finiteTime(ms);
  if (time === null) return '';
  const at = new Date(time);
  return `${pad(at.getHours())}:${pad(at.getMinutes())}:${pad(at.getSeconds())}`;
}

// The search window the trims leave ({ start, end } in ms), or null without raw times.
export function trimWindow(raw, bounds, trims) {
  const times = rawTimeSpan(raw);
  if (!times) return null;
  return searchWindow(times.first, times.last, bounds, trims);
}

// The clock times shown beside the two sliders.
export function trimClockTimes(raw, bounds, trims) {
  const window = trimWindow(raw, bounds, trims);
  return { start: clockTime(window?.start), end: clockTime(window?.end) };
}

export const hasPosition = (point) => Number.isFinite(point?.latitude) && Number.isFinite(point?.longitude);

// The raw track in three parts: before, inside and after the search window. The parts touch, so
// the line runs on without a gap.
export function rawParts(raw, window) {
  const points = (raw ?? []).filter(hasPosition);
  if (!window) return { before: [], inside: points, after: [] };
  const first = points.findIndex((point) => point.time >= window.start);
  if (first === -1) return { before: points, inside: [], after: [] };
  let last = first - 1;
  while (last + 1 < points.length && points[last + 1].time <= window.end) last += 1;
  const inside = points.slice(first, last + 1);
  return {
    before: points.slice(0, inside.length ? first + 1 : first),
    inside,
    after: points.slice(inside.length ? last : first),
  };
}

export const STOP_COLORS = Object.freeze({ find: '#21633f', search: '#b66a00', selected: '#9b5d00' });

export const isStopPoint = (point) => String(point?.kind ?? '').includes('stop');

// The stops of a track in time order, numbered from 1: find stops and search stops.
export function labStops(track) {
  return (track ?? [])
    .filter(isStopPoint)
    .map((point, index) => ({ point, index }))
    .sort((left, right) => (finiteTime(left.point.time) ?? 0) - (finiteTime(right.point.time) ?? 0) || left.index - right.index)
    .map(({ point }, index) => ({
      point, number: index + 1, kind: point.kind === 'find-stop' ? 'find' : 'search', key: stopKey(point),
    }));
}

export function stopColor(kind, selected = false) {
  if (kind === 'find') return STOP_COLORS.find;
  return selected ? STOP_COLORS.selected : STOP_COLORS.search;
}

// Three digits need a smaller figure in the 28-pixel disc.
export const stopFontSize = (number) => (number > 99 ? 10 : 12);

// Characters no file name may hold on the desktops the program runs on, besides control characters.
const NOT_IN_FILE_NAMES = '<>:"/\\|?*';
const ID_LIMIT = 120;

const fileNameSafe = (character) => (character < ' ' || character === '\u007f' || NOT_IN_FILE_NAMES.includes(character) ? '_' : character);

// "quarnel-raw-{id}.gpx" or "quarnel-optimized-{id}.gpx" with the id made safe for a file name.
export function exportFileName(kind, walkId) {
  const id = Array.from(String(walkId ?? ''), fileNameSafe).slice(0, ID_LIMIT).join('').replace(/[. ]+$/, '');
  return `quarnel-${kind === 'raw' ? 'raw' : 'optimized'}-${id || 'fundgang'}.gpx`;
}
