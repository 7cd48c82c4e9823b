// What every primary copy (the device folder now, Google Drive next) needs besides the store: the
// durable queue of changes on their way, and bounded parallel file work.
export { inParallel } from './in-parallel.js';
export { createPendingQueue } from './pending-queue.js';
