// The overview in the real executable over a few hundred finds: escaping, pages, the stored
// filter across a restart, the favourite toggle and a fast run of filter changes.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';

const FIND_COUNT = 230;
const HOSTILE = '<img src=x onerror="window.__pwned=1">';

// Finds with a hostile title and description, coins every third, pictures on a few.
async function seed(page, count) {
  await page.evaluate(async (total, hostile) => {
    const store = await import('/js/store/index.js');
    await store.saveOwner({ id: 'owner-1', name: 'Hof Meier' });
    for (let i = 0; i < total; i += 1) {
      const day = String(1 + (i % 28)).padStart(2, '0');
      const month = String(1 + (i % 12)).padStart(2, '0');
      await store.saveFund({
        id: `f${String(i).padStart(3, '0')}`,
        title: i === 0 ? hostile : `Fund ${i}`,
        description: i === 0 ? `<b>${hostile}</b>` : '',
        categoryId: i % 3 === 0 ? 'coins' : 'buttons',
        ownerId: i % 10 === 0 ? 'owner-1' : null,
        fundDate: `2025-${month}-${day}`,
        fundTime: `${String(i % 24).padStart(2, '0')}:00`,
        yearText: i % 4 ? String(1500 + i) : '',
        coinData: i % 3 === 0 ? { title: 'Pfennig', issuer: `Stadt ${i}`, source: 'Numista' } : undefined,
      });
      if (i % 7 === 0) {
        const blob = new Blob([new Uint8Array([0xff, 0xd8, 0xff, 0xd9])], { type: 'image/jpeg' });
        for (const n of [0, 1]) await store.saveImage({ id: `f${i}-pic${n}`, fundId: `f${String(i).padStart(3, '0')}`, filename: `${n}.jpg`, order: n, mimeType: 'image/jpeg', blob });
      }
    }
    await globalThis.QuarnelRefreshData();
  }, count, HOSTILE);
}

const countLine = (page) => page.$eval('#overview-count', (line) => line.textContent);
const cardIds = (page) => page.$$eval('#find-list [data-fund-id]', (cards) => cards.map((card) => card.dataset.fundId));

async function setControl(page, selector, value) {
  await page.evaluate((sel, v) => {
    const element = document.querySelector(sel);
    element.value = v;
    element.dispatchEvent(new Event('input', { bubbles: true }));
    element.dispatchEvent(new Event('change', { bubbles: true }));
  }, selector, value);
}

describe('overview', () => {
  let home;
  let host;
  before(async () => {
    home = makeHome();
    host = await launchHost({ home });
    await seed(host.page, FIND_COUNT);
    await host.page.click('[data-nav-view="overview"]');
  });
  after(async () => {
    await host?.stop();
    removeHome(home);
  });

  test('markup in a title and description is shown as text', async () => {
    const { page } = host;
    await setControl(page, '#overview-sort', 'date-asc');
    await setControl(page, '#overview-search', 'onerror');
    const card = await page.$eval('#find-list [data-fund-id="f000"]', (element) => ({
      title: element.querySelector('.find-card__title').textContent,
      description: element.querySelector('.find-card__description').textContent,
      images: element.querySelectorAll('.find-card__title img, .find-card__description img, .find-card__description b').length,
    }));
    assert.deepEqual(card, { title: HOSTILE, description: `<b>${HOSTILE}</b>`, images: 0 });
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    await page.click('#overview-reset');
  });

  test('twenty cards a page, page bars and the count line', async () => {
    const { page } = host;
    await setControl(page, '#overview-sort', 'date-desc');
    assert.equal(await countLine(page), `${FIND_COUNT} Treffer · angezeigt 1–20`);
    assert.equal((await cardIds(page)).length, 20);
    assert.equal(await page.$eval('#overview-pages-top .overview-pages__label', (label) => label.textContent), 'Seite 1/12');
    assert.equal(await page.$eval('#overview-pages-top button[data-page="0"]', (button) => button.disabled), true);
    const first = await cardIds(page);
    await page.click('#overview-pages-bottom button[data-page="2"]');
    assert.equal(await countLine(page), `${FIND_COUNT} Treffer · angezeigt 21–40`);
    const second = await cardIds(page);
    assert.equal(second.filter((id) => first.includes(id)).length, 0);
    for (let n = 3; n <= 12; n += 1) await page.click(`#overview-pages-top button[data-page="${n}"]`);
    assert.equal(await countLine(page), `${FIND_COUNT} Treffer · angezeigt 221–230`);
    assert.equal((await cardIds(page)).length, 10);
    assert.equal(await page.$eval('#overview-pages-top button[data-page="13"]', (button) => button.disabled), true);
    // A filter change goes back to page 1; a short list has no page bars.
    await setControl(page, '#overview-owner', 'owner-1');
    assert.equal(await countLine(page), '23 Treffer · angezeigt 1–20');
    await setControl(page, '#overview-search', 'stadt');
    assert.equal(await countLine(page), '8 Treffer · angezeigt 1–8');
    assert.equal(await page.$eval('#overview-pages-top', (bar) => bar.hidden), true);
    await setControl(page, '#overview-search', 'gibt es nicht');
    assert.equal(await countLine(page), '0 Treffer');
    assert.equal(await page.$eval('#overview-empty', (line) => line.textContent), 'Keine Funde entsprechen den aktuellen Filtern.');
    await page.click('#overview-reset');
    assert.equal(await countLine(page), `${FIND_COUNT} Treffer · angezeigt 1–20`);
  });

  test('the favourite toggle saves the find and the favourite order shows it first', async () => {
    const { page } = host;
    await setControl(page, '#overview-sort', 'favorite');
    const before = await cardIds(page);
    const last = before[before.length - 1];
    await page.click(`#find-list [data-fund-id="${last}"] [data-action="favorite"]`);
    await page.waitForFunction((id) => document.querySelector('#find-list [data-fund-id]')?.dataset.fundId === id, {}, last);
    const state = await page.evaluate(async (id) => {
      const store = await import('/js/store/index.js');
      const button = document.querySelector(`#find-list [data-fund-id="${id}"] [data-action="favorite"]`);
      return { stored: (await store.getFund(id)).favorite, symbol: button.textContent, pressed: button.getAttribute('aria-pressed') };
    }, last);
    assert.deepEqual(state, { stored: true, symbol: '♥', pressed: 'true' });
    await page.click(`#find-list [data-fund-id="${last}"] [data-action="favorite"]`);
    await page.waitForFunction((id) => document.querySelector(`#find-list [data-fund-id="${id}"] [data-action="favorite"]`)?.textContent === '♡'
      && document.querySelector('#find-list [data-fund-id]')?.dataset.fundId !== id, {}, last);
    assert.equal(await page.evaluate(async (id) => (await (await import('/js/store/index.js')).getFund(id)).favorite, last), false);
  });

  test('a favourite that cannot be changed says why, and the button works again', async () => {
    const { page } = host;
    await page.click('#overview-reset');
    const id = (await cardIds(page))[0];
    const said = await page.evaluate(async (findId) => {
      const said = [];
      window.alert = (text) => said.push(text);
      // The find is gone from the store behind the list's back.
      const store = await import('/js/store/index.js');
      const kept = await store.getFund(findId);
      const { database } = await import('/js/store/db-core.js');
      const db = await database();
      await new Promise((done, fail) => {
        const tx = db.transaction('funds', 'readwrite');
        tx.objectStore('funds').delete(findId);
        tx.oncomplete = done;
        tx.onerror = () => fail(tx.error);
      });
      const button = document.querySelector(`#find-list [data-fund-id="${findId}"] [data-action="favorite"]`);
      button.click();
      await new Promise((done) => setTimeout(done, 300));
      await store.saveFund(kept);
      return { said, disabled: button.disabled };
    }, id);
    assert.deepEqual(said, { said: ['Favorit konnte nicht geändert werden: Fund wurde nicht gefunden.'], disabled: false });
    await page.evaluate(async () => globalThis.QuarnelRefreshData());
  });

  test('a Walk chosen from outside shows its finds with its label', async () => {
    const { page } = host;
    const state = await page.evaluate(async () => {
      const overview = await import('/js/overview/index.js');
      await overview.showFundgangFinds('legacy-day:2025-03-03', 'Acker am Bach');
      return {
        view: document.body.dataset.activeView,
        label: document.getElementById('overview-walk').textContent,
        days: [...document.querySelectorAll('#find-list .find-card__fields')].map((fields) => fields.textContent.match(/\d\d\.\d\d\.\d\d/)?.[0]),
      };
    });
    assert.equal(state.view, 'overview');
    assert.equal(state.label, 'Acker am Bach');
    assert.ok(state.days.length > 0 && state.days.every((day) => day === '03.03.25'), state.days.join());
    await page.click('#overview-reset');
    assert.equal(await page.$eval('#overview-walk', (button) => button.textContent), 'Alle Fundgänge');
  });

  test('after a fast run of filter changes only the newest result is on the page', async () => {
    const { page } = host;
    await page.click('#overview-reset');
    await setControl(page, '#overview-sort', 'date-desc');
    await page.evaluate(() => {
      const search = document.getElementById('overview-search');
      const category = document.getElementById('overview-category');
      for (const [text, chosen] of [['f', ''], ['fu', 'coins'], ['fun', ''], ['fund 1', 'buttons'], ['fund', 'coins'], ['', 'coins']]) {
        search.value = text;
        search.dispatchEvent(new Event('input', { bubbles: true }));
        category.value = chosen;
        category.dispatchEvent(new Event('input', { bubbles: true }));
      }
    });
    // The coin finds (every third) with pictures every seventh: each card has exactly its own.
    await page.waitForFunction(() => !document.querySelector('#find-list .find-card__loading'), { timeout: 20_000 });
    const cards = await page.$$eval('#find-list [data-fund-id]', (elements) => elements.map((card) => ({
      id: card.dataset.fundId, category: card.querySelector('.find-card__fields').textContent.includes('Münzen'),
      pictures: card.querySelectorAll('.find-card__picture').length,
    })));
    assert.equal(cards.length, 20);
    assert.equal(await countLine(page), `${Math.ceil(FIND_COUNT / 3)} Treffer · angezeigt 1–20`);
    for (const card of cards) {
      const index = Number(card.id.slice(1));
      assert.equal(index % 3, 0, `${card.id} is no coin find`);
      assert.equal(card.pictures, index % 7 === 0 ? 2 : 0, `${card.id} shows ${card.pictures} pictures`);
    }
  });

  test('the filter survives a restart, and a stored category that is gone is not taken', async () => {
    await setControl(host.page, '#overview-search', 'pfennig');
    await setControl(host.page, '#overview-category', 'coins');
    await setControl(host.page, '#overview-year-from', '1600');
    await setControl(host.page, '#overview-sort', 'year-desc');
    const listed = await countLine(host.page);
    await host.stop();
    host = await launchHost({ home });
    await host.page.click('[data-nav-view="overview"]');
    await host.page.waitForFunction((line) => document.getElementById('overview-count').textContent === line, { timeout: 10_000 }, listed);
    const values = await host.page.evaluate(() => ['search', 'category', 'year-from', 'sort'].map((name) => document.getElementById(`overview-${name}`).value));
    assert.deepEqual(values, ['pfennig', 'coins', '1600', 'year-desc']);

    // A category that is gone by the next start leaves "Alle Kategorien"; the rest is restored.
    await host.page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      await store.saveCategory({ id: 'fibeln', name: 'Fibeln', symbol: '' });
      await globalThis.QuarnelRefreshData();
    });
    await setControl(host.page, '#overview-category', 'fibeln');
    await host.page.evaluate(async () => (await import('/js/store/index.js')).deleteCategory('fibeln'));
    await host.stop();
    host = await launchHost({ home });
    await host.page.waitForFunction(() => document.getElementById('overview-search').value === 'pfennig', { timeout: 10_000 });
    assert.equal(await host.page.$eval('#overview-category', (select) => select.value), '');
    assert.equal(await host.page.$eval('#overview-sort', (select) => select.value), 'year-desc');
  });
});
