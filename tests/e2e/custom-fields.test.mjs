// Custom find fields in the settings of the real executable with a device folder: names refused,
// fields added, a choice list saved with its values, a field hidden and shown again, and a field
// deleted together with its values in 450 finds. After each step the folder's settings file holds
// the definitions in order with every other setting kept; after the delete no batch file holds a
// value of the deleted field, and the other field's values are still there.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import { press } from '../support/page-actions.mjs';
import { waitFor } from '../support/wait.mjs';

const FINDS = 450;
const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));
const dataPath = (folder, ...parts) => join(folder, 'Quarnel', 'data', ...parts);
const folderSettings = (folder) => readJson(dataPath(folder, 'settings.json')).value;

// The finds of the folder's batch files, as another device would read them.
function folderFinds(folder) {
  const manifest = readJson(dataPath(folder, 'funds-manifest.json'));
  return manifest.batches.flatMap((entry) => readJson(dataPath(folder, 'funds', entry.file)).items);
}

// [name, type, options, hidden] of the definitions in the folder, in their stored sequence, once
// their order reads 0, 1, 2 … and the Numista key is still there.
function waitForFolderFields(folder, expected, description) {
  return waitFor(() => {
    const settings = folderSettings(folder);
    const fields = settings.customFundFields ?? [];
    const shape = fields.map(({ name, type, options, hidden }) => [name, type, options, hidden]);
    const ordered = fields.every((field, index) => field.order === index);
    return JSON.stringify(shape) === JSON.stringify(expected) && ordered && settings.numistaApiKey === 'schluessel-7' ? fields : null;
  }, description);
}

const statusOf = (page) => page.$eval('#custom-field-status', (line) => ({ text: line.textContent, state: line.dataset.state }));
const rowsOf = (page) => page.$$eval('#custom-field-list li', (rows) => rows.map((row) => [
  row.querySelector('[data-role="name"]').value, row.querySelector('[data-role="type"]').value,
  !row.querySelector('[data-role="values"]').hidden, row.querySelector('[data-action="toggle"]').textContent,
]));
const rowSelector = (name, action) => `#custom-field-list li[data-id="${name}"] [data-action="${action}"]`;

async function waitForStatus(page, text) {
  await page.waitForFunction((expected) => document.getElementById('custom-field-status').textContent === expected, {}, text);
  return statusOf(page);
}

async function addField(page, name, type) {
  await page.$eval('#custom-field-add-name', (input) => { input.value = ''; });
  if (name) await page.type('#custom-field-add-name', name);
  await page.select('#custom-field-add-type', type);
  await press(page, '#custom-field-add-button');
}

describe('custom find fields in the settings', () => {
  let home;
  let host;
  let page;
  before(async () => {
    home = makeHome();
    host = await launchHost({ home });
    page = host.page;
    await page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      const { PAGE_EVENTS } = await import('/js/page-events.js');
      await store.saveSettings({ ...(await store.getSettings()), numistaApiKey: 'schluessel-7' });
      window.customFieldEvents = [];
      window.addEventListener(PAGE_EVENTS.customFieldsChanged, (event) => window.customFieldEvents.push(event.detail.action));
      window.confirm = () => true;
    });
    await page.click('#more-button');
    await page.click('.more-menu [data-nav-view="settings"]');
  });
  after(async () => {
    await host?.stop();
    removeHome(home);
  });

  test('names are checked; a choice list and a text field are added', async () => {
    assert.equal(await page.$eval('#custom-field-empty', (note) => note.hidden), false);
    await addField(page, '', 'text');
    assert.deepEqual(await statusOf(page), { text: 'Bitte einen Feldnamen eingeben.', state: 'error' });

    await addField(page, '  Zustand ', 'select');
    assert.deepEqual(await waitForStatus(page, '„Zustand“ angelegt.'), { text: '„Zustand“ angelegt.', state: 'ok' });
    assert.equal(await page.$eval('#custom-field-add-name', (input) => input.value), '');
    await waitForFolderFields(host.folderPath, [['Zustand', 'select', [], false]], 'the first field in the folder');

    await addField(page, 'zustand', 'text');
    assert.deepEqual(await statusOf(page), { text: 'Ein Feld mit diesem Namen existiert bereits.', state: 'error' });

    await addField(page, 'Material', 'text');
    await waitForStatus(page, '„Material“ angelegt.');
    const fields = await waitForFolderFields(host.folderPath, [['Zustand', 'select', [], false], ['Material', 'text', [], false]], 'two fields in the folder');
    for (const field of fields) assert.match(field.id, /^custom_[0-9a-f-]{36}$/);
    assert.equal(await page.$eval('#custom-field-empty', (note) => note.hidden), true);
    assert.deepEqual(await rowsOf(page), [['Zustand', 'select', true, 'Ausblenden'], ['Material', 'text', false, 'Ausblenden']]);
    assert.deepEqual(await page.evaluate(() => window.customFieldEvents), ['add', 'add']);
  });

  test('a choice list is saved with the values typed; a name of another field is refused', async () => {
    const [zustand, material] = folderSettings(host.folderPath).customFundFields;
    await page.$eval(`#custom-field-list li[data-id="${zustand.id}"] [data-role="values"]`, (area) => { area.value = '1;2, 3\n4'; });
    await press(page, rowSelector(zustand.id, 'save'));
    assert.deepEqual(await waitForStatus(page, '„Zustand“ gespeichert.'), { text: '„Zustand“ gespeichert.', state: 'ok' });
    await waitForFolderFields(host.folderPath, [['Zustand', 'select', ['1', '2', '3', '4'], false], ['Material', 'text', [], false]], 'the options in the folder');
    assert.equal(await page.$eval(`#custom-field-list li[data-id="${zustand.id}"] [data-role="values"]`, (area) => area.value), '1, 2, 3, 4');

    await page.$eval(`#custom-field-list li[data-id="${material.id}"] [data-role="name"]`, (input) => { input.value = 'ZUSTAND'; });
    await press(page, rowSelector(material.id, 'save'));
    assert.deepEqual(await statusOf(page), { text: 'Ein Feld mit diesem Namen existiert bereits.', state: 'error' });
    await page.$eval(`#custom-field-list li[data-id="${material.id}"] [data-role="name"]`, (input) => { input.value = ' '; });
    await press(page, rowSelector(material.id, 'save'));
    assert.deepEqual(await statusOf(page), { text: 'Feldname darf nicht leer sein.', state: 'error' });
  });

  test('a field is hidden and shown again', async () => {
    const [, material] = folderSettings(host.folderPath).customFundFields;
    await press(page, rowSelector(material.id, 'toggle'));
    assert.deepEqual(await waitForStatus(page, '„Material“ ausgeblendet. Gespeicherte Fundwerte bleiben erhalten.'),
      { text: '„Material“ ausgeblendet. Gespeicherte Fundwerte bleiben erhalten.', state: 'ok' });
    await waitForFolderFields(host.folderPath, [['Zustand', 'select', ['1', '2', '3', '4'], false], ['Material', 'text', [], true]], 'the hidden field');
    assert.equal((await rowsOf(page))[1][3], 'Einblenden');

    await press(page, rowSelector(material.id, 'toggle'));
    await waitForStatus(page, '„Material“ eingeblendet. Gespeicherte Fundwerte bleiben erhalten.');
    await waitForFolderFields(host.folderPath, [['Zustand', 'select', ['1', '2', '3', '4'], false], ['Material', 'text', [], false]], 'the field shown again');
    assert.equal((await rowsOf(page))[1][3], 'Ausblenden');
  });

  test('a field is deleted with its values in every find, chunk by chunk, and the definition last', async () => {
    const [zustand, material] = folderSettings(host.folderPath).customFundFields;
    await page.evaluate(async ({ count, zustandId, materialId }) => {
      const store = await import('/js/store/index.js');
      const finds = Array.from({ length: count }, (_, i) => ({
        id: `cf-${i}`, title: `Fund ${i}`, categoryId: 'uncategorized', updatedAt: '2026-01-01T00:00:00.000Z',
        customFields: i % 3 === 0 ? { [materialId]: 'Bronze', [zustandId]: String(1 + (i % 4)) } : { [zustandId]: '2' },
      }));
      finds.push({ id: 'cf-ohne', title: 'Ohne Werte', categoryId: 'uncategorized', customFields: { [materialId]: 'Eisen' } });
      await store.saveFunds(finds);
      const { PAGE_EVENTS } = await import('/js/page-events.js');
      window.customFieldStatus = [];
      document.getElementById('custom-field-status').addEventListener(PAGE_EVENTS.status, (event) => window.customFieldStatus.push(event.detail.text));
    }, { count: FINDS, zustandId: zustand.id, materialId: material.id });
    await waitFor(() => folderFinds(host.folderPath).filter((find) => find.customFields?.[zustand.id]).length === FINDS, 'the seeded finds in the folder');

    await press(page, rowSelector(zustand.id, 'delete'));
    const done = '„Zustand“ und die gespeicherten Fundwerte wurden gelöscht.';
    assert.deepEqual(await waitForStatus(page, done), { text: done, state: 'ok' });
    assert.deepEqual(await page.evaluate(() => window.customFieldStatus), [
      'Lösche „Zustand“ …',
      'Lösche „Zustand“ … 200/450 Funde',
      'Lösche „Zustand“ … 400/450 Funde',
      'Lösche „Zustand“ … 450/450 Funde',
      'Lösche Felddefinition „Zustand“ …',
      done,
    ]);
    const [remaining] = await waitForFolderFields(host.folderPath, [['Material', 'text', [], false]], 'only Material in the folder');
    assert.equal(remaining.id, material.id);

    const finds = await waitFor(() => {
      const all = folderFinds(host.folderPath).filter((find) => String(find.id).startsWith('cf-'));
      return all.length === FINDS + 1 && all.every((find) => !(zustand.id in (find.customFields ?? {}))) ? all : null;
    }, 'no value of the deleted field in the batch files');
    const materials = finds.filter((find) => find.customFields[material.id]).map((find) => find.customFields[material.id]);
    assert.equal(materials.filter((value) => value === 'Bronze').length, FINDS / 3);
    assert.equal(materials.filter((value) => value === 'Eisen').length, 1);
    assert.ok(finds.filter((find) => find.id !== 'cf-ohne').every((find) => find.updatedAt !== '2026-01-01T00:00:00.000Z'));
    assert.deepEqual(await rowsOf(page), [['Material', 'text', false, 'Ausblenden']]);
    assert.deepEqual(await page.evaluate(() => window.customFieldEvents), ['add', 'add', 'save', 'hide', 'show', 'delete']);
  });
});
