// What an older installed web app may have left: service workers and response caches. The
// internal scheme does not offer service workers (asking for them fails with InvalidStateError
// in this engine, SecurityError in others), and a page may lack the cache storage: then there is
// nothing to remove and nothing to say.
import { logText } from '../records/index.js';

const NOT_OFFERED = ['InvalidStateError', 'SecurityError', 'NotSupportedError'];

async function listOrNothing(list) {
  try {
    return (await list()) ?? [];
  } catch (error) {
    if (NOT_OFFERED.includes(error?.name)) return [];
    throw error;
  }
}

export async function clearOldWebAppCaches(scope = globalThis, log = (text) => console.warn(text)) {
  try {
    const workers = scope.navigator?.serviceWorker;
    const registrations = workers?.getRegistrations ? await listOrNothing(() => workers.getRegistrations()) : [];
    await Promise.all(registrations.map((registration) => registration.unregister()));
    const caches = scope.caches;
    const names = caches ? await listOrNothing(() => caches.keys()) : [];
    await Promise.all(names.map((name) => caches.delete(name)));
  } catch (error) {
    log(`Quarnel: alter PWA-Cache konnte nicht vollständig entfernt werden. ${logText(error)}`);
  }
}
