// Entry point: removes what an older installed web app may have left (service workers, response
// caches), then loads the application with a time query so that no cached copy is used.
async function clearOldWebAppCaches() {
  try {
    const registrations = (await navigator.serviceWorker?.getRegistrations?.()) ?? [];
    await Promise.all(registrations.map((registration) => registration.unregister()));
    if (globalThis.caches) {
      const names = await caches.keys();
      await Promise.all(names.map((name) => caches.delete(name)));
    }
  } catch (error) {
    console.warn('Quarnel: alter PWA-Cache konnte nicht vollständig entfernt werden.', error);
  }
}

await clearOldWebAppCaches();
await import(`./app.js?t=${Date.now()}`);
