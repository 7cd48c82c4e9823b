// In the desktop program, links to other web sites open in the user's default browser instead of
// replacing the page.
import { hasDesktopHost, openExternalUrl } from './commands.js';

// Host names that belong to the program itself.
const OWN_HOSTS = new Set(['app', 'localhost']);

// The address a clicked link should open in the browser, or null when the page handles it
// itself (same origin, the program's own hosts, mailto and other schemes).
export function externalLinkTarget(href, pageUrl) {
  let url;
  try {
    url = new URL(href, pageUrl);
  } catch {
    return null;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
  if (url.origin === new URL(pageUrl).origin) return null;
  if (OWN_HOSTS.has(url.hostname.toLowerCase())) return null;
  return url.href;
}

export function installExternalLinks(doc = document) {
  if (!hasDesktopHost()) return;
  // Capture phase: the decision is made before any other click handler of the page runs.
  doc.addEventListener(
    'click',
    (event) => {
      // Only the user's own clicks are handed to the browser; a click made by a script falls
      // through to the host, which refuses navigations without a user gesture.
      if (!event.isTrusted) return;
      const link = event.target instanceof Element ? event.target.closest('a[href], area[href]') : null;
      if (!link) return;
      const target = externalLinkTarget(link.getAttribute('href'), doc.baseURI);
      if (!target) return;
      event.preventDefault();
      openExternalUrl(target).catch((error) => {
        console.warn('[ExternalLink]', error.message);
      });
    },
    true,
  );
}
