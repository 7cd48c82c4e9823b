// The Walk picker in the real executable: finds without a Walk form day groups; the dialog lists
// the newest fifty, the search and the find month narrow it, a choice filters the overview's
// cards and survives a restart with its title, a month change lets go of it. The program runs in
// Berlin's time, so that a Walk stored in UTC near midnight falls into another local month.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';

// One find a day from 1 January to 28 February 2025 (February's on Hof Meier's land), two on
// 3 March, and one of a Walk the store does not know.
async function seed(page) {
  await page.evaluate(async () => {
    const store = await import('/js/store/index.js');
    await store.saveOwner({ id: 'owner-1', name: 'Hof Meier' });
    const save = (find) => store.saveFund({ title: `Fund ${find.id}`, categoryId: 'buttons', ownerId: null, ...find });
    for (let day = 0; day < 59; day += 1) {
      const date = new Date(Date.UTC(2025, 0, 1 + day)).toISOString().slice(0, 10);
      await save({ id: `d${date}`, fundDate: date, fundTime: '10:00:00', ownerId: date.startsWith('2025-02') ? 'owner-1' : null });
    }
    await save({ id: 'm1', fundDate: '2025-03-03', fundTime: '09:10:00', ownerId: 'owner-1' });
    await save({ id: 'm2', fundDate: '2025-03-03', fundTime: '11:40:00', ownerId: 'owner-1' });
    await save({ id: 'fremd', fundgangId: 'w-fremd', fundDate: '2025-03-05', fundTime: '08:00:00' });
    await globalThis.QuarnelRefreshData();
  });
}

async function setControl(page, selector, value) {
  await page.evaluate((sel, v) => {
    const element = document.querySelector(sel);
    element.value = v;
    element.dispatchEvent(new Event('input', { bubbles: true }));
    element.dispatchEvent(new Event('change', { bubbles: true }));
  }, selector, value);
}

const walkButton = (page) => page.$eval('#overview-walk', (button) => button.textContent);

// The picker's entries once it shows `count` of them.
async function choicesWhen(page, count) {
  await page.waitForFunction((n) => document.querySelectorAll('#walk-picker .walk-picker__choice').length === n, { timeout: 10_000 }, count);
  return page.$$eval('#walk-picker .walk-picker__choice', (buttons) => buttons.map((button) => ({
    id: button.dataset.walkId,
    title: button.querySelector('.walk-picker__title').textContent,
    detail: button.querySelector('.walk-picker__detail')?.textContent ?? '',
  })));
}

async function openPicker(page) {
  await page.$eval('#overview-walk', (button) => button.scrollIntoView({ block: 'center' }));
  await page.click('#overview-walk');
  await page.waitForSelector('#walk-picker .walk-picker__search');
}

const BERLIN = { TZ: 'Europe/Berlin' };

const pickerGone = (page) => page.waitForFunction(() => !document.getElementById('walk-picker'), { timeout: 5_000 });

describe('walk picker', () => {
  let home;
  let host;
  before(async () => {
    home = makeHome();
    host = await launchHost({ home, env: BERLIN });
    await seed(host.page);
    await host.page.click('[data-nav-view="overview"]');
  });
  after(async () => {
    await host?.stop();
    removeHome(home);
  });

  test('the dialog lists "Alle Fundgänge" and the newest fifty day groups with their finds and Owner', async () => {
    const { page } = host;
    assert.equal(await walkButton(page), 'Alle Fundgänge');
    await openPicker(page);
    const dialog = await page.$eval('#walk-picker', (backdrop) => ({
      name: backdrop.querySelector('[role="dialog"]').getAttribute('aria-label'),
      heading: backdrop.querySelector('h3').textContent,
      placeholder: backdrop.querySelector('.walk-picker__search').placeholder,
    }));
    assert.deepEqual(dialog, { name: 'Fundgang wählen', heading: 'Fundgang wählen', placeholder: 'Fundgang suchen …' });
    const choices = await choicesWhen(page, 51);
    assert.deepEqual(choices.slice(0, 3), [
      { id: '', title: 'Alle Fundgänge', detail: '' },
      { id: 'legacy-day:2025-03-03', title: '03.03.25 · ganzer Tag', detail: '2 Funde · Hof Meier' },
      { id: 'legacy-day:2025-02-28', title: '28.02.25 · ganzer Tag', detail: '1 Fund · Hof Meier' },
    ]);
    assert.deepEqual(choices.at(-1), { id: 'legacy-day:2025-01-11', title: '11.01.25 · ganzer Tag', detail: '1 Fund · keine Zuordnung' });
    await page.keyboard.press('Escape');
    await pickerGone(page);
  });

  test('the search narrows the list by title and Owner; "×" and a click beside the panel close it', async () => {
    const { page } = host;
    await openPicker(page);
    await choicesWhen(page, 51);
    await page.type('#walk-picker .walk-picker__search', 'HOF');
    assert.equal((await choicesWhen(page, 30)).slice(1).every((choice) => choice.detail.endsWith('· Hof Meier')), true);
    await page.type('#walk-picker .walk-picker__search', ' meier');
    await choicesWhen(page, 30);
    await setControl(page, '#walk-picker .walk-picker__search', '05.01.25');
    assert.deepEqual((await choicesWhen(page, 2)).map((choice) => choice.id), ['', 'legacy-day:2025-01-05']);
    await setControl(page, '#walk-picker .walk-picker__search', 'fundgang w-fremd');
    assert.deepEqual(await choicesWhen(page, 2), [
      { id: '', title: 'Alle Fundgänge', detail: '' },
      { id: 'w-fremd', title: 'Fundgang w-fremd', detail: '1 Fund · keine Zuordnung' },
    ]);
    await page.click('#walk-picker .walk-picker__close');
    await pickerGone(page);
    await openPicker(page);
    await page.mouse.click(4, 4);
    await pickerGone(page);
  });

  test('the find month narrows the list; a choice filters the cards and a month change lets go of it', async () => {
    const { page } = host;
    await setControl(page, '#overview-month', '2025-02');
    await page.waitForFunction(() => document.getElementById('overview-count').textContent === '28 Treffer · angezeigt 1–20');
    await openPicker(page);
    const february = await choicesWhen(page, 29);
    assert.ok(february.slice(1).every((choice) => choice.id.startsWith('legacy-day:2025-02-')), february.map((c) => c.id).join());
    await page.click('#walk-picker [data-walk-id="legacy-day:2025-02-14"]');
    await pickerGone(page);
    assert.equal(await walkButton(page), '14.02.25 · ganzer Tag');
    await page.waitForFunction(() => document.getElementById('overview-count').textContent === '1 Treffer · angezeigt 1–1');
    assert.deepEqual(await page.$$eval('#find-list [data-fund-id]', (cards) => cards.map((card) => card.dataset.fundId)), ['d2025-02-14']);

    await setControl(page, '#overview-month', '2025-01');
    assert.equal(await walkButton(page), 'Alle Fundgänge');
    await page.waitForFunction(() => document.getElementById('overview-count').textContent === '31 Treffer · angezeigt 1–20');
    await openPicker(page);
    assert.equal((await choicesWhen(page, 32))[0].title, 'Alle Fundgänge');
    // "Alle Fundgänge" is marked as the choice; choosing it keeps the month.
    assert.equal(await page.$eval('#walk-picker [data-walk-id=""]', (button) => button.getAttribute('aria-pressed')), 'true');
    await page.click('#walk-picker [data-walk-id=""]');
    await pickerGone(page);
    assert.equal(await page.$eval('#overview-month', (input) => input.value), '2025-01');
    await page.click('#overview-reset');
  });

  test('the open dialog shows Walks that change meanwhile', async () => {
    const { page } = host;
    await openPicker(page);
    await choicesWhen(page, 51);
    await page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      await store.saveFund({ id: 'neu', title: 'Neu', categoryId: 'buttons', fundDate: '2025-04-01', fundTime: '15:00:00' });
      const { changesSettled } = await import('/js/shell/index.js');
      await changesSettled();
      globalThis.dispatchEvent(new CustomEvent('quarnel:fundgaenge-changed'));
    });
    await page.waitForFunction(() => document.querySelectorAll('#walk-picker .walk-picker__choice')[1]?.dataset.walkId === 'legacy-day:2025-04-01',
      { timeout: 10_000 });
    await page.keyboard.press('Escape');
    await pickerGone(page);
  });

  test('the chosen Walk and its title survive a restart', async () => {
    await openPicker(host.page);
    await choicesWhen(host.page, 51);
    await host.page.click('#walk-picker [data-walk-id="legacy-day:2025-03-03"]');
    await host.page.waitForFunction(() => document.getElementById('overview-count').textContent === '2 Treffer · angezeigt 1–2');
    assert.equal(await walkButton(host.page), '03.03.25 · ganzer Tag');
    await host.stop();
    host = await launchHost({ home, env: BERLIN });
    await host.page.click('[data-nav-view="overview"]');
    await host.page.waitForFunction(() => document.getElementById('overview-count').textContent === '2 Treffer · angezeigt 1–2',
      { timeout: 10_000 });
    await host.page.waitForFunction(() => document.getElementById('overview-walk').textContent === '03.03.25 · ganzer Tag', { timeout: 10_000 });
    assert.deepEqual((await host.page.$$eval('#find-list [data-fund-id]', (cards) => cards.map((card) => card.dataset.fundId))).sort(), ['m1', 'm2']);
  });

  test('a Walk stored in UTC near midnight is listed in the local month of its start', async () => {
    const { page } = host;
    await page.evaluate(async () => {
      const walks = await import('/js/walks/index.js');
      await walks.saveFundgang({ id: 'nacht', startedAt: '2025-05-31T22:30:00.000Z', endedAt: '2025-06-01T01:05:00.000Z', ownerId: 'owner-1' });
    });
    const cases = [['2025-06', ['', 'nacht']], ['2025-05', ['']]];
    for (const [month, ids] of cases) {
      await setControl(page, '#overview-month', month);
      await openPicker(page);
      const choices = await choicesWhen(page, ids.length);
      assert.deepEqual(choices.map((choice) => choice.id), ids, month);
      if (month === '2025-06') assert.deepEqual(choices[1], { id: 'nacht', title: '01.06.25 · 00:30–03:05', detail: '0 Funde · Hof Meier' });
      await page.keyboard.press('Escape');
      await pickerGone(page);
    }
    await page.click('#overview-reset');
  });
});
