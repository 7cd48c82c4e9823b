// Entry point: removes what an older installed web app may have left (service workers, response
// caches), then loads the application with a time query so that no cached copy is used.
async function clearOldWebAppCaches() {
  try {
    // The internal origin may not offer service workers at all (a SecurityError): nothing to remove.
    const registrations = (await navigator.serviceWorker?.getRegistrations?.().catch((error) => {
      if (error?.name === 'SecurityError') return [];
      throw error;
    })) ?? [];
    await Promise.all(registrations.map((registration) => registration.unregister()));
    if (globalThis.caches) {
      const names = await caches.keys().catch((error) => {
        if (error?.name === 'SecurityError') return [];
        throw error;
      });
      await Promise.all(names.map((name) => caches.delete(name)));
    }
  } catch (error) {
    console.warn('Quarnel: alter PWA-Cache konnte nicht vollständig entfernt werden.', error);
  }
}

await clearOldWebAppCaches();
await import(`./app.js?t=${Date.now()}`);
