// The track optimizer in Node with performance.now(), medians of 15 runs after warm-up runs:
// - the whole optimizer on 100,000 points (1 Hz, correlated GPS noise, a few spikes and inaccurate
//   fixes, 150 stops, 100 photos at stops), target < 50 ms;
// - against simplify-js (highQuality, i.e. Ramer–Douglas–Peucker alone) on the same 100,000 raw
//   points, projected once into metres outside the timing, at the optimizer's tolerance of 1 m:
//   whole optimizer ≤ 3 × simplify-js, the optimizer's reduction step alone (simplifyRun on the
//   same points) ≤ 1 ×; the two reductions are timed turn about;
// - stop detection (standing, runs, regions, merging, anchors) on 12 h at 1 Hz with 200 stops
//   against 24 h with 400 stops, 31 runs each in alternation: at most 2.2 × the time (no
//   quadratic step).
import { performance } from 'node:perf_hooks';
import simplify from 'simplify-js';
import { DEFAULT_LAB_PARAMS } from '../www/js/walks/lab-params.js';
import { optimizeTrack, simplifyRun } from '../www/js/walks/optimizer.js';
import { readColumns } from '../www/js/walks/optimizer-steps.js';
import { anchorCandidates, stopRegions } from '../www/js/walks/optimizer-stops.js';

const RUNS = 15;
const WARM_UP = 10;
const T0 = Date.UTC(2026, 4, 2, 6);
const M_LAT = (6_371_000 * Math.PI) / 180;
const LAT0 = 48.25;
const LNG0 = 13.7;
const M_LNG = M_LAT * Math.cos((LAT0 * Math.PI) / 180);

function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1_664_525) + 1_013_904_223) >>> 0;
    return state / 4_294_967_296;
  };
}

// A walk at about 1 m/s with a wandering heading, `stops` evenly spread stands of 40–150 s,
// GPS error drifting like a real receiver's (AR(1), σ ≈ 1.4 m) plus 0.3 m of white noise, one fix
// in 500 with 60 m accuracy and one in 2,000 thrown 50 m off; a photo in two of three stops.
function syntheticWalk(count, stops, seed) {
  const next = random(seed);
  const gauss = () => Math.sqrt(-2 * Math.log(next() + 1e-12)) * Math.cos(2 * Math.PI * next());
  const points = [];
  const candidates = [];
  const every = Math.floor(count / (stops + 1));
  let north = 0;
  let east = 0;
  let heading = 0;
  let errorN = 0;
  let errorE = 0;
  let standUntil = -1;
  for (let i = 0; i < count; i += 1) {
    if (i > 0 && i % every === 0 && i / every <= stops) {
      standUntil = i + 40 + Math.floor(next() * 110);
      if ((i / every) % 3) candidates.push({ id: `photo-${i}`, createdAt: new Date(T0 + (i + 20) * 1000).toISOString() });
    }
    if (i > standUntil) {
      heading += gauss() * 0.15;
      const speed = 0.8 + next() * 0.4;
      north += Math.cos(heading) * speed;
      east += Math.sin(heading) * speed;
    }
    errorN = 0.9 * errorN + gauss() * 0.6;
    errorE = 0.9 * errorE + gauss() * 0.6;
    const spike = i % 2000 === 1000 ? 50 : 0;
    points.push({
      time: T0 + i * 1000,
      latitude: LAT0 + (north + errorN + gauss() * 0.3 + spike) / M_LAT,
      longitude: LNG0 + (east + errorE + gauss() * 0.3) / M_LNG,
      accuracy: i % 500 === 250 ? 60 : 3 + next() * 9,
      altitude: 400 + next() * 5,
    });
  }
  return { points, candidates };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function timed(body, runs = RUNS, warmUp = WARM_UP) {
  for (let k = 0; k < warmUp; k += 1) body();
  const times = [];
  for (let k = 0; k < runs; k += 1) {
    const start = performance.now();
    body();
    times.push(performance.now() - start);
  }
  return median(times);
}

// Two bodies timed turn about, so that a drift of the machine meets both.
function alternated(first, second, runs = RUNS, warmUp = WARM_UP) {
  for (let k = 0; k < warmUp; k += 1) {
    first();
    second();
  }
  const a = [];
  const b = [];
  for (let k = 0; k < runs; k += 1) {
    for (const [body, list] of k % 2 ? [[second, b], [first, a]] : [[first, a], [second, b]]) {
      const start = performance.now();
      body();
      list.push(performance.now() - start);
    }
  }
  return [median(a), median(b)];
}

const verdict = (met) => (met ? 'met' : 'NOT met');
let sink = 0;

const walk = syntheticWalk(100_000, 150, 42);
const result = optimizeTrack(walk.points, walk.candidates, {});
const whole = timed(() => {
  sink += optimizeTrack(walk.points, walk.candidates, {}).track.length;
});

// simplify-js works in plane units: the same points in metres (x east, y north), the same 1 m.
const tolerance = DEFAULT_LAB_PARAMS.simplifyTolerance;
const meanLat = walk.points.reduce((sum, point) => sum + point.latitude, 0) / walk.points.length;
const scaleX = 111_320 * Math.cos((meanLat * Math.PI) / 180);
const plane = walk.points.map((point) => ({ x: point.longitude * scaleX, y: point.latitude * 110_540 }));
const keptByPeer = simplify(plane, tolerance, true).length;
const keptOwn = simplifyRun(walk.points, tolerance).length;
const [own, peer] = alternated(
  () => {
    sink += simplifyRun(walk.points, tolerance).length;
  },
  () => {
    sink += simplify(plane, tolerance, true).length;
  },
);

// Stop detection of a walk prepared once (columns as the optimizer reads them).
function stopDetection(hours, stops) {
  const { points, candidates } = syntheticWalk(hours * 3600, stops, 7);
  const columns = readColumns(points);
  const regions = stopRegions(columns, DEFAULT_LAB_PARAMS).length;
  const body = () => {
    const found = stopRegions(columns, DEFAULT_LAB_PARAMS);
    sink += anchorCandidates(columns, found, candidates, DEFAULT_LAB_PARAMS).length;
  };
  return { body, regions, points: points.length };
}
const half = stopDetection(12, 200);
const full = stopDetection(24, 400);
[half.ms, full.ms] = alternated(half.body, full.body, 31);

const { stats } = result;
console.log(`optimizer on ${stats.rawPoints} points: ${whole.toFixed(1)} ms (target < 50 ms: ${verdict(whole < 50)}); `
  + `${stats.optimizedPoints} points kept, ${stats.motionStops} stops (${stats.stableFindStops} anchored photos), `
  + `${stats.rejectedByAccuracy} rejected by accuracy`);
console.log(`simplify-js (highQuality, ${tolerance} m) on the same points: ${peer.toFixed(1)} ms, ${keptByPeer} kept; `
  + `whole optimizer ${(whole / peer).toFixed(2)} × (target ≤ 3: ${verdict(whole <= 3 * peer)})`);
console.log(`reduction step alone (simplifyRun) on the same points: ${own.toFixed(1)} ms, ${keptOwn} kept; `
  + `${(own / peer).toFixed(2)} × simplify-js (target ≤ 1: ${verdict(own <= peer)})`);
console.log(`stop detection: 12 h (${half.points} points, ${half.regions} stops) ${half.ms.toFixed(1)} ms; `
  + `24 h (${full.points} points, ${full.regions} stops) ${full.ms.toFixed(1)} ms; `
  + `${(full.ms / half.ms).toFixed(2)} × (target ≤ 2.2: ${verdict(full.ms <= 2.2 * half.ms)}) (${sink > 0 ? 'checked' : ''})`);
