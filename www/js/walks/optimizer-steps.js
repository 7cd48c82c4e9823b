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
// Points of a track lie close together: for the small angles that gives, sine and arcsine are
// summed from their series, which is as exact as Math.sin and Math.asin there (below 0.001 rad,
// about 6 km, the first left-out term is 10⁻¹⁹ of the value) and much cheaper.
export function haversine(lat1, lng1, cos1, lat2, lng2, cos2) {
  const x = (lat2 - lat1) * RAD * 0.5;
  const y = (lng2 - lng1) * RAD * 0.5;
  const sLat = x < 1e-3 && x > -1e-3 ? x * (1 - x * x * (1 / 6 - (x * x) / 120)) : Math.sin(x);
  const sLng = y < 1e-3 && y > -1e-3 ? y * (1 - y * y * (1 / 6 - (y * y) / 120)) : Math.sin(y);
  const root = Math.sqrt(sLat * sLat + cos1 * cos2 * sLng * sLng);
  if (root < 1e-3) return 2 * EARTH_RADIUS_M * root * (1 + root * root * (1 / 6 + (root * root * 3) / 40));
  return 2 * EARTH_RADIUS_M * Math.asin(Math.min(1, root));
}

export const cosLat = (lat) => Math.cos(lat * RAD);

// Work buffers kept between runs, one per name: a day's track needs megabytes of columns, and
// fresh memory costs more than the work done in it. Their contents are stale: every user writes
// what it reads. Runs are synchronous, so each name serves one purpose at a time.
const buffers = new Map();
export function workArray(name, Type, n) {
  let buffer = buffers.get(name);
  if (!(buffer instanceof Type) || buffer.length < n) {
    buffer = new Type(Math.max(n, 16));
    buffers.set(name, buffer);
  }
  return buffer.subarray(0, n);
}

// Columns of n points: time, latitude, longitude, working accuracy, altitude (NaN for none) and
// the cosine of the latitude; in work buffers when a name is given.
export function makeColumns(n, name = null) {
  const array = (column) => (name ? workArray(`${name}.${column}`, Float64Array, n) : new Float64Array(n));
  return {
    n, time: array('time'), lat: array('lat'), lng: array('lng'), acc: array('acc'), alt: array('alt'), cos: array('cos'),
  };
}

// The points that have a latitude, a longitude and a time (also named lat, lng and timestamp), in
// time order (equal times keep their order). A missing or non-positive accuracy counts as 25 m.
export function readColumns(points, name = null) {
  const list = Array.isArray(points) ? points : [];
  let columns = makeColumns(list.length, name);
  const { time, lat, lng, acc, alt } = columns;
  let n = 0;
  let sorted = true;
  for (let k = 0; k < list.length; k += 1) {
    const point = list[k];
    if (!point || typeof point !== 'object') continue;
    const rawTime = point.time ?? point.timestamp;
    const t = typeof rawTime === 'number' && Number.isFinite(rawTime) && Math.abs(rawTime) <= LATEST_TIME ? rawTime : timeMs(rawTime);
    const rawLat = point.latitude ?? point.lat;
    const rawLng = point.longitude ?? point.lng;
    const la = typeof rawLat === 'number' ? rawLat : numeric(rawLat);
    const ln = typeof rawLng === 'number' ? rawLng : numeric(rawLng);
    if (Number.isNaN(t) || !Number.isFinite(la) || !Number.isFinite(ln)) continue;
    const a = typeof point.accuracy === 'number' ? point.accuracy : numeric(point.accuracy);
    if (n && t < time[n - 1]) sorted = false;
    time[n] = t;
    lat[n] = la;
    lng[n] = ln;
    acc[n] = a > 0 && a !== Infinity ? a : UNKNOWN_ACCURACY_M;
    alt[n] = typeof point.altitude === 'number' && Number.isFinite(point.altitude) ? point.altitude : numeric(point.altitude);
    n += 1;
  }
  if (!sorted) {
    // A stable order by time (Array.prototype.sort is stable).
    const order = Array.from({ length: n }, (_, i) => i).sort((a, b) => time[a] - time[b]);
    columns = pickColumns(columns, order, n, name && `${name}.sorted`);
  } else if (n < list.length) {
    columns = shrink(columns, n);
  }
  const { cos } = columns;
  for (let i = 0; i < n; i += 1) cos[i] = Math.cos(columns.lat[i] * RAD);
  return columns;
}

// The first n points of the columns.
function shrink(columns, n) {
  return {
    n,
    time: columns.time.subarray(0, n),
    lat: columns.lat.subarray(0, n),
    lng: columns.lng.subarray(0, n),
    acc: columns.acc.subarray(0, n),
    alt: columns.alt.subarray(0, n),
    cos: columns.cos.subarray(0, n),
  };
}

// The columns of the given point indexes.
export function pickColumns(columns, indexes, count, name = null) {
  const picked = makeColumns(count, name);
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
// neighbourSteps (optional): the distance of each point from the one before it in the columns.
export function dropJumps(columns, indexes, count, { spikeDistance, spikeRatio }, neighbourSteps = null) {
  const kept = workArray('jumps.kept', Int32Array, count);
  const steps = workArray('jumps.steps', Float64Array, count).fill(NaN);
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
      pq = neighbourSteps && last === q - 1 ? neighbourSteps[q] : distanceBetween(columns, last, q);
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
  const kept = workArray('speed.kept', Int32Array, count);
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

// A sorted window of values: each value enters and leaves once as the window slides.
function insertSorted(sorted, count, value) {
  let j = count - 1;
  while (j >= 0 && sorted[j] > value) {
    sorted[j + 1] = sorted[j];
    j -= 1;
  }
  sorted[j + 1] = value;
}

function removeSorted(sorted, count, value) {
  let j = 0;
  while (j < count - 1 && sorted[j] !== value) j += 1;
  for (; j < count - 1; j += 1) sorted[j] = sorted[j + 1];
}

const middleOf = (sorted, count) => (count % 2 ? sorted[count >> 1] : (sorted[(count >> 1) - 1] + sorted[count >> 1]) / 2);

// Medians of three and of five values without sorting (no branches to mispredict on noise).
const median3 = (a, b, c) => Math.max(Math.min(a, b), Math.min(Math.max(a, b), c));
const median5 = (a, b, c, d, e) => median3(e, Math.max(Math.min(a, b), Math.min(c, d)), Math.min(Math.max(a, b), Math.max(c, d)));

// The medians of sliding windows of two columns. Windows of three or five values (the usual ones
// at one fix a second) are taken directly; others from sorted copies of the window, which follow
// it as it slides (each value enters and leaves once) and are rebuilt after a jump.
function slidingMedians(a, b) {
  let sortedA = new Float64Array(64);
  let sortedB = new Float64Array(64);
  let from = 0;
  let to = 0;
  return (lo, hi, out) => {
    const size = hi - lo;
    if (size === 3) {
      out[0] = median3(a[lo], a[lo + 1], a[lo + 2]);
      out[1] = median3(b[lo], b[lo + 1], b[lo + 2]);
      return;
    }
    if (size === 5) {
      out[0] = median5(a[lo], a[lo + 1], a[lo + 2], a[lo + 3], a[lo + 4]);
      out[1] = median5(b[lo], b[lo + 1], b[lo + 2], b[lo + 3], b[lo + 4]);
      return;
    }
    if (lo >= to || lo < from) {
      from = lo;
      to = lo;
    }
    for (; from < lo; from += 1) {
      removeSorted(sortedA, to - from, a[from]);
      removeSorted(sortedB, to - from, b[from]);
    }
    for (; to < hi; to += 1) {
      if (to - from >= sortedA.length) {
        sortedA = grown(sortedA);
        sortedB = grown(sortedB);
      }
      insertSorted(sortedA, to - from, a[to]);
      insertSorted(sortedB, to - from, b[to]);
    }
    out[0] = middleOf(sortedA, size);
    out[1] = middleOf(sortedB, size);
  };
}

// Smoothing towards the median of the neighbours within half the window before and after each
// point (the unsmoothed neighbours, the point itself included); the first and the last point stay,
// and so does a point with fewer than 3 in its window. Returns new latitude and longitude columns.
export function smooth(columns, { smoothWindowSec, smoothStrength }) {
  const { n, time, lat, lng } = columns;
  const outLat = workArray('smooth.lat', Float64Array, n);
  const outLng = workArray('smooth.lng', Float64Array, n);
  outLat.set(lat);
  outLng.set(lng);
  const strength = Math.min(1, Math.max(0, smoothStrength));
  if (strength === 0 || n < 3) return { lat: outLat, lng: outLng };
  const half = Math.max(1, smoothWindowSec * 500);
  const medians = slidingMedians(lat, lng);
  const median = new Float64Array(2);
  // The window holds the points lo..hi - 1.
  let lo = 0;
  let hi = 0;
  for (let i = 1; i < n - 1; i += 1) {
    while (hi < n && time[hi] - time[i] <= half) hi += 1;
    while (time[i] - time[lo] > half) lo += 1;
    if (hi - lo < 3) continue;
    medians(lo, hi, median);
    outLat[i] = lat[i] * (1 - strength) + median[0] * strength;
    outLng[i] = lng[i] * (1 - strength) + median[1] * strength;
  }
  return { lat: outLat, lng: outLng };
}

function grown(array) {
  const larger = new Float64Array(array.length * 2);
  larger.set(array);
  return larger;
}

// Cosine and sine of a third of each latitude from..to (inclusive), the numbers the point
// reduction's scale is made of: cos((a + b + p) / 3) = cos(p / 3) cos((a + b) / 3) − sin(p / 3)
// sin((a + b) / 3). Near a reference point the series below is exact to double precision
// (|Δ| < 0.001 rad); farther points become the next reference.
export function thirdLatitudeTrig(lat, from, to, cosOut, sinOut) {
  let reference = NaN;
  let cosRef = 0;
  let sinRef = 0;
  for (let i = from; i <= to; i += 1) {
    const q = (lat[i] * RAD) / 3;
    const d = q - reference;
    if (d < 1e-3 && d > -1e-3) {
      const d2 = d * d;
      const cosD = 1 - d2 * (0.5 - d2 * (1 / 24 - d2 / 720));
      const sinD = d * (1 - d2 * (1 / 6 - d2 * (1 / 120 - d2 / 5040)));
      cosOut[i] = cosRef * cosD - sinRef * sinD;
      sinOut[i] = sinRef * cosD + cosRef * sinD;
    } else {
      reference = q;
      cosRef = Math.cos(q);
      sinRef = Math.sin(q);
      cosOut[i] = cosRef;
      sinOut[i] = sinRef;
    }
  }
}

// Ramer–Douglas–Peucker over the points from..to (inclusive), marking kept ones in keep. Distance
// of a point to the chord in a local plane: x = longitude × 111,320 × cos(mean latitude of the
// three points), y = latitude × 110,540; the projection limited to the chord. cos3 and sin3: from
// thirdLatitudeTrig. Iterative: a recursion is as deep as the run is long in the worst case.
export function reduceRun(lat, lng, cos3, sin3, from, to, toleranceMeters, keep) {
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
    const latA = lat[first];
    const lngA = lng[first];
    const dLat = (lat[last] - latA) * METRES_PER_DEGREE_LAT;
    const dLngDeg = lng[last] - lngA;
    const chord = ((latA + lat[last]) * RAD) / 3;
    const cosChord = METRES_PER_DEGREE_LNG * Math.cos(chord);
    const sinChord = METRES_PER_DEGREE_LNG * Math.sin(chord);
    let farthest = -1;
    let most = limit;
    for (let k = first + 1; k < last; k += 1) {
      const scale = cos3[k] * cosChord - sin3[k] * sinChord;
      const bx = dLngDeg * scale;
      const px = (lng[k] - lngA) * scale;
      const py = (lat[k] - latA) * METRES_PER_DEGREE_LAT;
      const dot = px * bx + py * dLat;
      const length2 = bx * bx + dLat * dLat;
      if (dot > 0 && dot < length2) {
        // Beside the chord: the distance to its line, cross² / length².
        const cross = px * dLat - py * bx;
        const cross2 = cross * cross;
        if (cross2 > most * length2) {
          most = cross2 / length2;
          farthest = k;
        }
        continue;
      }
      const ex = dot > 0 ? px - bx : px;
      const ey = dot > 0 ? py - dLat : py;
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
