// Steps of a Google Drive sign-in in the real executable against the Google stand-in and its
// consent browser, shared by the end-to-end tests and the benchmarks. The host keeps the sign-in
// between two starts only inside a Secret Service (with-keyring.sh).
// The functions given to evaluate and waitForFunction run in the page:
/* global document, window */
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { press } from './page-actions.mjs';

const CONSENT_BROWSER = fileURLToPath(new URL('../fakes/consent-browser.mjs', import.meta.url));

// The host's environment: Google and the consent page as stand-ins, granting every consent.
export function googleEnvironment(google, home, extra = {}) {
  writeFileSync(join(home, 'plan.json'), JSON.stringify({ record: join(home, 'consent.log'), mode: 'grant' }));
  return { ...google.env(), QUARNEL_BROWSER: CONSENT_BROWSER, QUARNEL_CONSENT_PLAN: join(home, 'plan.json'), ...extra };
}

export async function openSettings(page) {
  await page.click('#more-button');
  await page.click('.more-menu [data-nav-view="settings"]');
  await page.waitForSelector('#drive-box:not([hidden])');
}

export const waitForText = (page, id, wanted, timeout = 30_000) => page.waitForFunction(
  (elementId, text) => document.getElementById(elementId)?.textContent.includes(text), { timeout }, id, wanted,
);

// The connect button of the Google Drive box (settings open), until the folder is bound.
export async function connectDrive(page) {
  await press(page, '#drive-connect');
  await waitForText(page, 'drive-status', 'Bindung:');
}

// Chooses a mode in the field, answering the question as told; returns the question and what the
// field showed right after the switch (before the page starts anew).
export async function chooseMode(page, mode, answer) {
  await page.evaluate((accept) => {
    window.__asked = [];
    window.__switched = null;
    window.confirm = (text) => {
      window.__asked.push(text);
      return accept;
    };
    window.addEventListener('quarnel:storage-master-changed', (event) => setTimeout(() => {
      const select = document.getElementById('settings-storage-mode');
      window.__switched = {
        detail: event.detail,
        disabled: select.disabled,
        status: document.getElementById('storage-mode-status').textContent,
        stored: localStorage.getItem('quarnel.storageMaster'),
        note: sessionStorage.getItem('quarnel.storageMasterChanged'),
      };
    }), { once: true });
  }, answer);
  await page.select('#settings-storage-mode', mode);
  return page.evaluate(() => ({ asked: window.__asked, switched: window.__switched }));
}

// Waits until the page started anew with the given data store and is ready.
export const startedWith = (page, mode) => page.waitForFunction(
  (wanted) => document.getElementById('storage-indicator').dataset.mode === wanted && document.documentElement.dataset.ready === 'true',
  { timeout: 60_000 }, mode,
);

// A program signed in at the stand-in whose data store was switched to Google Drive: it started
// anew in place with Google and is ready. launch: the launcher (host-launcher.mjs's launchHost).
export async function launchWithDriveMaster(google, home, launch) {
  const host = await launch({ home, env: googleEnvironment(google, home) });
  await openSettings(host.page);
  await connectDrive(host.page);
  await chooseMode(host.page, 'drive', true);
  await startedWith(host.page, 'drive');
  return host;
}
