// The store's changes and a replacement of the whole working copy (a refill from the primary
// copy) must not interleave: a change committed while the refill reads the folder would be
// overwritten by the refill, and its hand-on would then find the record gone. Changes run side by
// side; a replacement waits until those under way are handed on, and new ones wait for it.
import { storageHooks } from './storage-hooks.js';

let inFlight = 0;
let idle = [];
let replacement = null;
// Set by a storage mode whose primary copy cannot take changes now (Google Drive as the data
// store without a proven working cache): every change is refused before it touches the working
// copy, so nothing is shown as saved that the primary copy never got.
let refusal = '';

// reason: the German text every change fails with; empty lets changes through again.
export function refuseChanges(reason) {
  refusal = String(reason ?? '');
}

export const changesRefused = () => refusal;

// Runs one change of the store (its transaction, journal entry and hand-on). The primary copy
// is asked first, so a change it cannot take is refused before the working copy changes.
export async function change(work) {
  if (refusal) throw new Error(refusal);
  while (replacement) await replacement.catch(() => {});
  if (refusal) throw new Error(refusal);
  inFlight += 1;
  try {
    await storageHooks().beforeChange();
    return await work();
  } finally {
    inFlight -= 1;
    if (!inFlight) for (const resume of idle.splice(0)) resume();
  }
}

// Runs work with no change of the store under way or starting. Must not be called from a change.
export async function replacingAll(work) {
  while (replacement) await replacement.catch(() => {});
  const run = (async () => {
    if (inFlight) await new Promise((resume) => idle.push(resume));
    return work();
  })();
  replacement = run;
  try {
    return await run;
  } finally {
    if (replacement === run) replacement = null;
  }
}

// Wraps a store operation so that it runs as one change.
export const asChange = (operation) => (...args) => change(() => operation(...args));
