// Changes on their way to a primary copy (the device folder now, Google Drive later). Each change
// is first recorded in a durable list, so that a kill cannot lose it, then written in its queue
// when the copy can be written, and it leaves the list only once written. One chain per queue
// keeps the changes of a kind in order; a change that fails stays in the list and never stops its
// chain. Changes that belong together (a group) are written as one.

// list: { add(changes) → entries, remove(entries) → how many remain, all() → entries }, durable.
// canWrite() → whether the copy can be written now. write(entry) writes one change;
// writeGroup(entries) writes the changes of one group together; groupOf(entry) names an entry's
// group (or null). announce() tells the page that the list changed. describe(entry) is the log text.
import { logText } from '../records/index.js';

export function createPendingQueue({
  list, canWrite, write, writeGroup = null, groupOf = () => null, announce = () => {}, describe = () => 'Quarnel:',
}) {
  const chains = new Map();
  // A run queued in a chain and not yet started: later requests of the same key share it.
  const queued = new Map();
  // The clearing of written changes from the list, the latest after all before it.
  let clearing = Promise.resolve();

  // Runs work after what the chain already holds. The promise settles once this turn is over and
  // never rejects.
  function inChain(name, work) {
    const done = (chains.get(name) ?? Promise.resolve()).then(work, work).catch(() => {});
    chains.set(name, done);
    return done;
  }

  // Writes changes when the copy can be written; a failure keeps them in the list. recorded
  // resolves to their entries in the list (null when they could not be recorded). Returns whether
  // they were written.
  async function run(recorded, work) {
    if (!(await canWrite())) {
      announce();
      return false;
    }
    try {
      await work();
    } catch (error) {
      console.error(describe((await recorded)?.[0]), logText(error));
      announce();
      return false;
    }
    // Clearing them need not hold up the caller: a clear that is lost only repeats a write, and
    // the list's later readers see it (the database keeps the order of its transactions).
    clearing = Promise.all([clearing, recorded]).then(([, entries]) => entries && list.remove(entries)).then((left) => {
      if (left === 0) announce();
    }).catch((error) => console.error('Quarnel: erledigte Änderung konnte nicht ausgetragen werden.', logText(error)));
    return true;
  }

  // Writes changes while they are being recorded: the write does not wait for the record, but
  // the caller does. Changes that could not be recorded must be written now, or the caller hears
  // that they are safe nowhere but in the working copy.
  async function runRecorded(recording, changes) {
    let unrecorded = null;
    const recorded = recording.catch((error) => {
      unrecorded = error;
      console.error('Quarnel: wartende Änderung konnte nicht vermerkt werden.', logText(error));
      return null;
    });
    const together = changes.length > 1 && writeGroup && changes.every((change) => groupOf(change) !== null);
    let written = true;
    if (together) {
      written = await run(recorded, () => writeGroup(changes));
    } else {
      for (const [n, change] of changes.entries()) {
        written = (await run(recorded.then((entries) => entries && [entries[n]]), () => write(change))) && written;
      }
    }
    await recorded;
    if (unrecorded && !written) throw unrecorded;
  }

  // Runs work in a chain and hands its failure to the caller.
  async function inChainReporting(chain, work) {
    let failure = null;
    await inChain(chain, async () => {
      try {
        await work();
      } catch (error) {
        failure = error;
      }
    });
    if (failure) throw failure;
  }

  // Writes everything the list holds: each group together (one by one when the group fails, so
  // one damaged change does not hold back the others), every other change on its own.
  async function replayNow() {
    if (!(await canWrite())) return;
    await clearing;
    const waiting = await list.all();
    const groups = new Map();
    for (const entry of waiting) {
      const group = writeGroup ? groupOf(entry) : null;
      if (group !== null) groups.set(group, [...(groups.get(group) ?? []), entry]);
    }
    const listed = (entries) => Promise.resolve(entries);
    for (const entries of groups.values()) {
      if (!(await run(listed(entries), () => writeGroup(entries))) && entries.length > 1) {
        for (const entry of entries) await run(listed([entry]), () => writeGroup([entry]));
      }
    }
    for (const entry of waiting.filter((other) => !writeGroup || groupOf(other) === null)) await run(listed([entry]), () => write(entry));
    announce();
  }

  return {
    inChain,

    inChainReporting,
    replayNow,

    // Records changes and writes them in their chain, together when they form a group. Settles
    // once they are written or recorded as pending; rejects only when they are neither.
    hand(chain, changes) {
      // The chain's place is taken now, so changes keep the order in which they were handed.
      const recorded = list.add(changes);
      recorded.catch(() => {});
      return inChainReporting(chain, () => runRecorded(recorded, changes));
    },

    // Like hand for one change whose write reads everything it needs when it starts: requests
    // made before that share the run.
    schedule(chain, change) {
      const key = `${chain}\u0000${JSON.stringify(change)}`;
      if (queued.has(key)) return queued.get(key);
      const recorded = list.add([change]);
      recorded.catch(() => {});
      const done = inChainReporting(chain, async () => {
        queued.delete(key);
        await runRecorded(recorded, [change]);
      });
      queued.set(key, done);
      return done;
    },

    // Writes everything the list holds, in the given chain. Returns how many remain.
    async replay(chain) {
      await inChain(chain, replayNow);
      return (await list.all()).length;
    },

    // Waits for every chain, and for written changes to leave the list.
    async flush() {
      await Promise.all([...chains.values()]);
      await clearing;
    },

    // Tests only: forgets the chains.
    reset() {
      chains.clear();
      queued.clear();
      clearing = Promise.resolve();
    },
  };
}
