// Entry point: removes what an older installed web app may have left (service workers, response
// caches), then loads the application with a time query so that no cached copy is used.
import { clearOldWebAppCaches } from './shell/old-web-app.js';

await clearOldWebAppCaches();
await import(`./app.js?t=${Date.now()}`);
