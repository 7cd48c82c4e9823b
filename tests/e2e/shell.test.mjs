// The page shell in the real executable: start view, navigation, the "Mehr" menu, full pages,
// the language switch and escaping.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { sharedHost, withHost } from '../support/host-launcher.mjs';

const visibleViews = (page) => page.$$eval('[data-view]', (views) => views.filter((v) => !v.hidden).map((v) => v.dataset.view));
const activeButtons = (page) => page.$$eval('[data-nav-view].is-active', (buttons) => buttons.map((b) => b.dataset.navView));

describe('page shell', () => {
  const current = sharedHost({ before, after });

  test('the first start shows the dashboard over a store with the thirteen categories', async () => {
    const { page } = current();
    assert.deepEqual(await visibleViews(page), ['dashboard']);
    const state = await page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      return { ready: window.__quarnelDbReady, categories: (await store.getCategories()).length };
    });
    assert.deepEqual(state, { ready: true, categories: 13 });
    await page.click('[data-nav-view="overview"]');
    assert.deepEqual(await visibleViews(page), ['overview']);
    assert.deepEqual(await activeButtons(page), ['overview']);
    assert.equal(await page.$eval('#overview-empty', (line) => line.textContent), 'Noch keine Funde vorhanden.');
    // The clean-up of an older web app has nothing to say on the internal scheme, and no error
    // reaches the log as "[object …]".
    const log = current().output.join('');
    assert.equal(log.includes('PWA-Cache'), false, log);
    assert.equal(/\[object \w+\]/.test(log), false, log);
  });

  test('the "Mehr" menu opens under its button, closes outside and on a choice', async () => {
    const { page } = current();
    await page.click('#more-button');
    const placed = await page.evaluate(() => {
      const button = document.getElementById('more-button').getBoundingClientRect();
      const menu = document.getElementById('more-menu');
      const box = menu.getBoundingClientRect();
      return { hidden: menu.hidden, gap: Math.round(box.top - button.bottom), rightEdge: Math.round(box.right - button.right), insideWindow: box.left >= 8 && box.right <= window.innerWidth - 8 };
    });
    assert.deepEqual(placed, { hidden: false, gap: 8, rightEdge: 0, insideWindow: true });
    await page.click('#app-main', { offset: { x: 5, y: 5 } });
    assert.equal(await page.$eval('#more-menu', (menu) => menu.hidden), true);

    await page.click('#more-button');
    await page.click('#more-menu [data-nav-view="settings"]');
    assert.equal(await page.$eval('#more-menu', (menu) => menu.hidden), true);
    assert.deepEqual(await visibleViews(page), ['settings']);
    assert.equal(await page.$eval('#more-button', (button) => button.classList.contains('is-active')), false);
    assert.equal(await page.$eval('#language-choice', (choice) => choice.previousElementSibling.id), 'settings-heading');
  });

  test('a full page returns to the overview at the scroll position it was opened from', async () => {
    const { page } = current();
    await page.click('[data-nav-view="overview"]');
    await page.evaluate(() => {
      const spacer = document.createElement('div');
      spacer.style.height = '3000px';
      document.getElementById('view-overview').append(spacer);
      window.scrollTo(0, 400);
    });
    await page.evaluate(async () => (await import('/js/shell/navigation.js')).openFullPage('edit'));
    assert.deepEqual(await visibleViews(page), ['edit']);
    assert.deepEqual(await activeButtons(page), []);
    assert.equal(await page.evaluate(() => window.scrollY), 0);
    await page.click('#view-edit [data-close-page]');
    await page.waitForFunction(() => window.scrollY === 400);
    assert.deepEqual(await visibleViews(page), ['overview']);
    assert.deepEqual(await activeButtons(page), ['overview']);
  });

  test('a busy button waits for its status line and ignores a second click', async () => {
    const { page } = current();
    const seen = await page.evaluate(async () => {
      const { runBusy } = await import('/js/ui/busy-button.js');
      const { setStatus } = await import('/js/ui/status-line.js');
      const button = document.createElement('button');
      button.textContent = 'Optionen speichern';
      const status = document.createElement('p');
      document.body.append(button, status);
      let finish;
      let runs = 0;
      const operation = () => { runs += 1; return new Promise((done) => { finish = done; }); };
      const first = runBusy(button, status, 'Speichere Optionen …', operation);
      const second = await runBusy(button, status, 'Speichere Optionen …', operation);
      const during = { text: button.textContent, disabled: button.disabled, status: status.textContent, second: second ?? null };
      setStatus(status, 'Optionen gespeichert.', 'ok');
      const afterStatus = { text: button.textContent, disabled: button.disabled };
      finish();
      await first;
      const declined = await (async () => {
        window.confirm = () => false;
        await runBusy(button, status, 'Lösche …', operation, { confirmText: 'Wirklich?' });
        return { text: button.textContent, disabled: button.disabled };
      })();
      return { during, afterStatus, runs, declined };
    });
    assert.deepEqual(seen, {
      during: { text: 'Speichere Optionen …', disabled: true, status: 'Speichere Optionen …', second: null },
      afterStatus: { text: 'Optionen speichern', disabled: false },
      runs: 1,
      declined: { text: 'Optionen speichern', disabled: false },
    });
  });

  test('text from data is shown as text', async () => {
    const { page } = current();
    const shown = await page.evaluate(async () => {
      const { escapeHtml } = await import('/js/ui/escape.js');
      const line = document.createElement('p');
      line.innerHTML = `<b>${escapeHtml('<img src=x onerror="window.hacked=1">')}</b>`;
      document.body.append(line);
      await new Promise((done) => setTimeout(done, 50));
      return { text: line.textContent, images: line.querySelectorAll('img').length, hacked: window.hacked ?? null };
    });
    assert.deepEqual(shown, { text: '<img src=x onerror="window.hacked=1">', images: 0, hacked: null });
  });

  test('a reload is refused by the window and the page starts anew in place', async () => {
    const { page } = current();
    await page.evaluate(() => {
      window.__samePage = true;
      window.__restarts = 0;
      window.addEventListener('quarnel:reload-requested', () => { window.__restarts += 1; });
      location.reload();
    });
    await page.waitForFunction(() => window.__restarts === 1 && document.documentElement.dataset.ready === 'true');
    assert.equal(await page.evaluate(() => window.__samePage), true, 'the document was not replaced');
    assert.deepEqual(await visibleViews(page), ['dashboard']);
  });

  test('switching to English starts the page anew in English', async () => {
    await current().page.click('#more-button');
    await current().page.click('#more-menu [data-nav-view="settings"]');
    const { page } = current();
    await page.select('#language-select', 'en');
    await page.waitForFunction(() => document.documentElement.lang === 'en' && document.documentElement.dataset.ready === 'true');
    const texts = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      finds: document.querySelector('[data-nav-view="overview"]').textContent.trim(),
      more: document.getElementById('more-button').textContent.trim(),
      home: document.getElementById('home-button').getAttribute('aria-label'),
    }));
    assert.deepEqual(texts, { lang: 'en', finds: '⌂Finds', more: '•••More', home: 'Quarnel home' });
  });
});

describe('a store that cannot be opened', () => {
  test('is said where the finds would be and in the start status, and the store is not announced as ready', async () => {
    await withHost({}, async ({ page }) => {
      await page.evaluate(async () => {
        const store = await import('/js/store/index.js');
        const name = store.getActiveDbName();
        const { version } = await store.database();
        // A second connection that took the database to a higher version without one of its
        // stores and does not give way: the repair at the next start is blocked.
        window.__blocker = await new Promise((resolve, reject) => {
          const request = indexedDB.open(name, version + 1);
          request.onupgradeneeded = () => request.result.deleteObjectStore('coinTypes');
          request.onsuccess = () => resolve(request.result);
          request.onerror = () => reject(request.error);
        });
        window.__readyEvents = 0;
        window.addEventListener('quarnel:db-ready', () => { window.__readyEvents += 1; });
        (await import('/js/shell/restart.js')).restartPage();
      });
      await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 30_000 });
      const failure = 'Die Funddatenbank konnte nicht geöffnet werden: IndexedDB-Reparatur blockiert: offene Datenbankverbindung.';
      const line = (selector) => page.$eval(selector, (element) => ({ text: element.textContent, state: element.dataset.state, shown: !element.hidden }));
      assert.deepEqual(await page.evaluate(() => [window.__quarnelDbReady, window.__readyEvents]), [false, 0]);
      await page.click('[data-nav-view="overview"]');
      assert.deepEqual(await line('#overview-empty'), { text: failure, state: 'error', shown: true });
      assert.deepEqual(await line('#start-status'), { text: failure, state: 'error', shown: true });
    });
  });
});
