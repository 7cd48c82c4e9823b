// The settings view in the real executable with a device folder: categories and Owners with
// finds attached (in the working copy and in the folder's files), the fixed categories, the
// picture size that the next added picture takes, and the settings after a restart.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import { press } from '../support/page-actions.mjs';

const statusOf = (page, id) => page.$eval(`#${id}`, (line) => ({ text: line.textContent, state: line.dataset.state }));

// The finds as the device folder's batch files hold them.
function folderFinds(folder) {
  const data = join(folder, 'Quarnel', 'data');
  const manifest = JSON.parse(readFileSync(join(data, 'funds-manifest.json'), 'utf8'));
  return new Map(manifest.batches.flatMap((entry) => JSON.parse(readFileSync(join(data, 'funds', entry.file), 'utf8')).items).map((find) => [find.id, find]));
}

const flush = (page) => page.evaluate(async () => (await import('/js/store/index.js')).waitForPendingFundWrites());
const storedFind = (page, id) => page.evaluate(async (findId) => (await import('/js/store/index.js')).getFund(findId), id);

describe('settings', () => {
  let home;
  let host;
  before(async () => {
    home = makeHome();
    host = await launchHost({ home });
    await host.page.click('#more-button');
    await host.page.click('.more-menu [data-nav-view="settings"]');
    await host.page.evaluate(() => { window.confirm = () => true; });
  });
  after(async () => {
    await host?.stop();
    removeHome(home);
  });

  test('a category is added, refused twice under another case, renamed and deleted with its finds moved', async () => {
    const { page } = host;
    await page.type('#category-add-name', 'Fibeln');
    await page.type('#category-add-symbol', 'ab');
    await press(page, '#category-add-button');
    assert.deepEqual(await statusOf(page, 'category-status'), { text: 'Bitte genau ein kompatibles Zeichen als Symbol eingeben.', state: 'error' });
    await page.$eval('#category-add-symbol', (input) => { input.value = ''; });
    await press(page, '#category-add .symbol-field__pick');
    await press(page, '.symbol-picker__grid button[type="button"]:nth-child(3)');
    assert.equal(await page.$eval('#category-add-symbol', (input) => input.value), '£');
    await press(page, '#category-add-button');
    await page.waitForFunction(() => document.getElementById('category-status').dataset.state === 'ok');
    assert.equal((await statusOf(page, 'category-status')).text, 'Kategorie „Fibeln“ angelegt.');

    await page.type('#category-add-name', 'münzen');
    await press(page, '#category-add-button');
    assert.deepEqual(await statusOf(page, 'category-status'), { text: 'Eine Kategorie mit diesem Namen existiert bereits.', state: 'error' });
    await page.$eval('#category-add-name', (input) => { input.value = ''; });

    const id = await page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      const category = (await store.getCategories()).find((entry) => entry.name === 'Fibeln');
      await store.saveFund({ id: 'fibel-1', title: 'Fibel', categoryId: category.id });
      return category.id;
    });
    const row = `#category-list [data-id="${id}"]`;
    await page.$eval(`${row} [data-role="name"]`, (input) => { input.value = 'Gewandnadeln'; });
    await press(page, `${row} [data-action="save"]`);
    await page.waitForFunction(() => document.getElementById('category-status').textContent === 'Kategorie „Gewandnadeln“ gespeichert.');
    await press(page, `${row} [data-action="delete"]`);
    await page.waitForFunction(() => document.getElementById('category-status').textContent === 'Kategorie „Gewandnadeln“ gelöscht.');
    assert.equal((await storedFind(page, 'fibel-1')).categoryId, 'uncategorized');
    await flush(page);
    assert.equal(folderFinds(host.folderPath).get('fibel-1').categoryId, 'uncategorized');
  });

  test('the fixed categories offer no delete', async () => {
    const fixed = await host.page.$$eval('#category-list [data-id="coins"], #category-list [data-id="uncategorized"], #category-list [data-id="coin-unreadable"]',
      (rows) => rows.map((row) => [row.dataset.id, row.querySelectorAll('button').length, row.textContent.includes('fest integriert')]));
    assert.deepEqual(fixed.sort(), [['coin-unreadable', 0, true], ['coins', 0, true], ['uncategorized', 0, true]]);
  });

  test('an Owner is added, renamed and deleted; the finds lose it', async () => {
    const { page } = host;
    assert.equal(await page.$eval('#owner-list', (list) => list.textContent), 'Noch keine Pächter / Besitzer angelegt.');
    await page.type('#owner-add-name', 'Hof Meier');
    await press(page, '#owner-add-button');
    await page.waitForFunction(() => document.getElementById('owner-status').textContent === '„Hof Meier“ angelegt.');
    await page.type('#owner-add-name', 'HOF MEIER');
    await press(page, '#owner-add-button');
    assert.deepEqual(await statusOf(page, 'owner-status'), { text: 'Dieser Name existiert bereits.', state: 'error' });
    await page.$eval('#owner-add-name', (input) => { input.value = ''; });
    const id = await page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      const owner = (await store.getOwners())[0];
      await store.saveFund({ id: 'acker-1', title: 'Knopf', categoryId: 'buttons', ownerId: owner.id });
      return owner.id;
    });
    const row = `#owner-list [data-id="${id}"]`;
    await page.$eval(`${row} input`, (input) => { input.value = ''; });
    await press(page, `${row} [data-action="save"]`);
    assert.deepEqual(await statusOf(page, 'owner-status'), { text: 'Name darf nicht leer sein.', state: 'error' });
    await page.$eval(`${row} input`, (input) => { input.value = 'Hof Huber'; });
    await press(page, `${row} [data-action="save"]`);
    await page.waitForFunction(() => document.getElementById('owner-status').textContent === '„Hof Huber“ gespeichert.');
    await press(page, `${row} [data-action="delete"]`);
    await page.waitForFunction(() => document.getElementById('owner-status').textContent === '„Hof Huber“ gelöscht.');
    assert.equal((await storedFind(page, 'acker-1')).ownerId, null);
    await flush(page);
    assert.equal(folderFinds(host.folderPath).get('acker-1').ownerId, null);
  });

  test('a typed edge out of range is corrected and said; the next picture takes the chosen size', async () => {
    const { page } = host;
    await page.select('#settings-size', 'custom');
    await page.$eval('#settings-custom', (input) => { input.value = '5'; });
    await press(page, '#settings-save');
    await page.waitForFunction(() => document.getElementById('settings-status').dataset.state === 'ok');
    assert.equal((await statusOf(page, 'settings-status')).text,
      'Die eigene Größe muss zwischen 400 und 8000 px liegen (in Schritten von 100 px) und wurde auf 400 px gesetzt. Gespeichert. Neue Bilder werden auf maximal 400 px verkleinert.');

    await page.select('#settings-size', '1200');
    assert.ok((await page.$eval('#settings-estimate', (line) => line.textContent)).includes('ca. 185 KB–413 KB pro Bild'));
    await press(page, '#settings-save');
    await page.waitForFunction(() => document.getElementById('settings-status').textContent === 'Gespeichert. Neue Bilder werden auf maximal 1200 px verkleinert.');

    const base64 = await page.evaluate(async () => {
      const canvas = new OffscreenCanvas(4000, 3000);
      canvas.getContext('2d').fillRect(0, 0, 4000, 3000);
      const bytes = new Uint8Array(await (await canvas.convertToBlob({ type: 'image/jpeg' })).arrayBuffer());
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(text);
    });
    const file = join(home, 'gross.jpg');
    writeFileSync(file, Buffer.from(base64, 'base64'));
    await page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      await store.saveFund({ id: 'bild-fund', title: 'Mit Bild', categoryId: 'buttons' });
      await globalThis.QuarnelRefreshData();
      await (await import('/js/editor/index.js')).openEdit('bild-fund');
    });
    await (await page.$('#editor-picture-input')).uploadFile(file);
    await page.waitForFunction(() => document.getElementById('editor-picture-status').textContent === '1 Bild hinzugefügt.', { timeout: 20_000 });
    const picture = await page.evaluate(async () => (await (await import('/js/store/index.js')).getImagesForFund('bild-fund')).map((p) => [p.width, p.height]));
    assert.deepEqual(picture, [[1200, 900]]);
    await press(page, '#editor-cancel');
  });

  test('the view keeps the places of the custom find fields and the PDF category order between categories and Owners', async () => {
    await host.page.click('#more-button');
    await host.page.click('.more-menu [data-nav-view="settings"]');
    const sections = await host.page.$$eval('#view-settings .settings__section', (list) => list
      .filter((section) => section.getBoundingClientRect().height > 0)
      .map((section) => [section.querySelector('h3').textContent, section.querySelector('.view__placeholder')?.textContent ?? null]));
    assert.deepEqual(sections.map(([heading]) => heading), [
      'Numista', 'Kategorien', 'Benutzerdefinierte Fundfelder', 'PDF-Kategoriesortierung', 'Pächter / Besitzer', 'Speicher / Google Drive',
    ]);
    // Both sections are in place: neither shows the note of a part still to come.
    assert.deepEqual(sections.slice(2, 4), [['Benutzerdefinierte Fundfelder', null], ['PDF-Kategoriesortierung', null]]);
  });

  test('the storage indicator names the local storage and leads to the storage section', async () => {
    const { page } = host;
    await page.click('[data-nav-view="overview"]');
    assert.equal(await page.$eval('#storage-indicator', (button) => button.getAttribute('aria-label')), 'Lokaler Speicher · Speicher / Google Drive öffnen');
    // A drawn disk, not a glyph that needs an emoji font.
    const icon = await page.$eval('#storage-indicator', (button) => {
      const drawn = button.querySelector('.icon');
      const box = drawn?.getBoundingClientRect();
      return { text: button.textContent, mask: drawn ? getComputedStyle(drawn).webkitMaskImage : null, drawn: box ? box.width > 10 && box.height > 10 : false };
    });
    assert.equal(icon.text, '');
    assert.match(icon.mask, /icons\/header\/disk\.svg/);
    assert.equal(icon.drawn, true);
    await page.click('#storage-indicator');
    assert.equal(await page.evaluate(() => document.body.dataset.activeView), 'settings');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'settings-storage-mode');
  });

  test('the settings survive a restart; the key is hidden until asked for', async () => {
    const { page } = host;
    await page.click('#more-button');
    await page.click('.more-menu [data-nav-view="settings"]');
    await page.select('#settings-size', 'custom');
    await page.$eval('#settings-custom', (input) => { input.value = '1800'; });
    await page.select('#settings-quality', '0.92');
    await page.type('#settings-numista-key', '  geheim-123 ');
    await press(page, '#settings-save');
    await page.waitForFunction(() => document.getElementById('settings-status').dataset.state === 'ok');
    await host.stop();
    host = await launchHost({ home });
    const shown = await host.page.evaluate(() => ({
      size: document.getElementById('settings-size').value,
      custom: document.getElementById('settings-custom').value,
      customShown: !document.getElementById('settings-custom-row').hidden,
      quality: document.getElementById('settings-quality').value,
      key: document.getElementById('settings-numista-key').value,
      keyType: document.getElementById('settings-numista-key').type,
    }));
    assert.deepEqual(shown, { size: 'custom', custom: '1800', customShown: true, quality: '0.92', key: 'geheim-123', keyType: 'password' });
    await host.page.click('#more-button');
    await host.page.click('.more-menu [data-nav-view="settings"]');
    await press(host.page, '#settings-show-key');
    assert.equal(await host.page.$eval('#settings-numista-key', (input) => input.type), 'text');
    assert.equal(host.output.join('').includes('geheim-123'), false);
  });
});
