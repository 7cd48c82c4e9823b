// Custom find fields in the real executable with a device folder: the editor offers the visible
// fields with the stored values, a save keeps hidden, unknown and stale values and removes a
// cleared one (in the store and the folder's batch file), the cards show the values as text, and
// a failed save of the values stops the editor's save.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';

const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));

// A find as the device folder's batch files hold it.
function folderFind(folder, id) {
  const data = join(folder, 'Quarnel', 'data');
  for (const entry of readJson(join(data, 'funds-manifest.json')).batches) {
    const find = readJson(join(data, 'funds', entry.file)).items.find((item) => item.id === id);
    if (find) return find;
  }
  return null;
}

const MARKUP_NAME = '<b>x</b>';
const MARKUP_VALUE = '<img src=x onerror=alert(1)>';
const FIELDS = [
  { id: 'custom_notiz', name: 'Notiz', type: 'text', options: [], hidden: false, order: 0 },
  { id: 'custom_zustand', name: 'Zustand', type: 'select', options: ['1', '2', '3'], hidden: false, order: 1 },
  { id: 'custom_geheim', name: 'Geheim', type: 'text', options: [], hidden: true, order: 2 },
  { id: 'custom_markup', name: MARKUP_NAME, type: 'text', options: [], hidden: false, order: 3 },
];
const VALUES = {
  custom_notiz: 'am Bach', custom_zustand: '5', custom_geheim: 'versteckt', custom_unbekannt: 'fremd', custom_markup: MARKUP_VALUE,
};

describe('custom find fields in the editor and on the cards', () => {
  let home;
  let host;
  const storedFind = (id) => host.page.evaluate(async (findId) => (await import('/js/store/index.js')).getFund(findId), id);
  // The lines of a card's custom block: [name in bold, the whole line], and whether it is hidden.
  const cardLines = (id) => host.page.$eval(`#find-list [data-fund-id="${id}"] [data-custom-fields]`, (block) => ({
    hidden: block.hidden,
    lines: [...block.children].map((line) => [line.querySelector('strong')?.textContent, line.textContent]),
    elements: [...block.querySelectorAll('*')].map((element) => element.tagName),
  }));
  const openEditor = async (id) => {
    await host.page.click('[data-nav-view="overview"]');
    await host.page.waitForSelector(`#find-list [data-fund-id="${id}"]`);
    await host.page.click(`#find-list [data-fund-id="${id}"] [data-action="edit"]`);
    await host.page.waitForFunction(() => document.body.dataset.activeView === 'edit', { timeout: 10_000 });
  };
  const editorControls = () => host.page.$$eval('#find-editor [data-custom-fields] label', (labels) => labels.map((label) => {
    const control = label.querySelector('[data-custom-field-id]');
    return {
      caption: label.querySelector('span').textContent,
      id: control.dataset.customFieldId,
      tag: control.tagName,
      value: control.value,
      options: control.tagName === 'SELECT' ? [...control.options].map((option) => [option.value, option.textContent]) : null,
      elements: label.querySelectorAll('b, img').length,
    };
  }));

  before(async () => {
    home = makeHome();
    host = await launchHost({ home });
    await host.page.evaluate(async (fields, values) => {
      window.__alerts = [];
      window.alert = (text) => window.__alerts.push(String(text));
      const store = await import('/js/store/index.js');
      const settings = await store.getSettings();
      await store.saveSettings({ ...settings, customFundFields: fields });
      await store.saveFund({ id: 'eins', title: 'Schnalle', fundDate: '2026-08-27', customFields: values });
      await store.saveFund({ id: 'zwei', title: 'Knopf', fundDate: '2026-08-26' });
      await store.waitForPendingFundWrites();
      await window.QuarnelRefreshData();
    }, FIELDS, VALUES);
  });
  after(async () => {
    await host?.stop();
    removeHome(home);
  });

  test('the cards show the visible fields with values, names and values as text', async () => {
    await host.page.click('[data-nav-view="overview"]');
    await host.page.waitForFunction(() => document.querySelector('#find-list [data-fund-id="eins"] [data-custom-fields]')?.hidden === false, { timeout: 10_000 });
    assert.deepEqual(await cardLines('eins'), {
      hidden: false,
      lines: [['Notiz', 'Notiz: am Bach'], ['Zustand', 'Zustand: 5'], [MARKUP_NAME, `${MARKUP_NAME}: ${MARKUP_VALUE}`]],
      elements: ['DIV', 'STRONG', 'DIV', 'STRONG', 'DIV', 'STRONG'],
    });
    assert.deepEqual(await cardLines('zwei'), { hidden: true, lines: [], elements: [] });
    assert.deepEqual(await host.page.evaluate(() => window.__alerts), []);
  });

  test('the editor offers the visible fields only, with the stored values and a stale choice marked', async () => {
    await openEditor('eins');
    assert.deepEqual(await editorControls(), [
      { caption: 'Notiz', id: 'custom_notiz', tag: 'INPUT', value: 'am Bach', options: null, elements: 0 },
      {
        caption: 'Zustand', id: 'custom_zustand', tag: 'SELECT', value: '5', elements: 0,
        options: [['', 'Nicht angegeben'], ['1', '1'], ['2', '2'], ['3', '3'], ['5', '5 (nicht mehr in der Liste)']],
      },
      { caption: MARKUP_NAME, id: 'custom_markup', tag: 'INPUT', value: MARKUP_VALUE, options: null, elements: 0 },
    ]);
    // The fields sit below the external link.
    assert.equal(await host.page.evaluate(() => {
      const link = document.getElementById('editor-external').closest('label');
      return link.nextElementSibling === document.querySelector('#find-editor [data-custom-fields]');
    }), true);
  });

  test('a save with the text cleared: the value is removed, hidden, unknown and stale values stay, the title is saved too', async () => {
    const { page } = host;
    await page.$eval('#find-editor [data-custom-field-id="custom_notiz"]', (input) => { input.value = ''; });
    await page.$eval('#editor-title', (input) => { input.value = ''; });
    await page.type('#editor-title', 'Gürtelschnalle');
    await page.click('#editor-save');
    await page.waitForFunction(() => document.body.dataset.activeView === 'overview', { timeout: 10_000 });
    const expected = { custom_zustand: '5', custom_geheim: 'versteckt', custom_unbekannt: 'fremd', custom_markup: MARKUP_VALUE };
    const stored = await storedFind('eins');
    assert.deepEqual([stored.title, stored.customFields], ['Gürtelschnalle', expected]);
    await page.evaluate(async () => (await import('/js/store/index.js')).waitForPendingFundWrites());
    const inFolder = folderFind(host.folderPath, 'eins');
    assert.deepEqual([inFolder.title, inFolder.customFields], ['Gürtelschnalle', expected]);
    await page.waitForFunction(() => !document.querySelector('#find-list [data-fund-id="eins"] [data-custom-fields]').textContent.includes('Notiz'), { timeout: 10_000 });
    assert.deepEqual((await cardLines('eins')).lines.map(([name]) => name), ['Zustand', MARKUP_NAME]);
  });

  test('choosing a value and "Nicht angegeben" in the choice', async () => {
    const { page } = host;
    for (const [choice, expected] of [['2', '2'], ['', undefined]]) {
      await openEditor('eins');
      await page.select('#find-editor [data-custom-field-id="custom_zustand"]', choice);
      await page.click('#editor-save');
      await page.waitForFunction(() => document.body.dataset.activeView === 'overview', { timeout: 10_000 });
      const stored = await storedFind('eins');
      assert.equal(stored.customFields.custom_zustand, expected);
      assert.equal(stored.customFields.custom_geheim, 'versteckt');
    }
  });

  test('changed definitions reach the cards without a new rendering of the list', async () => {
    const { page } = host;
    await page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      const { PAGE_EVENTS } = await import('/js/page-events.js');
      const settings = await store.getSettings();
      const fields = settings.customFundFields.map((field) => ({ ...field, hidden: field.id === 'custom_markup' ? true : field.id === 'custom_geheim' ? false : field.hidden }));
      await store.saveSettings({ ...settings, customFundFields: fields });
      window.dispatchEvent(new CustomEvent(PAGE_EVENTS.customFieldsChanged));
    });
    await page.waitForFunction(() => document.querySelector('#find-list [data-fund-id="eins"] [data-custom-fields]').textContent === 'Geheim: versteckt', { timeout: 10_000 });
  });

  test('a failed save of the values is reported and the editor\'s save does not run', async () => {
    const { page } = host;
    await openEditor('zwei');
    await page.type('#find-editor [data-custom-field-id="custom_notiz"]', 'neu');
    await page.type('#editor-title', ' geändert');
    const errors = [];
    const listen = (entry) => {
      if (entry.type() === 'error') errors.push(entry.text());
    };
    page.on('console', listen);
    // The find disappears under the open editor: its values cannot be saved into it.
    await page.evaluate(async () => {
      window.__alerts = [];
      await (await import('/js/store/index.js')).deleteFund('zwei');
      document.getElementById('editor-save').click();
    });
    await page.waitForFunction(() => window.__alerts.length > 0, { timeout: 10_000 });
    page.off('console', listen);
    assert.deepEqual(await page.evaluate(() => window.__alerts), ['Benutzerdefinierte Felder konnten nicht gespeichert werden: Fund konnte nicht geladen werden.']);
    assert.ok(errors.some((text) => text.startsWith('[CustomFields] Werte konnten vor Fund-Speicherung nicht gesichert werden.')), errors.join('\n'));
    assert.equal(await page.evaluate(() => document.body.dataset.activeView), 'edit');
    assert.equal(await storedFind('zwei'), null);
    assert.equal(await page.$eval('#editor-save', (button) => button.disabled), false);
  });
});
