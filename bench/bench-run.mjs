// Runs a benchmark body so that a failure is seen: every program it started is stopped, also when
// the body fails half way (SIGTERM, then SIGKILL), and the first error met is printed and ends
// the run with a non-zero status; a failing clean-up after it is mentioned, never put in its place.
import { readdirSync, readFileSync, rmSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { setTimeout as delay } from 'node:timers/promises';
import { makeHome } from '../tests/support/host-launcher.mjs';

// Processes this Node process started that are still there (a program whose start failed half
// way is not handed back by the launcher, so it is found by its parent id).
function ownChildren() {
  const ids = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      // The parent id follows the command name, which may hold spaces, in brackets.
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (parent === process.pid) ids.push(Number(name));
    } catch {
      // ended meanwhile
    }
  }
  return ids;
}

const alive = (id) => {
  try {
    process.kill(id, 0);
    return readFileSync(`/proc/${id}/stat`, 'utf8').split(') ')[1]?.[0] !== 'Z';
  } catch {
    return false;
  }
};

async function stopChildren() {
  const ids = ownChildren();
  for (const id of ids) {
    try { process.kill(id, 'SIGTERM'); } catch { /* gone */ }
  }
  const deadline = Date.now() + 20_000;
  while (ids.some(alive) && Date.now() < deadline) await delay(100);
  for (const id of ids.filter(alive)) {
    try { process.kill(id, 'SIGKILL'); } catch { /* gone */ }
  }
}

// body({ home, hosts }) starts its programs and pushes each host it got into hosts.
export async function runBench(body) {
  const home = makeHome();
  const hosts = [];
  let failure = null;
  try {
    await body({ home, hosts });
  } catch (error) {
    failure = error;
  }
  const later = [];
  for (const host of hosts) {
    try {
      await host.stop();
    } catch (error) {
      later.push(error);
    }
  }
  try {
    await stopChildren();
    rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  } catch (error) {
    later.push(error);
  }
  if (failure) {
    console.error('Benchmark failed:', failure?.stack ?? failure);
    for (const error of later) console.error('  (clean-up afterwards also failed:', error?.message ?? error, ')');
    process.exitCode = 1;
  } else if (later.length) {
    console.error('Clean-up failed:', later[0]?.stack ?? later[0]);
    process.exitCode = 1;
  }
  // A connection or timer left by a failure must not keep the run going.
  process.exit();
}

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The median, least and most of a list of times.
export const spread = (times) => ({ median: median(times), min: Math.min(...times), max: Math.max(...times) });

// Runs body warmUp times unmeasured, then runs times timed with performance.now().
export async function timeRuns(runs, body, { warmUp = 0 } = {}) {
  for (let i = 0; i < warmUp; i += 1) await body();
  const times = [];
  for (let i = 0; i < runs; i += 1) {
    const start = performance.now();
    await body();
    times.push(performance.now() - start);
  }
  return spread(times);
}
export const ms = (value) => `${value.toFixed(1)} ms`;
