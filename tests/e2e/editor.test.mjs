// Creating a find by hand and changing it in the editor, in the real executable with a device
// folder: the device position, pictures reduced to the settings' size and stored in the folder,
// moved and deleted, a changed dating shown where the overview was left, and all of it after a
// restart.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import { pictureFile, press } from '../support/page-actions.mjs';

const pictures = (page, id) => page.evaluate(async (findId) => {
  const store = await import('/js/store/index.js');
  return (await store.getImagesForFund(findId)).map((p) => ({ id: p.id, filename: p.filename, order: p.order, width: p.width, height: p.height, mimeType: p.mimeType, hasData: p.blob instanceof Blob }));
}, id);

const statusOf = (page, id) => page.$eval(`#${id}`, (line) => line.textContent);

describe('find editor', () => {
  let home;
  let host;
  let findId;
  before(async () => {
    home = makeHome();
    host = await launchHost({ home });
    // Enough finds for the overview to scroll.
    await host.page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      for (let i = 0; i < 30; i += 1) await store.saveFund({ id: `alt-${i}`, title: `Alter Fund ${i}`, fundDate: `2026-01-${String(1 + i).padStart(2, '0')}` });
    });
  });
  after(async () => {
    await host?.stop();
    removeHome(home);
  });

  test('a find created by hand takes the device position and the page starts anew', async () => {
    const { page } = host;
    await page.setGeolocation({ latitude: 50.123456, longitude: 8.654321, accuracy: 12 });
    await page.click('[data-nav-view="import"]');
    await page.click('#manual-create');
    assert.equal(await statusOf(page, 'manual-status'), 'Bitte den Fundort auf der Karte markieren oder Koordinaten eingeben.');
    await page.type('#manual-title', 'Schnalle vom Acker');
    await page.click('#manual-locate');
    await page.waitForFunction(() => document.getElementById('manual-latitude').value !== '', { timeout: 15_000 });
    assert.equal(await statusOf(page, 'manual-status'), 'Standort übernommen (±12 m).');
    await page.evaluate(() => { document.documentElement.dataset.ready = 'false'; });
    await page.click('#manual-create');
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 20_000 });
    const created = await page.evaluate(async () => (await (await import('/js/store/index.js')).getFunds()).find((f) => f.title === 'Schnalle vom Acker'));
    assert.deepEqual([created.latitude, created.longitude, created.categoryId, created.sourceFilename], [50.123456, 8.654321, 'uncategorized', '']);
    assert.equal(await page.$eval('#manual-title', (input) => input.value), '');
    findId = created.id;
  });

  test('two pictures are added: the large one reduced to 2000 × 1500, both in the folder', async () => {
    const { page } = host;
    await page.click('[data-nav-view="overview"]');
    await page.waitForSelector(`#find-list [data-fund-id="${findId}"]`);
    await page.click(`#find-list [data-fund-id="${findId}"] [data-action="edit"]`);
    assert.equal(await page.$eval('#editor-title', (input) => input.value), 'Schnalle vom Acker');
    assert.equal(await page.evaluate(() => document.body.dataset.activeView), 'edit');
    const big = await pictureFile(page, home, 'gross.jpg', 4000, 3000, 'image/jpeg');
    const small = await pictureFile(page, home, 'klein.png', 1600, 1200, 'image/png');
    const input = await page.$('#editor-picture-input');
    await input.uploadFile(big, small);
    await page.waitForFunction(() => document.getElementById('editor-picture-status').textContent === '2 Bilder hinzugefügt.', { timeout: 30_000 })
      .catch(async (error) => {
        throw new Error(`${error.message}; the status line reads "${await statusOf(page, 'editor-picture-status')}"`);
      });
    const stored = await pictures(page, findId);
    assert.deepEqual(stored.map((p) => [p.filename, p.order, p.width, p.height, p.mimeType, p.hasData]).sort((a, b) => a[1] - b[1]), [
      ['gross.jpg', 0, 2000, 1500, 'image/jpeg', true],
      ['klein.png', 1, 1600, 1200, 'image/png', true],
    ]);
    assert.equal(await page.$$eval('#editor-pictures [data-id]', (items) => items.length), 2);
    await page.evaluate(async () => (await import('/js/store/index.js')).waitForPendingFundWrites());
    assert.equal(readdirSync(join(host.folderPath, 'Quarnel', 'fund-images')).filter((name) => !name.endsWith('.crswap')).length, 2);
  });

  test('pictures move and are deleted; orders stay 0, 1, …', async () => {
    const { page } = host;
    await page.click('#editor-pictures li:nth-child(2) [data-action="up"]');
    await page.waitForFunction(() => document.getElementById('editor-picture-status').textContent === 'Reihenfolge gespeichert.', { timeout: 15_000 });
    let stored = (await pictures(page, findId)).sort((a, b) => a.order - b.order);
    assert.deepEqual(stored.map((p) => p.filename), ['klein.png', 'gross.jpg']);
    assert.deepEqual(await page.$$eval('#editor-pictures [data-id] img', (images) => images.map((image) => image.alt)), ['klein.png', 'gross.jpg']);

    await page.evaluate(() => { window.confirm = (text) => { window.__asked = text; return true; }; });
    await page.click('#editor-pictures li:nth-child(1) [data-action="delete"]');
    await page.waitForFunction(() => document.getElementById('editor-picture-status').textContent === 'Bild gelöscht.', { timeout: 15_000 });
    assert.equal(await page.evaluate(() => window.__asked), 'Bild „klein.png“ löschen?');
    stored = await pictures(page, findId);
    assert.deepEqual(stored.map((p) => [p.filename, p.order]), [['gross.jpg', 0]]);
  });

  test('a saved dating shows in the overview at the place it was left', async () => {
    const { page } = host;
    await page.click('#editor-cancel');
    await page.evaluate(() => window.scrollTo(0, 400));
    const scrolled = await page.evaluate(() => window.scrollY);
    assert.ok(scrolled > 0);
    await page.click(`#find-list [data-fund-id="${findId}"] [data-action="edit"]`);
    await page.$eval('#editor-year', (input) => { input.value = ''; });
    await page.type('#editor-year', '1700-1800');
    await page.$eval('#editor-external', (input) => { input.value = 'ftp://example.org/x'; });
    const said = await page.evaluate(() => {
      const messages = [];
      window.alert = (text) => messages.push(text);
      document.getElementById('editor-save').click();
      return new Promise((done) => setTimeout(() => done(messages), 300));
    });
    assert.deepEqual(said, ['Bitte einen gültigen Link mit http:// oder https:// eingeben.']);
    assert.equal(await page.evaluate(() => document.body.dataset.activeView), 'edit');
    await page.$eval('#editor-external', (input) => { input.value = ''; });
    // The other cards of the page stay the elements they were: one save draws one card anew.
    const others = await page.evaluate((id) => {
      const cards = [...document.querySelectorAll('#find-list [data-fund-id]')].filter((card) => card.dataset.fundId !== id);
      window.__otherCards = cards;
      return cards.length;
    }, findId);
    assert.ok(others > 0);
    await page.click('#editor-save');
    await page.waitForFunction(() => document.body.dataset.activeView === 'overview', { timeout: 10_000 });
    await page.waitForFunction((id) => document.querySelector(`#find-list [data-fund-id="${id}"]`)?.textContent.includes('1700-1800'), { timeout: 10_000 }, findId);
    await page.waitForFunction((y) => Math.abs(window.scrollY - y) < 2, { timeout: 5_000 }, scrolled);
    assert.equal(await page.evaluate(() => window.__otherCards.filter((card) => card.isConnected).length), others);
  });

  test('after a restart the editor shows what was saved', async () => {
    await host.stop();
    host = await launchHost({ home });
    const { page } = host;
    await page.click('[data-nav-view="overview"]');
    await page.waitForSelector(`#find-list [data-fund-id="${findId}"]`);
    await page.click(`#find-list [data-fund-id="${findId}"] [data-action="edit"]`);
    await page.waitForFunction(() => document.querySelectorAll('#editor-pictures [data-id]').length === 1, { timeout: 10_000 });
    const shown = await page.evaluate(() => ({
      title: document.getElementById('editor-title').value,
      year: document.getElementById('editor-year').value,
      latitude: document.getElementById('editor-latitude').value,
      picture: document.querySelector('#editor-pictures img').alt,
    }));
    assert.deepEqual(shown, { title: 'Schnalle vom Acker', year: '1700-1800', latitude: '50.123456', picture: 'gross.jpg' });
  });
});

describe('editor: stored values it cannot show, and refreshes that fail after a stored change', () => {
  let home;
  let host;
  const storedFind = (id) => host.page.evaluate(async (findId) => (await import('/js/store/index.js')).getFund(findId), id);
  const openEditor = (id) => host.page.evaluate(async (findId) => (await import('/js/editor/index.js')).openEdit(findId), id);
  const saveEditor = () => host.page.evaluate(() => {
    window.__said = [];
    window.alert = (text) => window.__said.push(text);
    document.getElementById('editor-save').click();
  });
  // Nothing in the page makes a refresh fail on purpose: a view drawn from the shared data throws
  // while the switch is on, after the store has done its work (also in a restart), whether it
  // draws everything or what a change touched.
  const failRefreshes = (on) => host.page.evaluate(async (value) => {
    if (!window.__refreshTrap) {
      const state = await import('/js/shell/app-state.js');
      const trap = () => {
        if (window.__failRefresh) throw new Error('Anzeige gestört');
      };
      state.onRenderAll(trap);
      state.onStateChanged(trap);
      window.__refreshTrap = true;
    }
    window.__failRefresh = value;
  }, on);
  const statusOf = (id) => host.page.$eval(`#${id}`, (line) => ({ text: line.textContent, state: line.dataset.state }));
  const waitForStatus = (id) => host.page.waitForFunction((lineId) => ['ok', 'error'].includes(document.getElementById(lineId).dataset.state), { timeout: 15_000 }, id);
  const notRefreshed = (done) => `${done} Die Anzeige konnte nicht aktualisiert werden: Anzeige gestört`;

  before(async () => {
    home = makeHome();
    host = await launchHost({ home });
    await host.page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      await store.saveFund({
        id: 'fremd', title: 'Münze vom Feldrand', categoryId: 'geloeschte-kategorie', ownerId: 'geloeschter-paechter',
        latitude: '50.1234', longitude: '8.5', fundDate: '27.08.2026', fundTime: '14.57', mobileField: 'bleibt',
      });
      await store.saveFund({ id: 'bilder', title: 'Fund mit Bildern', categoryId: 'buttons', latitude: 48.2, longitude: 13.55 });
      const canvas = document.createElement('canvas');
      canvas.width = 8;
      canvas.height = 8;
      const blob = await new Promise((done) => canvas.toBlob(done, 'image/png'));
      for (const [order, name] of ['eins.png', 'zwei.png', 'drei.png'].entries()) {
        await store.saveImage({ id: `bild-${order}`, fundId: 'bilder', filename: name, mimeType: 'image/png', blob, order });
      }
      await window.QuarnelRefreshData();
    });
  });
  after(async () => {
    await host?.stop();
    removeHome(home);
  });

  test('an unrelated edit keeps an unknown category and Owner, numeric text coordinates and a date the controls cannot show', async () => {
    const { page } = host;
    assert.equal(await openEditor('fremd'), true);
    const shown = await page.evaluate(() => ({
      category: document.getElementById('editor-category').selectedOptions[0].textContent,
      owner: document.getElementById('editor-owner').selectedOptions[0].textContent,
      latitude: document.getElementById('editor-latitude').value,
    }));
    assert.deepEqual(shown, { category: 'Unbekannt (geloeschte-kategorie)', owner: 'Unbekannt (geloeschter-paechter)', latitude: '50.1234' });
    await page.type('#editor-description', 'Am Feldrand');
    await saveEditor();
    await page.waitForFunction(() => document.body.dataset.activeView === 'overview', { timeout: 10_000 });
    const find = await storedFind('fremd');
    assert.deepEqual(
      [find.description, find.categoryId, find.ownerId, find.latitude, find.longitude, find.fundDate, find.fundTime, find.mobileField],
      ['Am Feldrand', 'geloeschte-kategorie', 'geloeschter-paechter', 50.1234, 8.5, '27.08.2026', '14.57', 'bleibt'],
    );
  });

  test('a saved find whose refresh fails is reported as saved and the editor closes', async () => {
    const { page } = host;
    await openEditor('fremd');
    await page.$eval('#editor-title', (input) => { input.value = 'Taler vom Feldrand'; });
    await failRefreshes(true);
    try {
      await saveEditor();
      await page.waitForFunction(() => window.__said.length > 0, { timeout: 10_000 });
    } finally {
      await failRefreshes(false);
    }
    assert.deepEqual(await page.evaluate(() => window.__said), [notRefreshed('Fund gespeichert.')]);
    assert.equal(await page.evaluate(() => document.body.dataset.activeView), 'overview');
    assert.equal((await storedFind('fremd')).title, 'Taler vom Feldrand');
  });

  test('a moved and a deleted picture whose refresh fails are reported as stored', async () => {
    const { page } = host;
    await openEditor('bilder');
    await page.waitForFunction(() => document.querySelectorAll('#editor-pictures [data-id]').length === 3, { timeout: 10_000 });
    const order = () => page.evaluate(async () => (await (await import('/js/store/index.js')).getImagesForFund('bilder'))
      .sort((a, b) => a.order - b.order).map((picture) => picture.filename));
    await failRefreshes(true);
    try {
      await press(page, '#editor-pictures li:nth-child(2) [data-action="up"]');
      await waitForStatus('editor-picture-status');
      assert.deepEqual(await statusOf('editor-picture-status'), { text: notRefreshed('Reihenfolge gespeichert.'), state: 'error' });
      // The cards stay in the stored order.
      assert.deepEqual(await page.$$eval('#editor-pictures [data-id] img', (images) => images.map((image) => image.alt)), await order());
      assert.deepEqual(await order(), ['zwei.png', 'eins.png', 'drei.png']);

      await page.evaluate(() => {
        window.confirm = () => true;
        const line = document.getElementById('editor-picture-status');
        line.dataset.state = 'neutral';
      });
      await press(page, '#editor-pictures li:nth-child(1) [data-action="delete"]');
      await waitForStatus('editor-picture-status');
      assert.deepEqual(await statusOf('editor-picture-status'), { text: notRefreshed('Bild gelöscht.'), state: 'error' });
      assert.deepEqual(await order(), ['eins.png', 'drei.png']);
    } finally {
      await failRefreshes(false);
    }
    await page.click('#editor-cancel');
  });

  test('category and Owner changes whose refresh fails are reported as saved', async () => {
    const { page } = host;
    const ids = await page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      await store.saveCategory({ id: 'fibeln', name: 'Fibeln', symbol: '', parentId: null, fixed: false });
      await store.saveOwner({ id: 'huber', name: 'Huber', createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z' });
      await window.QuarnelRefreshData();
      return true;
    });
    assert.equal(ids, true);
    await page.click('#more-button');
    await page.click('.more-menu [data-nav-view="settings"]');
    const cases = [
      ['category', '#category-list [data-id="fibeln"]', 'Fibeln mit Nadel', 'Kategorie „Fibeln mit Nadel“ gespeichert.',
        async () => (await page.evaluate(async () => (await (await import('/js/store/index.js')).getCategories()).find((c) => c.id === 'fibeln'))).name],
      ['owner', '#owner-list [data-id="huber"]', 'Huber Alois', '„Huber Alois“ gespeichert.',
        async () => (await page.evaluate(async () => (await (await import('/js/store/index.js')).getOwners()).find((o) => o.id === 'huber'))).name],
    ];
    for (const [section, row, name, done, storedName] of cases) {
      await page.$eval(`${row} input`, (input, value) => { input.value = value; }, name);
      await failRefreshes(true);
      try {
        await press(page, `${row} [data-action="save"]`);
        await waitForStatus(`${section}-status`);
      } finally {
        await failRefreshes(false);
      }
      assert.deepEqual(await statusOf(`${section}-status`), { text: notRefreshed(done), state: 'error' }, section);
      assert.equal(await storedName(), name, section);
    }
  });

  test('the manual form: a retry after a failure saves the same find, a failed restart after saving is reported as created', async () => {
    const { page } = host;
    await page.click('[data-nav-view="import"]');
    const countTitled = (title) => page.evaluate(async (wanted) => (await (await import('/js/store/index.js')).getFunds())
      .filter((find) => find.title === wanted).length, title);
    await page.type('#manual-title', 'Schnalle am Bach');
    await page.$eval('#manual-latitude', (input) => { input.value = '48.3'; });
    await page.$eval('#manual-longitude', (input) => { input.value = '13.6'; });
    // The store takes the find, but the primary copy does not confirm it.
    await page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      window.__hooks = store.storageHooks();
      store.setStorageHooks({ ...window.__hooks, waitForPendingFundWrites: async () => { throw new Error('Ordner nicht erreichbar'); } });
    });
    await press(page, '#manual-create');
    await waitForStatus('manual-status');
    assert.deepEqual(await statusOf('manual-status'), { text: 'Fund konnte nicht gespeichert werden: Ordner nicht erreichbar', state: 'error' });
    await page.evaluate(async () => (await import('/js/store/index.js')).setStorageHooks(window.__hooks));
    assert.equal(await countTitled('Schnalle am Bach'), 1);

    // The retry stores the same find; then the restart fails.
    await failRefreshes(true);
    try {
      await page.$eval('#manual-status', (line) => { line.dataset.state = 'neutral'; });
      await press(page, '#manual-create');
      await waitForStatus('manual-status');
    } finally {
      await failRefreshes(false);
    }
    assert.equal(await countTitled('Schnalle am Bach'), 1);
    assert.deepEqual(await statusOf('manual-status'), { text: notRefreshed('Fund wurde angelegt.'), state: 'error' });
    // The form is empty again: a second "Fund anlegen" creates nothing.
    await press(page, '#manual-create');
    assert.deepEqual(await statusOf('manual-status'), { text: 'Bitte den Fundort auf der Karte markieren oder Koordinaten eingeben.', state: 'error' });
    assert.equal(await countTitled('Schnalle am Bach'), 1);
  });
});
