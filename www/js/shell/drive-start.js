// The Google session at every (re)start, before the store opens. The session's restore runs once
// per page life (in the local master it never asks the host). With Google Drive as the data store
// the start waits a while for the connection; as long as the working cache cannot be proven
// against Drive, it is emptied and every change is refused, and the page is told why. The page
// starts either way and stays usable.
import { message } from '../i18n/index.js';
import { PAGE_EVENTS } from '../page-events.js';
import { hideUnverifiedCache, isDriveMaster, refuseChanges } from '../store/index.js';

export const CONNECTION_WAIT_MS = 8000;

// The Google session, handed in by its feature (the shell does not import features):
// { restore() → Promise<boolean>, connected() → boolean, installHooks() (Google Drive's storage
// hooks in its mode, none otherwise), prepareCache() → the hydration's result ({ ready } once the
// working cache is proven against Drive, { error } or { reason } otherwise) }.
let session = null;

export function provideDriveSession(provided) {
  session = provided;
}

// Resolves to whether Google is connected: at once when it is, else at the first connection or
// failed sign-in, at the latest after waitMs, then by the connection as it is.
export function waitForConnection({ connected, events = globalThis, waitMs = CONNECTION_WAIT_MS, timers = globalThis }) {
  if (connected()) return Promise.resolve(true);
  return new Promise((resolve) => {
    const finish = () => {
      events.removeEventListener(PAGE_EVENTS.driveConnected, finish);
      events.removeEventListener(PAGE_EVENTS.driveAuthFailed, finish);
      timers.clearTimeout(timer);
      resolve(connected());
    };
    const timer = timers.setTimeout(finish, waitMs);
    events.addEventListener(PAGE_EVENTS.driveConnected, finish);
    events.addEventListener(PAGE_EVENTS.driveAuthFailed, finish);
  });
}

// The start's part of the Google session. Everything it uses can be handed in (tests); by default
// the page's own. Returns { hidden, reason } or { hidden: false, result } in the Drive master,
// null in the local one.
export async function restoreDriveSession({
  drive = session, driveMaster = isDriveMaster(), hide = hideUnverifiedCache, refuse = refuseChanges,
  dispatch = (name, detail) => globalThis.dispatchEvent(new CustomEvent(name, { detail })), events = globalThis, timers = globalThis,
  waitMs = CONNECTION_WAIT_MS,
} = {}) {
  refuse('');
  // The storage hooks of the mode this start runs in (a switch restarts the page in place).
  drive?.installHooks?.();
  // A failing restore is the session's to report; the start goes on without Google.
  if (drive) Promise.resolve().then(() => drive.restore()).catch(() => {});
  if (!driveMaster) return null;
  // Refused from the start, so that no change slips in while the wait runs.
  refuse(message('drive.writeRefused'));
  const connected = drive ? await waitForConnection({ connected: () => drive.connected(), events, timers, waitMs }) : false;
  // Proven against Drive (reused or rebuilt), the cache takes changes; otherwise it stays hidden.
  const prepared = connected && drive.prepareCache ? await drive.prepareCache() : null;
  if (prepared?.ready) {
    refuse('');
    return { hidden: false, result: prepared };
  }
  const reason = !connected ? message('drive.notConnected') : (prepared?.error ?? message('drive.cacheUnverified'));
  try {
    await hide();
  } catch (error) {
    // A store that cannot be opened is reported by the store's own start.
    console.error('[DriveStart] Arbeitskopie konnte nicht geleert werden:', error?.message ?? String(error));
  }
  dispatch(PAGE_EVENTS.driveUnavailable, { reason });
  return { hidden: true, reason };
}
