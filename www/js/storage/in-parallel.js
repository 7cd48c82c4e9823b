// File work on a primary copy goes through the engine one request at a time; several requests
// in flight keep it busy while each waits. Bounded, so a change of thousands of files does not
// open thousands of files at once.

// Runs work(item, index) for each item, at most limit at a time, and returns the results in the
// items' order. After a failure no new work starts, and every started work settles before the
// first failure is passed on: nothing runs on behind the caller.
export async function inParallel(items, limit, work) {
  const results = new Array(items.length);
  let next = 0;
  let failure = null;
  const worker = async () => {
    while (next < items.length && !failure) {
      const index = next;
      next += 1;
      try {
        results[index] = await work(items[index], index);
      } catch (error) {
        failure ??= { error };
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(Math.max(1, limit), items.length) }, worker));
  if (failure) throw failure.error;
  return results;
}
