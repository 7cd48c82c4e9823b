// The track optimizer's point steps on columns of numbers: reading points, distances, the jump and
// speed filters, smoothing and the point reduction. Pure; typed arrays, so that a day's track of
// 1 Hz points takes milliseconds.

export const EARTH_RADIUS_M = 6_371_000;
const RAD = Math.PI / 180;
// A point without a usable accuracy is taken as this imprecise (m).
export const UNKNOWN_ACCURACY_M = 25;
// Metres per degree in the local plane of the point reduction.
const METRES_PER_DEGREE_LNG = 111_320;
const METRES_PER_DEGREE_LAT = 110_540;
const LATEST_TIME = 8.64e15;

// A finite number from a number or a numeric text, else NaN.
export function numeric(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : NaN;
  if (typeof value !== 'string' || value.trim() === '') return NaN;
  const number = Number(value);
  return Number.isFinite(number) ? number : NaN;
}

// Milliseconds since 1970 from a number, a Date, a numeric text or an ISO text; else NaN.
export function timeMs(value) {
  let ms = value instanceof Date ? value.getTime() : numeric(value);
  if (Number.isNaN(ms) && typeof value === 'string' && value.trim()) ms = Date.parse(value.trim());
  return Number.isFinite(ms) && Math.abs(ms) <= LATEST_TIME ? ms : NaN;
}

// Great-circle distance (haversine) between two positions whose latitudes' cosines are given.
export function haversine(lat1, lng1, cos1, lat2, lng2, cos2) {
  const sLat = Math.sin((lat2 - lat1) * RAD * 0.5);
  const sLng = Math.sin((lng2 - lng1) * RAD * 0.5);
  const h = sLat * sLat + cos1 * cos2 * sLng * sLng;
  return 2 * EARTH_RADIUS_M * Math.asin(Math.min(1, Math.sqrt(h)));
}

export const cosLat = (lat) => Math.cos(lat * RAD);

// Columns of n points: time, latitude, longitude, working accuracy, altitude (NaN for none) and
// the cosine of the latitude.
export function makeColumns(n) {
  return {
    n,
    time: new Float64Array(n),
    lat: new Float64Array(n),
    lng: new Float64Array(n),
    acc: new Float64Array(n),
    alt: new Float64Array(n),
    cos: new Float64Array(n),
  };
}

// The points that have a latitude, a longitude and a time (also named lat, lng and timestamp), in
// time order (equal times keep their order). A missing or non-positive accuracy counts as 25 m.
export function readColumns(points) {
  const list = Array.isArray(points) ? points : [];
  const time = [];
  const lat = [];
  const lng = [];
  const acc = [];
  const alt = [];
  let sorted = true;
  for (const point of list) {
    if (!point || typeof point !== 'object') continue;
    const t = timeMs(point.time ?? point.timestamp);
    const la = numeric(point.latitude ?? point.lat);
    const ln = numeric(point.longitude ?? point.lng);
    if (Number.isNaN(t) || Number.isNaN(la) || Number.isNaN(ln)) continue;
    const a = numeric(point.accuracy);
    if (time.length && t < time[time.length - 1]) sorted = false;
    time.push(t);
    lat.push(la);
    lng.push(ln);
    acc.push(a > 0 ? a : UNKNOWN_ACCURACY_M);
    alt.push(numeric(point.altitude));
  }
  const n = time.length;
  const order = Array.from({ length: n }, (_, i) => i);
  if (!sorted) order.sort((a, b) => time[a] - time[b]);
  const columns = makeColumns(n);
  for (let k = 0; k < n; k += 1) {
    const i = order[k];
    columns.time[k] = time[i];
    columns.lat[k] = lat[i];
    columns.lng[k] = lng[i];
    columns.acc[k] = acc[i];
    columns.alt[k] = alt[i];
    columns.cos[k] = cosLat(lat[i]);
  }
  return columns;
}

// The columns of the given point indexes.
export function pickColumns(columns, indexes, count) {
  const picked = makeColumns(count);
  for (let k = 0; k < count; k += 1) {
    const i = indexes[k];
    picked.time[k] = columns.time[i];
    picked.lat[k] = columns.lat[i];
    picked.lng[k] = columns.lng[i];
    picked.acc[k] = columns.acc[i];
    picked.alt[k] = columns.alt[i];
    picked.cos[k] = columns.cos[i];
  }
  return picked;
}

export function distanceBetween(columns, i, j) {
  const { lat, lng, cos } = columns;
  return haversine(lat[i], lng[i], cos[i], lat[j], lng[j], cos[j]);
}

// Summed distances between neighbours from index `from` to `to` (exclusive).
export function columnDistance(columns, from = 0, to = columns.n) {
  let sum = 0;
  for (let i = from + 1; i < to; i += 1) sum += distanceBetween(columns, i - 1, i);
  return sum;
}

// Jumps: an inner point far from both the last kept point and the next one, on a detour much
// longer than the way past it, and not more accurate than them. Returns { kept, count, steps }:
// steps[k] is the distance from kept point k − 1 to kept point k where it was measured, else NaN.
export function dropJumps(columns, indexes, count, { spikeDistance, spikeRatio }) {
  const kept = new Int32Array(count);
  const steps = new Float64Array(count).fill(NaN);
  if (count < 3) {
    kept.set(indexes.subarray(0, count));
    return { kept, count, steps };
  }
  const { time, acc } = columns;
  const detourFloor = 2.3 * spikeDistance;
  let out = 0;
  let last = indexes[0];
  kept[out++] = last;
  for (let k = 1; k < count - 1; k += 1) {
    const q = indexes[k];
    const r = indexes[k + 1];
    let pq = NaN;
    if (time[q] - time[last] > 0 && time[r] - time[q] > 0) {
      pq = distanceBetween(columns, last, q);
      if (pq > spikeDistance && acc[q] >= Math.min(acc[last], acc[r])) {
        const qr = distanceBetween(columns, q, r);
        if (qr > spikeDistance && pq + qr > Math.max(detourFloor, spikeRatio * distanceBetween(columns, last, r))) continue;
      }
    }
    steps[out] = pq;
    kept[out++] = q;
    last = q;
  }
  kept[out++] = indexes[count - 1];
  return { kept, count: out, steps };
}

// Implausible speeds: a point reached from the last kept one faster than a walker goes, farther
// than a jump, and not more accurate.
export function dropFastPoints(columns, { kept: indexes, count, steps }, { maxSpeedKmh, spikeDistance }) {
  const kept = new Int32Array(count);
  if (count < 2) {
    kept.set(indexes.subarray(0, count));
    return { kept, count };
  }
  const { time, acc } = columns;
  const fastest = maxSpeedKmh / 3.6;
  let out = 0;
  let lastK = 0;
  kept[out++] = indexes[0];
  for (let k = 1; k < count; k += 1) {
    const p = indexes[lastK];
    const q = indexes[k];
    const dt = (time[q] - time[p]) / 1000;
    if (dt > 0 && acc[q] >= acc[p]) {
      const d = lastK === k - 1 && !Number.isNaN(steps[k]) ? steps[k] : distanceBetween(columns, p, q);
      if (d / dt > fastest && d > spikeDistance) continue;
    }
    kept[out++] = q;
    lastK = k;
  }
  return { kept, count: out };
}

// The median of values[from..to] (inclusive), using scratch as working space.
function median(values, from, to, scratch) {
  const size = to - from + 1;
  for (let k = 0; k < size; k += 1) {
    const value = values[from + k];
    let j = k - 1;
    while (j >= 0 && scratch[j] > value) {
      scratch[j + 1] = scratch[j];
      j -= 1;
    }
    scratch[j + 1] = value;
  }
  const middle = size >> 1;
  return size % 2 ? scratch[middle] : (scratch[middle - 1] + scratch[middle]) / 2;
}

// Smoothing towards the median of the neighbours within half the window before and after each
// point (the unsmoothed neighbours, the point itself included); the first and the last point stay,
// and so does a point with fewer than 3 in its window. Returns new latitude and longitude columns.
export function smooth(columns, { smoothWindowSec, smoothStrength }) {
  const { n, time, lat, lng } = columns;
  const outLat = Float64Array.from(lat);
  const outLng = Float64Array.from(lng);
  const strength = Math.min(1, Math.max(0, smoothStrength));
  if (strength === 0 || n < 3) return { lat: outLat, lng: outLng };
  const half = Math.max(1, smoothWindowSec * 500);
  let scratch = new Float64Array(16);
  let lo = 0;
  let hi = 0;
  for (let i = 1; i < n - 1; i += 1) {
    while (time[i] - time[lo] > half) lo += 1;
    if (hi < i) hi = i;
    while (hi + 1 < n && time[hi + 1] - time[i] <= half) hi += 1;
    const size = hi - lo + 1;
    if (size < 3) continue;
    if (scratch.length < size) scratch = new Float64Array(size * 2);
    outLat[i] = lat[i] * (1 - strength) + median(lat, lo, hi, scratch) * strength;
    outLng[i] = lng[i] * (1 - strength) + median(lng, lo, hi, scratch) * strength;
  }
  return { lat: outLat, lng: outLng };
}

// cos(c + d) for a small d without a call to Math.cos (the series is exact to double precision
// below 0.01 rad, about 60 km of latitude); larger d are computed directly.
function cosNear(cosC, sinC, c, d) {
  if (d > 0.01 || d < -0.01) return Math.cos(c + d);
  const d2 = d * d;
  const cosD = 1 - d2 / 2 + (d2 * d2) / 24;
  const sinD = d * (1 - d2 / 6 + (d2 * d2) / 120);
  return cosC * cosD - sinC * sinD;
}

// Ramer–Douglas–Peucker over the positions order[from..to] (inclusive), marking kept ones in keep
// (positions into order). Distance of a point to the chord in a local plane: x = longitude ×
// 111,320 × cos(mean latitude of the three points), y = latitude × 110,540, the projection limited
// to the chord. Iterative: a recursion is as deep as the run is long in the worst case.
export function reduceRun(lat, lng, order, from, to, toleranceMeters, keep) {
  keep[from] = 1;
  keep[to] = 1;
  if (to - from < 2) return;
  const limit = toleranceMeters * toleranceMeters;
  let stack = new Int32Array(64);
  let top = 0;
  stack[top++] = from;
  stack[top++] = to;
  while (top > 0) {
    const last = stack[--top];
    const first = stack[--top];
    if (last - first < 2) continue;
    const a = order[first];
    const b = order[last];
    const latA = lat[a];
    const lngA = lng[a];
    const dLat = (lat[b] - latA) * METRES_PER_DEGREE_LAT;
    const dLngDeg = lng[b] - lngA;
    const c = ((latA + lat[b]) / 2) * RAD;
    const cosC = Math.cos(c);
    const sinC = Math.sin(c);
    let farthest = -1;
    let most = limit;
    for (let k = first + 1; k < last; k += 1) {
      const p = order[k];
      const scale = METRES_PER_DEGREE_LNG * cosNear(cosC, sinC, c, ((lat[p] * RAD) - c) / 3);
      const bx = dLngDeg * scale;
      const px = (lng[p] - lngA) * scale;
      const py = (lat[p] - latA) * METRES_PER_DEGREE_LAT;
      const length2 = bx * bx + dLat * dLat;
      let ex = px;
      let ey = py;
      if (length2 > 0) {
        let along = (px * bx + py * dLat) / length2;
        along = along < 0 ? 0 : along > 1 ? 1 : along;
        ex = px - along * bx;
        ey = py - along * dLat;
      }
      const d2 = ex * ex + ey * ey;
      if (d2 > most) {
        most = d2;
        farthest = k;
      }
    }
    if (farthest < 0) continue;
    keep[farthest] = 1;
    if (top + 4 > stack.length) {
      const grown = new Int32Array(stack.length * 2);
      grown.set(stack);
      stack = grown;
    }
    stack[top++] = first;
    stack[top++] = farthest;
    stack[top++] = farthest;
    stack[top++] = last;
  }
}
