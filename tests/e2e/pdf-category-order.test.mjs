// The PDF category order of the settings in the real executable with a device folder: the rows and
// their ends, moves saved after the pause into the settings (their other fields kept) and the
// folder's settings file, the order after a restart, and the order of older installations taken
// over when the settings open.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import { press } from '../support/page-actions.mjs';
import { waitFor } from '../support/wait.mjs';

// The fixed and default categories but "Unkategorisiert", by their German names.
const BY_NAME = [
  'badges', 'bells', 'buttons', 'war', 'coin-unreadable', 'coins', 'pilgrimage', 'seals', 'jewelry', 'buckles', 'other', 'unknown',
];

// [id, ↑ enabled, ↓ enabled] of every row.
const rowsOf = (page) => page.$$eval('#pdf-order-list li', (rows) => rows.map((row) => [
  row.dataset.id, !row.querySelector('[data-action="up"]').disabled, !row.querySelector('[data-action="down"]').disabled,
]));
const idsOf = async (page) => (await rowsOf(page)).map(([id]) => id);
const storedSettings = (page) => page.evaluate(async () => (await import('/js/store/index.js')).getSettings());
const folderSettings = (folder) => JSON.parse(readFileSync(join(folder, 'Quarnel', 'data', 'settings.json'), 'utf8')).value;

async function openSettings(page) {
  await page.click('#more-button');
  await page.click('.more-menu [data-nav-view="settings"]');
}

// The texts the section's status line shows from now on.
async function recordStatus(page) {
  await page.evaluate(async () => {
    const { PAGE_EVENTS } = await import('/js/page-events.js');
    window.pdfOrderStatus = [];
    document.getElementById('pdf-order-status').addEventListener(PAGE_EVENTS.status, (event) => window.pdfOrderStatus.push(event.detail.text));
  });
}

describe('PDF category order', () => {
  let home;
  let host;
  before(async () => {
    home = makeHome();
    host = await launchHost({ home });
  });
  after(async () => {
    await host?.stop();
    removeHome(home);
  });

  test('moves are saved after the pause and survive a restart; ↑ is off on the first row and ↓ on the last', async () => {
    const { page } = host;
    await page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      await store.saveSettings({ ...(await store.getSettings()), numistaApiKey: 'schluessel-1' });
    });
    await openSettings(page);
    const rows = await rowsOf(page);
    assert.deepEqual(rows.map(([id]) => id), BY_NAME);
    assert.deepEqual(rows.filter(([, up, down]) => !up || !down), [['badges', false, true], ['unknown', true, false]]);

    await recordStatus(page);
    await press(page, '#pdf-order-list li:first-child [data-action="down"]');
    await press(page, '#pdf-order-list li:last-child [data-action="up"]');
    const moved = ['bells', 'badges', ...BY_NAME.slice(2, -2), 'unknown', 'other'];
    assert.deepEqual(await idsOf(page), moved);
    await page.waitForFunction(() => document.getElementById('pdf-order-status').textContent === 'PDF-Kategorie-Reihenfolge gespeichert.');
    const said = [...new Set(await page.evaluate(() => window.pdfOrderStatus))];
    assert.deepEqual(said, ['PDF-Kategorie-Reihenfolge geändert …', 'Speichere PDF-Kategorie-Reihenfolge …', 'PDF-Kategorie-Reihenfolge gespeichert.']);
    assert.equal(await page.$eval('#pdf-order-status', (line) => line.dataset.state), 'ok');

    const stored = await storedSettings(page);
    assert.deepEqual(stored.pdfCategoryOrder, moved);
    assert.equal(stored.numistaApiKey, 'schluessel-1');
    await waitFor(() => JSON.stringify(folderSettings(host.folderPath).pdfCategoryOrder) === JSON.stringify(moved), 'the order in the folder');

    await host.stop();
    host = await launchHost({ home });
    await openSettings(host.page);
    const restarted = await rowsOf(host.page);
    assert.deepEqual(restarted.map(([id]) => id), moved);
    assert.deepEqual(restarted.filter(([, up, down]) => !up || !down), [['bells', false, true], ['other', true, false]]);
    assert.deepEqual((await storedSettings(host.page)).pdfCategoryOrder, moved);
  });

  test('the order of an older installation is used, and copied once the settings open', async () => {
    const { page } = host;
    await page.click('[data-nav-view="overview"]');
    await page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      const { pdfCategoryOrder, ...older } = await store.getSettings();
      await store.saveSettings({ ...older, ownerPdfCategoryOrder: ['coins', 'gone', 'war'] });
    });
    const expected = ['coins', 'war', ...BY_NAME.filter((id) => id !== 'coins' && id !== 'war')];
    await page.waitForFunction((first) => document.querySelector('#pdf-order-list li')?.dataset.id === first, {}, expected[0]);
    assert.deepEqual(await idsOf(page), expected);
    assert.equal((await storedSettings(page)).pdfCategoryOrder, undefined);

    await openSettings(page);
    const copied = await waitFor(async () => {
      const settings = await storedSettings(page);
      return settings.pdfCategoryOrder ? settings : null;
    }, 'the copied order');
    assert.deepEqual(copied.pdfCategoryOrder, ['coins', 'gone', 'war']);
    assert.deepEqual(copied.ownerPdfCategoryOrder, ['coins', 'gone', 'war']);
    assert.equal(copied.numistaApiKey, 'schluessel-1');
    assert.deepEqual(await idsOf(page), expected);
  });
});
