// Changes on their way to a primary copy (the device folder now, Google Drive later). Each change
// is first recorded in a durable list, so that a kill cannot lose it, then written in its queue
// when the copy can be written, and it leaves the list only once written. One chain per queue
// keeps the changes of a kind in order; a change that fails stays in the list and never stops its
// chain. Changes that belong together (a group) are written as one.

// list: { add(changes) → entries, remove(entries) → how many remain, all() → entries }, durable.
// canWrite() → whether the copy can be written now. write(entry) writes one change;
// writeGroup(entries) writes the changes of one group together; groupOf(entry) names an entry's
// group (or null). announce() tells the page that the list changed. describe(entry) is the log text.
import { logText } from '../ui/error-text.js';

export function createPendingQueue({
  list, canWrite, write, writeGroup = null, groupOf = () => null, announce = () => {}, describe = () => 'Quarnel:',
}) {
  const chains = new Map();
  // A run queued in a chain and not yet started: later requests of the same key share it.
  const queued = new Map();

  // Runs work after what the chain already holds. The promise settles once this turn is over and
  // never rejects.
  function inChain(name, work) {
    const done = (chains.get(name) ?? Promise.resolve()).then(work, work).catch(() => {});
    chains.set(name, done);
    return done;
  }

  async function run(entries, work) {
    if (!(await canWrite())) {
      announce();
      return;
    }
    try {
      await work();
      if ((await list.remove(entries)) === 0) announce();
    } catch (error) {
      console.error(describe(entries[0]), logText(error));
      announce();
    }
  }

  return {
    inChain,

    // Records changes and writes them in their chain, together when they form a group. Settles
    // once they are written, or left pending; never rejects.
    hand(chain, changes) {
      // The chain's place is taken now, so changes keep the order in which they were handed.
      const recorded = list.add(changes);
      return inChain(chain, async () => {
        const entries = await recorded.catch((error) => {
          // Unrecorded, the change is still written when it can be; only a kill could lose it now.
          console.error('Quarnel: wartende Änderung konnte nicht vermerkt werden.', logText(error));
          return changes;
        });
        const together = entries.length > 1 && writeGroup && entries.every((entry) => groupOf(entry) !== null);
        if (together) await run(entries, () => writeGroup(entries));
        else for (const entry of entries) await run([entry], () => write(entry));
      });
    },

    // Like hand for one change whose write reads everything it needs when it starts: requests
    // made before that share the run.
    schedule(chain, change) {
      const key = `${chain}\u0000${JSON.stringify(change)}`;
      if (queued.has(key)) return queued.get(key);
      const recorded = list.add([change]);
      const done = inChain(chain, async () => {
        queued.delete(key);
        const [entry] = await recorded;
        await run([entry], () => write(entry));
      });
      queued.set(key, done);
      return done;
    },

    // Writes everything the list holds, oldest first, in the given chain: each group together,
    // every other change on its own. Returns how many remain.
    async replay(chain) {
      if (!(await canWrite())) return (await list.all()).length;
      await inChain(chain, async () => {
        const waiting = await list.all();
        const groups = new Map();
        for (const entry of waiting) {
          const group = groupOf(entry);
          if (group !== null && writeGroup) groups.set(group, [...(groups.get(group) ?? []), entry]);
        }
        for (const entries of groups.values()) await run(entries, () => writeGroup(entries));
        for (const entry of waiting.filter((other) => groupOf(other) === null || !writeGroup)) await run([entry], () => write(entry));
        announce();
      });
      return (await list.all()).length;
    },

    // Waits for every chain.
    async flush() {
      await Promise.all([...chains.values()]);
    },

    // Tests only: forgets the chains.
    reset() {
      chains.clear();
      queued.clear();
    },
  };
}
