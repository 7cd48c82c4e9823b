// The road from the store's announcements to the views: announcements are queued, taken
// together when the previous round is done, applied to the shared data and then drawn. A
// caller that must know the display is current (to report a save) waits for settled().
export function createChangeLoop({ apply, redraw }) {
  let queued = [];
  let running = Promise.resolve();
  let failure = null;

  async function drain() {
    if (!queued.length) return;
    const batch = queued;
    queued = [];
    try {
      await redraw(await apply(batch));
    } catch (error) {
      failure = error ?? new Error(String(error));
      console.error('[Anzeige] Geänderte Daten konnten nicht übernommen werden:', error?.message ?? String(error));
    }
  }

  return {
    take(change) {
      queued.push(change);
      running = running.then(drain);
    },
    // Resolves once every change announced so far is applied and drawn; rejects with the first
    // failure since the last call.
    async settled() {
      await running;
      const error = failure;
      failure = null;
      if (error) throw error;
    },
  };
}
