// Raw track points as the track archive keeps them: normalised, merged from several recordings and
// cut by a Walk's trims. Pure.
import { normalizeWalk } from '../records/walks.js';

// Two fixes closer than this in time and space are one fix recorded twice.
const MERGE_WINDOW_MS = 1200;
const MERGE_DISTANCE_M = 1;
// Metres per degree, near enough for telling a doubled fix from a step.
const METRES_PER_DEGREE_LAT = 111_000;
const METRES_PER_DEGREE_LNG = 74_000;
const UNKNOWN_ACCURACY = 999;
// The range of a JavaScript date.
const LATEST_TIME = 8.64e15;

export const DEFAULT_POINT_KIND = 'gps';

// A number from a number or a numeric text; anything else is null.
function numberOrNull(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value !== 'string' || value.trim() === '') return null;
  const number = Number(value);
  return Number.isFinite(number) ? number : null;
}

// A point's time in milliseconds since 1970: a number or numeric text is taken as milliseconds, a
// Date as its instant, any other text is read as an ISO 8601 date-time. Null when it is none of
// these or lies outside the range of a date.
export function pointTime(value) {
  let ms = value instanceof Date ? value.getTime() : numberOrNull(value);
  if (ms === null && typeof value === 'string') ms = Date.parse(value.trim());
  return Number.isFinite(ms) && Math.abs(ms) <= LATEST_TIME ? ms : null;
}

function kindOf(value) {
  const kind = value === undefined || value === null ? '' : String(value).trim();
  return kind || DEFAULT_POINT_KIND;
}

// The points that have a latitude, a longitude and a time (also named lat, lng and timestamp), in
// time order (equal times keep their order), numbered from 0:
// { sequence, time, latitude, longitude, accuracy, altitude, kind }.
export function normalizeArchivePoints(points) {
  const kept = [];
  for (const point of points ?? []) {
    if (!point || typeof point !== 'object') continue;
    const time = pointTime(point.time ?? point.timestamp);
    const latitude = numberOrNull(point.latitude ?? point.lat);
    const longitude = numberOrNull(point.longitude ?? point.lng);
    if (time === null || latitude === null || longitude === null) continue;
    const accuracy = numberOrNull(point.accuracy);
    const altitude = numberOrNull(point.altitude);
    kept.push({ sequence: 0, time, latitude, longitude, accuracy, altitude, kind: kindOf(point.kind) });
  }
  kept.sort((left, right) => left.time - right.time);
  kept.forEach((point, index) => {
    point.sequence = index;
  });
  return kept;
}

function renumbered(points) {
  return points.map((point, index) => (point.sequence === index ? point : { ...point, sequence: index }));
}

function distanceMetres(left, right) {
  const north = (right.latitude - left.latitude) * METRES_PER_DEGREE_LAT;
  const east = (right.longitude - left.longitude) * METRES_PER_DEGREE_LNG;
  return Math.sqrt(north * north + east * east);
}

const accuracyOf = (point) => point.accuracy ?? UNKNOWN_ACCURACY;

// Several recordings of one outing as one list: a fix at most 1200 ms after the last kept one and
// less than 1 m from it is the same fix; the more accurate of the two is kept.
export function mergeRawPointLists(...lists) {
  const kept = [];
  for (const point of normalizeArchivePoints(lists.flatMap((list) => list ?? []))) {
    const last = kept[kept.length - 1];
    if (last && point.time - last.time <= MERGE_WINDOW_MS && distanceMetres(last, point) < MERGE_DISTANCE_M) {
      if (accuracyOf(point) < accuracyOf(last)) kept[kept.length - 1] = point;
      continue;
    }
    kept.push(point);
  }
  return renumbered(kept);
}

const limited = (value, most) => Math.min(Math.max(value, 0), most);

// The search time of a track: trimStartSec cut from its start and trimEndSec from its end, in
// seconds, never more than leaves one second; invalid or negative trims count as 0. The points
// from the first time + start cut to the last time − end cut (both inclusive, cuts taken to the
// millisecond), numbered from 0.
export function cutByTrim(points, trims = {}) {
  const normal = normalizeArchivePoints(points);
  if (normal.length < 2) return normal;
  const { trimStartSec, trimEndSec } = normalizeWalk(trims ?? {});
  const first = normal[0].time;
  const last = normal[normal.length - 1].time;
  const duration = (last - first) / 1000;
  const startCut = limited(trimStartSec, Math.max(0, duration - 1));
  const endCut = limited(trimEndSec, Math.max(0, duration - startCut - 1));
  const from = first + Math.round(startCut * 1000);
  const to = last - Math.round(endCut * 1000);
  return renumbered(normal.filter((point) => point.time >= from && point.time <= to));
}
