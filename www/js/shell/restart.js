// Starting the page anew without reloading it: the store, the shared data and the views are
// loaded again. Operations that replace much data, and a language switch, end with this.
import { PAGE_EVENTS } from '../page-events.js';

let restartHandler = null;

export function onRestart(handler) {
  restartHandler = handler;
}

export async function restartPage() {
  if (!restartHandler) {
    console.error('[Start] Neustart angefordert, bevor die Seite gestartet ist.');
    return;
  }
  await restartHandler();
}

// A reload refused by the window arrives here.
globalThis.addEventListener?.(PAGE_EVENTS.reloadRequested, () => {
  restartPage().catch((error) => console.error('[Start] Neustart der Seite fehlgeschlagen:', error));
});
