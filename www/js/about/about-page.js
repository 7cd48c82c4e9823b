// The about page: version, web site, help and the closing note.
import { hasDesktopHost, hostConfig } from '../host/index.js';
import { message } from '../i18n/index.js';

export const DISPLAY_VERSION = '4.02.28';
const HELP_TOPICS = ['principle', 'import', 'exif', 'manual', 'categories', 'coins', 'pdf', 'backup'];

export function fillAboutPage(doc = document) {
  const config = hostConfig();
  doc.getElementById('about-version').textContent = message('about.version', { version: DISPLAY_VERSION });
  const host = doc.getElementById('about-host');
  host.textContent = hasDesktopHost()
    ? message('about.hostLine', { product: config.productName || 'Quarnel', version: config.hostVersion || '' })
    : message('about.noHost', { product: 'Quarnel' });
  const website = doc.getElementById('about-website');
  if (/^https?:\/\//i.test(config.websiteUrl ?? '')) {
    website.href = config.websiteUrl;
    website.hidden = false;
  }
  const help = doc.getElementById('about-help');
  help.replaceChildren(...HELP_TOPICS.map((topic) => {
    const section = doc.createElement('section');
    const title = doc.createElement('h4');
    title.setAttribute('data-i18n', `help.${topic}.title`);
    const text = doc.createElement('p');
    text.setAttribute('data-i18n', `help.${topic}.text`);
    section.append(title, text);
    return section;
  }));
}
