// The camera import card of the view "Neu" in the real executable: present but hidden, every
// control disabled, and a trigger forced by script refused with the message box without a find.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { sharedHost } from '../support/host-launcher.mjs';

const REFUSAL = 'Diese Erfassungsfunktion ist nur in der Android-App verfügbar. Windows ist das Bearbeitungs- und Auswertungstool.';

const findCount = (page) => page.evaluate(async () => (await (await import('/js/store/index.js')).getFunds()).length);

describe('camera import card', () => {
  const current = sharedHost({ before, after });

  before(() => current().page.click('[data-nav-view="import"]'));

  test('sits in the view "Neu" hidden, with its texts and every control disabled', async () => {
    const card = await current().page.evaluate(() => {
      const root = document.getElementById('camera-import');
      return {
        view: root.closest('[data-view]').dataset.view,
        viewShown: !document.getElementById('view-import').hidden,
        hidden: root.hidden,
        shown: root.getClientRects().length > 0,
        texts: [...root.querySelectorAll('[data-label]')].map((element) => element.textContent),
        controls: [...root.querySelectorAll('select, input, button')].map((control) => [control.id, control.disabled]),
        tooltip: root.querySelector('#camera-import-start').title,
        chooser: root.querySelector('#camera-import-files').type,
      };
    });
    assert.deepEqual([card.view, card.viewShown, card.hidden, card.shown], ['import', true, true, false]);
    assert.deepEqual(card.texts, [
      'Vuroro-Import',
      'Der Vuroro-Import ist nur in der Android-App verfügbar. Die Windows-Version dient zur Bearbeitung und Auswertung vorhandener Funde.',
      'Pächter / Besitzer',
      'Bilder auswählen',
      'Erwartetes Format: 47.825674, 13.532039 (±4m)_20260827_145727.jpg',
      'Ausgewählte Bilder importieren',
    ]);
    assert.deepEqual(card.controls, [['camera-import-owner', true], ['camera-import-files', true], ['camera-import-start', true]]);
    assert.equal(card.tooltip, 'Vuroro-Import ist nur in der Android-App verfügbar.');
    assert.equal(card.chooser, 'file');
  });

  test('a click or a file choice forced by script is refused and creates no find', async () => {
    const { page } = current();
    const count = await findCount(page);
    const said = await page.evaluate(() => {
      const messages = [];
      const original = window.alert;
      window.alert = (text) => messages.push(String(text));
      try {
        const button = document.getElementById('camera-import-start');
        button.disabled = false;
        button.click();
        document.getElementById('camera-import-files').dispatchEvent(new Event('change', { bubbles: true }));
      } finally {
        window.alert = original;
      }
      return messages;
    });
    assert.deepEqual(said, [REFUSAL, REFUSAL]);
    assert.equal(await findCount(page), count);
    assert.equal(await page.evaluate(() => document.body.dataset.activeView), 'import');
  });
});
