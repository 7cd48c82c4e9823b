// The track optimizer: a Walk's raw track cut to its search time, cleared of inaccurate points,
// jumps and impossible speeds, smoothed, its search stops found (find stops where a photo or find
// belongs to one) and each collapsed into one point, the rest reduced. Pure: no DOM, no store.
import { effectiveParams } from './lab-params.js';
import {
  columnDistance, cosLat, dropFastPoints, dropJumps, haversine, numeric, pickColumns, readColumns, reduceRun, smooth,
  thirdLatitudeTrig, timeMs, workArray,
} from './optimizer-steps.js';
import { anchorCandidates, findStopFlags, stopRegions } from './optimizer-stops.js';

export const LAB_MODEL_VERSION = 'rizidi-lab-v2';
export const STOP_KINDS = Object.freeze({ motion: 'motion-stop', find: 'find-stop' });

// Sum of the great-circle distances between neighbours (haversine, R = 6,371,000 m) of the points
// that have a latitude, a longitude and a time, in time order.
export function trackDistance(points) {
  return columnDistance(readColumns(points));
}

// A stop's key: its time in whole milliseconds, latitude and longitude with six decimals.
export function stopKey(point) {
  const time = Math.round(timeMs(point?.time));
  return `${time}:${numeric(point?.latitude).toFixed(6)}:${numeric(point?.longitude).toFixed(6)}`;
}

// The point reduction alone: the points (latitude, longitude) that Ramer–Douglas–Peucker keeps at
// the tolerance in metres, in their order.
export function simplifyRun(points, toleranceMeters) {
  const n = points?.length ?? 0;
  if (n < 3) return [...(points ?? [])];
  const lat = workArray('run.lat', Float64Array, n);
  const lng = workArray('run.lng', Float64Array, n);
  for (let i = 0; i < n; i += 1) {
    lat[i] = points[i].latitude;
    lng[i] = points[i].longitude;
  }
  const cos3 = workArray('trig.cos', Float64Array, n);
  const sin3 = workArray('trig.sin', Float64Array, n);
  thirdLatitudeTrig(lat, 0, n - 1, cos3, sin3);
  const keep = workArray('keep', Uint8Array, n).fill(0);
  reduceRun(lat, lng, cos3, sin3, 0, n - 1, Math.max(0, toleranceMeters), keep);
  const kept = [];
  for (let i = 0; i < n; i += 1) if (keep[i]) kept.push(points[i]);
  return kept;
}

// The search window: from the bounds' start (else the first point) plus the start cut to the
// bounds' end (else the last point) minus the end cut; each cut limited so that a second is left.
export function searchWindow(firstTime, lastTime, bounds, { trimStartSec = 0, trimEndSec = 0 } = {}) {
  const boundStart = timeMs(bounds?.start);
  const boundEnd = timeMs(bounds?.end);
  const start = Number.isNaN(boundStart) ? firstTime : boundStart;
  const end = !Number.isNaN(boundEnd) && boundEnd > start ? boundEnd : lastTime;
  if (!Number.isFinite(start) || !Number.isFinite(end)) return null;
  const duration = (end - start) / 1000;
  const startCut = Math.min(Math.max(trimStartSec, 0), Math.max(0, duration - 1));
  const endCut = Math.min(Math.max(trimEndSec, 0), Math.max(0, duration - startCut - 1));
  return { start: start + startCut * 1000, end: end - endCut * 1000 };
}

function emptyResult(params) {
  return {
    version: LAB_MODEL_VERSION,
    params,
    track: [],
    anchors: [],
    stats: {
      rawPoints: 0, trimmedPoints: 0, usablePoints: 0, rejectedByAccuracy: 0, optimizedPoints: 0, stableFindStops: 0,
      motionStops: 0, rawDistanceMeters: 0, trimmedDistanceMeters: 0, optimizedDistanceMeters: 0, trimStartTime: null, trimEndTime: null,
    },
  };
}

// First index whose time is at least t / greater than t.
function bound(time, n, t, strict) {
  let lo = 0;
  let hi = n;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (strict ? time[mid] <= t : time[mid] < t) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

const nullable = (value) => (Number.isNaN(value) ? null : value);

function gpsPoint(columns, i) {
  return {
    sequence: 0, time: columns.time[i], latitude: columns.lat[i], longitude: columns.lng[i],
    accuracy: columns.acc[i], altitude: nullable(columns.alt[i]), kind: 'gps',
  };
}

function stopPoint(region, kind, columns, from, to) {
  let sum = 0;
  let count = 0;
  for (let i = from; i < to; i += 1) {
    if (Number.isNaN(columns.alt[i])) continue;
    sum += columns.alt[i];
    count += 1;
  }
  return {
    sequence: 0, time: Math.round((region.start + region.end) / 2), latitude: region.latitude, longitude: region.longitude,
    accuracy: region.accuracy, altitude: count ? sum / count : null, kind, stopStart: region.start, stopEnd: region.end,
  };
}

// The smoothed points in time order with every region replaced by its stop point; runs of GPS
// points between stops reduced, a run's first point left out when it has the time of the point
// before it.
function collapseAndReduce(columns, regions, anchors, tolerance) {
  const { n, time, lat, lng } = columns;
  const findStop = findStopFlags(regions, anchors);
  const out = [];
  const keep = workArray('keep', Uint8Array, n).fill(0);
  const cos3 = workArray('trig.cos', Float64Array, n);
  const sin3 = workArray('trig.sin', Float64Array, n);
  thirdLatitudeTrig(lat, 0, n - 1, cos3, sin3);
  // The run of GPS points from..to - 1 (a stretch of the columns between two stops).
  const addRun = (from, to) => {
    const before = out[out.length - 1];
    const first = before && time[from] === before.time ? from + 1 : from;
    if (first >= to) return;
    reduceRun(lat, lng, cos3, sin3, first, to - 1, tolerance, keep);
    for (let i = first; i < to; i += 1) if (keep[i]) out.push(gpsPoint(columns, i));
  };
  let runStart = 0;
  let i = 0;
  for (let next = 0; next < regions.length; next += 1) {
    const region = regions[next];
    while (i < n && time[i] < region.start) i += 1;
    addRun(runStart, i);
    const from = i;
    while (i < n && time[i] <= region.end) i += 1;
    out.push(stopPoint(region, findStop[next] ? STOP_KINDS.find : STOP_KINDS.motion, columns, from, i));
    runStart = i;
  }
  addRun(runStart, n);
  return out;
}

// A GPS point right after a GPS point is left out when both are closer than dedupeMs and
// dedupeMeters.
function dedupe(points, { dedupeMs, dedupeMeters }) {
  const kept = [];
  let last = null;
  let lastCos = 0;
  for (const point of points) {
    const cos = cosLat(point.latitude);
    if (last && point.kind === 'gps' && last.kind === 'gps' && point.time - last.time < dedupeMs
      && haversine(last.latitude, last.longitude, lastCos, point.latitude, point.longitude, cos) < dedupeMeters) continue;
    kept.push(point);
    last = point;
    lastCos = cos;
  }
  kept.forEach((point, index) => {
    point.sequence = index;
  });
  return kept;
}

// The optimized track of raw points: { version, params, track, anchors, stats }. candidates:
// photo moments { id, createdAt, fundDateTime, latitude, longitude }; bounds: the Walk's
// { start, end } (ms or ISO texts) or null.
export function optimizeTrack(rawPoints, candidates, params, bounds = null) {
  const settings = effectiveParams(params);
  const raw = readColumns(rawPoints, 'raw');
  if (!raw.n) return emptyResult(settings);
  const window = searchWindow(raw.time[0], raw.time[raw.n - 1], bounds, settings);
  const from = bound(raw.time, raw.n, window.start, false);
  const to = bound(raw.time, raw.n, window.end, true);
  const trimmedPoints = Math.max(0, to - from);

  // Each point's distance from the one before: the raw and window distances, and the jump filter.
  const steps = workArray('raw.steps', Float64Array, raw.n);
  let rawDistance = 0;
  let trimmedDistance = 0;
  for (let i = 1; i < raw.n; i += 1) {
    const step = haversine(raw.lat[i - 1], raw.lng[i - 1], raw.cos[i - 1], raw.lat[i], raw.lng[i], raw.cos[i]);
    steps[i] = step;
    rawDistance += step;
    if (i > from && i < to) trimmedDistance += step;
  }

  const usable = workArray('usable', Int32Array, trimmedPoints);
  let usableCount = 0;
  for (let i = from; i < to; i += 1) if (raw.acc[i] <= settings.maxWorkAccuracy) usable[usableCount++] = i;

  const filtered = dropFastPoints(raw, dropJumps(raw, usable, usableCount, settings, steps), settings);
  const picked = pickColumns(raw, filtered.kept, filtered.count, 'picked');
  const smoothed = smooth(picked, settings);
  const cos = workArray('smooth.cos', Float64Array, picked.n);
  for (let i = 0; i < picked.n; i += 1) cos[i] = cosLat(smoothed.lat[i]);
  const columns = { ...picked, lat: smoothed.lat, lng: smoothed.lng, cos };

  const regions = stopRegions(columns, settings);
  const anchors = anchorCandidates(columns, regions, candidates, settings);
  const track = dedupe(collapseAndReduce(columns, regions, anchors, Math.max(0, settings.simplifyTolerance)), settings);

  return {
    version: LAB_MODEL_VERSION,
    params: settings,
    track,
    anchors,
    stats: {
      rawPoints: raw.n,
      trimmedPoints,
      usablePoints: usableCount,
      rejectedByAccuracy: trimmedPoints - usableCount,
      optimizedPoints: track.length,
      stableFindStops: anchors.length,
      motionStops: regions.length,
      rawDistanceMeters: rawDistance,
      trimmedDistanceMeters: trimmedDistance,
      optimizedDistanceMeters: trackDistance(track),
      trimStartTime: Math.round(window.start),
      trimEndTime: Math.round(window.end),
    },
  };
}
