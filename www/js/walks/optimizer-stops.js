// Search stops of a smoothed track: where the detectorist stood still long enough in a small
// place, merged when two are one stop with a short step between; and the photo moments (camera
// candidates and finds) anchored to a stop or to the points around them. Pure.
import { distanceBetween, haversine, cosLat, timeMs, workArray } from './optimizer-steps.js';

// A centre without an accuracy weighs as if it were this precise (m).
const CENTRE_DEFAULT_ACCURACY_M = 10;
const MERGE_GAP_MS = 5000;

// Weight of a point: 1 / a², a = its accuracy limited to 3–40 m.
export function weightOf(accuracy) {
  const a = Math.min(40, Math.max(3, accuracy));
  return 1 / (a * a);
}

// The element at floor((n − 1) × p) of the sorted values.
export function percentile(values, p) {
  if (!values.length) return NaN;
  const sorted = Float64Array.from(values).sort();
  return sorted[Math.floor((sorted.length - 1) * p)];
}

// Weight-averaged latitude, longitude and accuracy of the points from..to (inclusive), with the
// 90th percentile of their distances from it.
function weightedCentre(columns, from, to) {
  const { lat, lng, acc } = columns;
  let sum = 0;
  let sumLat = 0;
  let sumLng = 0;
  let sumAcc = 0;
  for (let i = from; i <= to; i += 1) {
    const w = weightOf(acc[i]);
    sum += w;
    sumLat += w * lat[i];
    sumLng += w * lng[i];
    sumAcc += w * acc[i];
  }
  const centre = { latitude: sumLat / sum, longitude: sumLng / sum, accuracy: sumAcc / sum };
  const cos = cosLat(centre.latitude);
  const distances = new Float64Array(to - from + 1);
  for (let i = from; i <= to; i += 1) {
    distances[i - from] = haversine(lat[i], lng[i], columns.cos[i], centre.latitude, centre.longitude, cos);
  }
  centre.spread = percentile(distances, 0.9);
  return centre;
}

// For each point: whether it stands. Its neighbours reach outwards while they are less than
// look = max(3, round(smoothWindowSec)) seconds away; it stands when the straight distance between
// the outermost two, over their time difference, is at most motionStopMaxSpeedKmh.
export function standingPoints(columns, { smoothWindowSec, motionStopMaxSpeedKmh }) {
  const { n, time } = columns;
  const standing = workArray('standing', Uint8Array, n).fill(0);
  const look = Math.max(3, Math.round(smoothWindowSec)) * 1000;
  const slowest = motionStopMaxSpeedKmh / 3.6;
  let a = 0;
  let b = 0;
  for (let i = 0; i < n; i += 1) {
    while (time[i] - time[a] >= look) a += 1;
    if (b < i) b = i;
    while (b + 1 < n && time[b + 1] - time[i] < look) b += 1;
    const span = (time[b] - time[a]) / 1000;
    if (span > 0 && distanceBetween(columns, a, b) / span <= slowest) standing[i] = 1;
  }
  return standing;
}

// Runs of standing points as { from, to } (inclusive): a run goes on over one non-standing point
// but ends before a second one in a row, and ends on a standing point.
export function standingRuns(standing) {
  const runs = [];
  const n = standing.length;
  let i = 0;
  while (i < n) {
    if (!standing[i]) {
      i += 1;
      continue;
    }
    let end = i;
    let lastStanding = i;
    let moving = 0;
    while (end + 1 < n) {
      if (standing[end + 1]) {
        moving = 0;
        lastStanding = end + 1;
      } else if (moving < 1) {
        moving += 1;
      } else {
        break;
      }
      end += 1;
    }
    runs.push({ from: i, to: lastStanding });
    i = end + 1;
  }
  return runs;
}

// Stop regions in time order: standing runs with enough points, long enough and small enough,
// merged where two are one stop.
export function stopRegions(columns, params) {
  const { n, time } = columns;
  if (n === 0 || n < params.minStopPoints) return [];
  const regions = [];
  const widest = 1.35 * params.motionStopRadius;
  for (const { from, to } of standingRuns(standingPoints(columns, params))) {
    const count = to - from + 1;
    if (count < params.minStopPoints || (time[to] - time[from]) / 1000 < params.motionStopMinSec) continue;
    const centre = weightedCentre(columns, from, to);
    if (centre.spread <= widest) regions.push({ start: time[from], end: time[to], ...centre, count });
  }
  return mergeRegions(regions, params);
}

// Two regions in a row are one when the second starts at most 5 s after the first ends and their
// centres lie at most 1.5 × motionStopRadius apart.
export function mergeRegions(regions, { motionStopRadius }) {
  const merged = [];
  const nearest = 1.5 * motionStopRadius;
  for (const region of regions) {
    const previous = merged[merged.length - 1];
    if (previous && region.start - previous.end <= MERGE_GAP_MS
      && haversine(previous.latitude, previous.longitude, cosLat(previous.latitude),
        region.latitude, region.longitude, cosLat(region.latitude)) <= nearest) {
      const a = previous.accuracy ?? CENTRE_DEFAULT_ACCURACY_M;
      const b = region.accuracy ?? CENTRE_DEFAULT_ACCURACY_M;
      const wa = weightOf(a);
      const wb = weightOf(b);
      const sum = wa + wb;
      merged[merged.length - 1] = {
        start: previous.start,
        end: Math.max(previous.end, region.end),
        latitude: (wa * previous.latitude + wb * region.latitude) / sum,
        longitude: (wa * previous.longitude + wb * region.longitude) / sum,
        accuracy: (wa * a + wb * b) / sum,
        count: previous.count + region.count,
        spread: Math.max(previous.spread, region.spread),
      };
    } else {
      merged.push({ ...region });
    }
  }
  return merged;
}

// First index whose time is at least t.
function firstAtOrAfter(time, n, t) {
  let lo = 0;
  let hi = n;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (time[mid] < t) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// First region whose end is at least t.
function firstEndingAfter(regions, t) {
  let lo = 0;
  let hi = regions.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (regions[mid].end < t) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// For each region: whether an anchor's cluster overlaps it (a find stop).
export function findStopFlags(regions, anchors) {
  const clusters = anchors.map((anchor) => [anchor.clusterStart, anchor.clusterEnd]).sort((a, b) => a[0] - b[0]);
  // latestEnd[k]: the latest end among the first k + 1 clusters by start.
  const latestEnd = new Float64Array(clusters.length);
  clusters.forEach(([, end], k) => {
    latestEnd[k] = k ? Math.max(latestEnd[k - 1], end) : end;
  });
  return regions.map((region) => {
    let lo = 0;
    let hi = clusters.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (clusters[mid][0] <= region.end) lo = mid + 1;
      else hi = mid;
    }
    return lo > 0 && latestEnd[lo - 1] >= region.start;
  });
}

// The photo moments anchored to the track: to the stop region around them (its middle nearest to
// the moment), else to a tight cluster of points around it.
export function anchorCandidates(columns, regions, candidates, params) {
  const anchors = [];
  const lookback = params.findLookbackSec * 1000;
  const after = params.findAfterSec * 1000;
  const span = Math.max(params.minStopSpanSec, 10) * 1000;
  for (const candidate of candidates ?? []) {
    const t = timeMs(candidate?.createdAt ?? candidate?.fundDateTime);
    if (Number.isNaN(t)) continue;
    const base = { candidateId: candidate.id ?? null, photoTime: t };
    // Regions follow each other without overlap: those in reach of t are neighbours in the list.
    let best = null;
    for (let k = firstEndingAfter(regions, t - after); k < regions.length && regions[k].start - lookback <= t; k += 1) {
      const region = regions[k];
      const gap = Math.abs((region.start + region.end) / 2 - t);
      if (!best || gap < best.gap) best = { region, gap };
    }
    if (best) {
      const { region } = best;
      anchors.push({
        ...base, latitude: region.latitude, longitude: region.longitude, accuracy: region.accuracy,
        clusterStart: region.start, clusterEnd: region.end, sampleCount: region.count, motionStop: true,
      });
      continue;
    }
    const anchor = clusterAnchor(columns, t, span, params);
    if (anchor) anchors.push({ ...base, ...anchor });
  }
  return anchors;
}

function clusterAnchor(columns, t, span, params) {
  const { n, time, acc } = columns;
  const from = firstAtOrAfter(time, n, t - span);
  const to = firstAtOrAfter(time, n, t + span + 1) - 1;
  let count = 0;
  let only = true;
  for (let i = from; i <= to; i += 1) {
    if (acc[i] <= params.maxWorkAccuracy) count += 1;
    else only = false;
  }
  if (count < params.minStopPoints) return null;
  const columnsUsed = only ? columns : accurateOnly(columns, from, to, params.maxWorkAccuracy);
  const first = only ? from : 0;
  const last = only ? to : count - 1;
  const centre = weightedCentre(columnsUsed, first, last);
  if (centre.spread > 1.5 * params.motionStopRadius) return null;
  return {
    latitude: centre.latitude, longitude: centre.longitude, accuracy: centre.accuracy,
    clusterStart: columnsUsed.time[first], clusterEnd: columnsUsed.time[last], sampleCount: count, motionStop: false,
  };
}

function accurateOnly(columns, from, to, most) {
  const picked = { time: [], lat: [], lng: [], acc: [], cos: [] };
  for (let i = from; i <= to; i += 1) {
    if (columns.acc[i] > most) continue;
    for (const name of Object.keys(picked)) picked[name].push(columns[name][i]);
  }
  return { ...picked, n: picked.time.length };
}
