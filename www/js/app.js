// Entry module of the page. Later features install themselves from here.
import { installExternalLinks } from './host/external-links.js';
import { hasDesktopHost, hostConfig } from './host/host-bridge.js';
import { message } from './i18n/message.js';
import { announceDbReady, initDB } from './store/index.js';

function showAboutLine() {
  const line = document.getElementById('about-line');
  if (!line) return;
  const config = hostConfig();
  const product = config.productName || 'Quarnel';
  line.textContent = hasDesktopHost()
    ? message('about.hostLine', { product, version: config.hostVersion || '' })
    : message('about.noHost', { product });
  line.dataset.state = hasDesktopHost() ? 'ok' : 'error';
}

async function start() {
  installExternalLinks();
  showAboutLine();
  try {
    await initDB();
    announceDbReady();
  } catch (error) {
    console.error('[Start] Datenbank konnte nicht vorbereitet werden:', error);
  }
  document.documentElement.dataset.ready = 'true';
}

start();
