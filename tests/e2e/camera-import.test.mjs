// The camera import card of the view "Neu" in the real executable: present but hidden, every
// control disabled, and a trigger forced by script refused with the message box without a find.
// A camera find arriving through a migration archive keeps its position, time, file name and
// camera picture; a picture added in the editor goes before the camera picture, and a save
// without changes keeps the title.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { buildSnapshot } from '../../www/js/walks/walk-snapshot.js';
import { emptyHistory } from '../../www/js/history/history-document.js';
import { writeMigration } from '../../www/js/migration/migration-export.js';
import { cameraFind, cameraPicture } from '../support/camera-finds.mjs';
import { launchHost, makeHome, removeHome, sharedHost } from '../support/host-launcher.mjs';
import { openBackup, restoreArchive } from '../support/migration-steps.mjs';
import { pictureFile, press } from '../support/page-actions.mjs';
import { waitFor } from '../support/wait.mjs';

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

// A migration archive as the mobile edition writes it after a camera import: one camera find with
// its photo as the "vuroro" picture.
async function cameraArchive(path, find, picture) {
  const chunks = [];
  const handle = {
    async createWritable() {
      return {
        async write(chunk) { chunks.push(chunk instanceof Blob ? new Uint8Array(await chunk.arrayBuffer()) : chunk.slice()); },
        async close() { writeFileSync(path, Buffer.concat(chunks.map((chunk) => Buffer.from(chunk)))); },
        async abort() {},
      };
    },
    async getFile() { return { size: readFileSync(path).length }; },
  };
  await writeMigration(handle, {
    onStatus: () => {},
    io: {
      finds: async () => [find], coinTypes: async () => [], categories: async () => [], owners: async () => [], settings: async () => ({}),
      syncState: async () => ({ revision: 3, deviceId: 'phone', deviceName: 'Telefon' }),
      walkSnapshot: async () => buildSnapshot({}), findImages: async () => [picture], coinImages: async () => [],
      history: async () => emptyHistory(), driveMaster: () => false,
    },
  });
}

describe('camera finds from a migration archive', () => {
  const NAME = '47.825674, 13.532039 (±4m)_20260827_145727.jpg';
  let home;
  let host;
  let find;
  before(async () => {
    home = makeHome();
    const first = await launchHost({ home });
    const photo = await pictureFile(first.page, home, 'kamera.jpg', 800, 600, 'image/jpeg');
    await first.stop();
    find = cameraFind(NAME, { now: '2026-08-27T12:57:40.000Z' });
    const archive = join(home, 'kamera-migration.zip');
    await cameraArchive(archive, find, cameraPicture(find, new Blob([readFileSync(photo)], { type: 'image/jpeg' })));
    host = await launchHost({ home, env: { QUARNEL_PICK_PATH: archive } });
    await openBackup(host.page);
    await restoreArchive(host.page, true);
    await waitFor(() => host.page.evaluate(() => window.restartsSeen > 0 && document.documentElement.dataset.ready === 'true'), 'the page started anew', 60_000);
  });
  after(async () => {
    await host?.stop();
    removeHome(home);
  });

  const stored = () => host.page.evaluate(async (id) => {
    const store = await import('/js/store/index.js');
    const pictures = (await store.getImagesForFund(id)).sort((a, b) => a.order - b.order);
    return { find: await store.getFund(id), pictures: pictures.map((picture) => [picture.filename, picture.sourceImage ?? null]) };
  }, find.id);

  test('the find keeps position, time, file name and its camera picture', async () => {
    const { find: held, pictures } = await stored();
    assert.deepEqual(
      [held.title, held.latitude, held.longitude, held.fundDateTime, held.sourceFilename, held.createdAt === held.updatedAt],
      ['Neuer Fund', 47.825674, 13.532039, '2026-08-27T14:57:27', NAME, true],
    );
    assert.deepEqual(pictures, [[NAME, 'vuroro']]);
  });

  test('a picture added in the editor goes before the camera picture; a save without changes keeps the title', async () => {
    const { page } = host;
    await page.evaluate(async (id) => (await import('/js/editor/index.js')).openEdit(id), find.id);
    const added = await pictureFile(page, home, 'nachher.jpg', 640, 480, 'image/jpeg');
    await (await page.$('#editor-picture-input')).uploadFile(added);
    await waitFor(async () => (await stored()).pictures[0]?.[0] === 'nachher.jpg', 'the added picture first', 30_000);
    assert.deepEqual((await stored()).pictures, [['nachher.jpg', null], [NAME, 'vuroro']]);
    const before = (await stored()).find.updatedAt;
    await page.evaluate(() => {
      window.editorSaid = [];
      window.alert = (text) => window.editorSaid.push(String(text));
    });
    // The save waits until the added picture is settled.
    await page.waitForFunction(() => !document.getElementById('editor-save').disabled, { timeout: 20_000 });
    await press(page, '#editor-save');
    await waitFor(async () => (await stored()).find.updatedAt !== before, 'the saved find', 20_000)
      .catch(async (error) => {
        throw new Error(`${error.message}; the page said ${JSON.stringify(await page.evaluate(() => window.editorSaid))}`);
      });
    assert.equal((await stored()).find.title, 'Neuer Fund');
  });
});
