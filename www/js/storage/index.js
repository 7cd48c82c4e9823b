// What every primary copy (the device folder now, Google Drive next) needs besides the store: the
// durable queue of changes on their way, bounded parallel file work, and work kept from overlapping.
export { inParallel } from './in-parallel.js';
export { createPendingQueue } from './pending-queue.js';
export { createSerialQueue, singleFlight } from './one-at-a-time.js';
