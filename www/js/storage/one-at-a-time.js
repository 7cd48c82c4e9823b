// Work that must not overlap: a queue that runs jobs strictly in call order, and a single flight
// that lets concurrent callers share one run.

// enqueue(job) runs job after every job queued before it, whether those failed or not, and
// settles with job's own result; idle() waits until the queue is empty.
export function createSerialQueue() {
  let tail = Promise.resolve();
  return {
    enqueue(job) {
      const run = tail.then(() => job());
      tail = run.catch(() => {});
      return run;
    },
    async idle() {
      let seen;
      do {
        seen = tail;
        await seen;
      } while (seen !== tail);
    },
  };
}

// run() starts work() unless a run is under way, whose promise it then returns; a failed run is
// forgotten so the next call tries again. With keep, a finished run's result is kept until forget().
export function singleFlight(work, { keep = false } = {}) {
  let current = null;
  return {
    run() {
      if (current) return current;
      const mine = Promise.resolve().then(work);
      current = mine;
      // Only this run's own slot is freed: a forget() and a newer run meanwhile stay as they are.
      const free = () => {
        if (current === mine) current = null;
      };
      mine.then(() => !keep && free(), free);
      return mine;
    },
    forget() {
      current = null;
    },
  };
}
