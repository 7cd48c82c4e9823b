// Custom find fields in the settings of the real executable with Google Drive as the data store,
// against the Google stand-in: a field added and saved as a choice list with its values reaches
// the settings row of the workbook; deleting it takes the definition out of that row and the
// value out of the find's row in "Funde", while the find's other cells stay.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startGoogleStandIn } from '../fakes/google-stand-in.mjs';
import { decodeRow } from '../fakes/second-device.mjs';
import { launchWithDriveMaster, openSettings } from '../support/drive-steps.mjs';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import { press } from '../support/page-actions.mjs';
import { waitFor } from '../support/wait.mjs';

const SETTINGS_TAB = 'Einstellungen';
const SETTINGS_KEY = 'app';

const statusOf = (page) => page.$eval('#custom-field-status', (line) => ({ text: line.textContent, state: line.dataset.state }));
const rowSelector = (id, role) => `#custom-field-list li[data-id="${id}"] [data-role="${role}"]`;
const actionSelector = (id, action) => `#custom-field-list li[data-id="${id}"] [data-action="${action}"]`;

async function waitForStatus(page, text) {
  await page.waitForFunction((expected) => document.getElementById('custom-field-status').textContent === expected,
    { timeout: 30_000 }, text);
  return statusOf(page);
}

describe('custom find fields with Google Drive as the data store', () => {
  let google;
  let home;
  let host;
  let page;

  const workbookId = () => google.drive.find('Quarnel/Quarnel').id;
  // A tab's header and the row under a key, straight from the stand-in's cells.
  const tabRow = (tab, key) => {
    const rows = google.sheets.cells(workbookId(), tab);
    const header = (rows[0] ?? []).map((cell) => String(cell ?? ''));
    const row = rows.slice(1).find((cells) => String(cells?.[0] ?? '').trim() === key);
    return { header, row };
  };
  // The definitions as another device reads them from the settings row.
  const workbookFields = () => {
    const { header, row } = tabRow(SETTINGS_TAB, SETTINGS_KEY);
    return row ? decodeRow(header, row, { keepId: true }).customFundFields ?? [] : null;
  };
  const metaValue = (key) => google.sheets.cells(workbookId(), 'Meta').find((row) => row?.[0] === key)?.[1];
  // The generation of the Drive state the page's cache is proven at, once it is proven.
  const provenGeneration = (page) => page.waitForFunction(() => localStorage.getItem('quarnel.driveCacheToken'), { timeout: 20_000 })
    .then(() => page.evaluate(() => Number(localStorage.getItem('quarnel.driveCacheToken').split(':')[1])));
  const shapeOf = (fields) => fields.map(({ name, type, options, hidden, order }) => [name, type, options, hidden, order]);
  const waitForWorkbookFields = (expected, description) => waitFor(() => {
    const fields = workbookFields();
    return fields && JSON.stringify(shapeOf(fields)) === JSON.stringify(expected) ? fields : null;
  }, description);

  before(async () => {
    google = await startGoogleStandIn();
    google.reset();
    home = makeHome();
    host = await launchWithDriveMaster(google, home, launchHost);
    page = host.page;
    await page.evaluate(() => {
      window.asked = [];
      window.confirm = (text) => {
        window.asked.push(text);
        return true;
      };
    });
    await openSettings(page);
    await page.waitForSelector('#custom-field-add-name');
  });
  after(async () => {
    await host?.stop();
    if (home) removeHome(home);
    await google?.close();
  });

  test('a field added as text and saved as "Auswahlliste" with its values is in the settings row', async () => {
    await page.$eval('#custom-field-add-name', (input) => { input.value = ''; });
    await page.type('#custom-field-add-name', 'Material');
    await page.select('#custom-field-add-type', 'text');
    await press(page, '#custom-field-add-button');
    assert.deepEqual(await waitForStatus(page, '„Material“ angelegt.'), { text: '„Material“ angelegt.', state: 'ok' });
    const [added] = await waitForWorkbookFields([['Material', 'text', [], false, 0]], 'the new definition in the settings row');
    assert.match(added.id, /^custom_[0-9a-f-]{36}$/);

    // The row's type choice by its label, the values typed into the field that then shows.
    const choice = await page.$eval(rowSelector(added.id, 'type'),
      (select) => [...select.options].find((option) => option.textContent === 'Auswahlliste')?.value);
    assert.equal(choice, 'select');
    await page.select(rowSelector(added.id, 'type'), choice);
    assert.equal(await page.$eval(rowSelector(added.id, 'values'), (area) => area.hidden), false);
    await page.type(rowSelector(added.id, 'values'), 'Gold; Silber, Bronze');
    await press(page, actionSelector(added.id, 'save'));
    assert.deepEqual(await waitForStatus(page, '„Material“ gespeichert.'), { text: '„Material“ gespeichert.', state: 'ok' });
    const [saved] = await waitForWorkbookFields([['Material', 'select', ['Gold', 'Silber', 'Bronze'], false, 0]],
      'the choice list with its values in the settings row');
    assert.equal(saved.id, added.id);
    assert.equal(tabRow(SETTINGS_TAB, SETTINGS_KEY).header[0], 'id');
  });

  test('deleting the field takes its definition out of the settings row and its value out of the find\'s row', async () => {
    const [field] = workbookFields();
    const column = `customFields.${field.id}`;
    await page.evaluate(async (id) => {
      const store = await import('/js/store/index.js');
      await store.saveFund({ id: 'cf-drive-1', title: 'Ring', categoryId: 'uncategorized', customFields: { [id]: 'Silber' } });
    }, field.id);
    const seeded = await waitFor(() => {
      const { header, row } = tabRow('Funde', 'cf-drive-1');
      return row && row[header.indexOf(column)] === 'Silber' ? { header, row } : null;
    }, 'the find\'s value in its row');
    assert.deepEqual(decodeRow(seeded.header, seeded.row).customFields, { [field.id]: 'Silber' });
    const before = await provenGeneration(page);

    await press(page, actionSelector(field.id, 'delete'));
    const done = '„Material“ und die gespeicherten Fundwerte wurden gelöscht.';
    assert.deepEqual(await waitForStatus(page, done), { text: done, state: 'ok' });
    assert.equal((await page.evaluate(() => window.asked)).length, 1, 'asked once before deleting');

    await waitForWorkbookFields([], 'no definition left in the settings row');
    const { header, row } = await waitFor(() => {
      const found = tabRow('Funde', 'cf-drive-1');
      const index = found.header.indexOf(column);
      return found.row && (index < 0 || (found.row[index] ?? '') === '') ? found : null;
    }, 'the value gone from the find\'s row');
    const find = decodeRow(header, row);
    assert.equal(find.title, 'Ring');
    assert.equal(field.id in (find.customFields ?? {}), false);
    assert.deepEqual(await page.$$eval('#custom-field-list li', (rows) => rows.length), 0);
    assert.equal(await page.$eval('#custom-field-empty', (note) => note.hidden), false);

    // Committed: the Drive state moved on, the definition's save last, and the cache proven there.
    const generation = await waitFor(async () => {
      const proven = await provenGeneration(page);
      return proven > before && proven === Number(metaValue('state.generation')) ? proven : null;
    }, 'the delete committed');
    assert.ok(generation > before);
    assert.deepEqual([metaValue('state.change.kind'), metaValue('state.change.action')], ['settings', 'save']);
    assert.equal(Number(metaValue('state.count.funds')), 1);
  });
});
