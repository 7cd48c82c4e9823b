// The historical timeline in the real program: finds placed on their years with the research
// question per year, copying and the share fallback through the clipboard, an answer saved to the
// device folder's history.json that survives a restart, and the print view written as a PDF
// through the host's print seam, with markup in an answer coming out as literal text; with Google
// Drive as the data store only a note.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { dropEngineDatabases, launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import { press } from '../support/page-actions.mjs';
import { waitFor } from '../support/wait.mjs';

const ANSWER = 'Siebenjähriger Krieg endet.\n<b>fett</b> bleibt Text\nQuelle geprüft';

const FINDS = [
  { id: 'h1', title: 'Kreuzer', yearText: '1763', coinTypeId: 'numista:9', latitude: 48.2082, longitude: 16.3738 },
  { id: 'h2', title: '', yearText: ' 1763 ', latitude: 48.21, longitude: 16.3 },
  { id: 'h3', title: 'Knopf', yearText: '1768', latitude: 50.55, longitude: 9.68 },
  { id: 'h4', title: 'Pfennig', coinTypeId: 'numista:10' },
  { id: 'h5', title: 'Schnalle', yearText: '1763?' },
  { id: 'h6', title: 'Ring', yearText: '1700-1800' },
  { id: 'h7', title: 'Scherbe', yearText: '0' },
  { id: 'h8', title: 'Plombe', yearText: '2101' },
];

const EVENTS = [
  {
    id: 'Q1', year: 1763, title: 'Frieden von Hubertusburg', scopes: ['global'], source: 'Wikipedia', license: 'CC BY-SA 4.0',
    sourceUrl: 'https://de.wikipedia.org/wiki/Frieden_von_Hubertusburg', date: '+1763-02-15', precision: 11,
  },
  { id: 'Q2', year: 1768, title: 'Markt in Fulda <i>neu</i>', regions: ['50.75,9.75'], sourceUrl: 'https://example.org/markt' },
  { id: 'Q3', year: 1763, title: 'Verborgenes Ereignis', scopes: ['global'], hidden: true },
  { id: 'Q4', year: 1764, title: 'Ein Jahr daneben', scopes: ['global'] },
];

async function seed(page) {
  await page.evaluate(async (finds, events) => {
    const store = await import('/js/store/index.js');
    await store.saveCoinType({ id: 'numista:9', sourceKey: 'numista:9', title: '1 Kreuzer', years: '1760', issuer: 'Habsburg' });
    await store.saveCoinType({ id: 'numista:10', sourceKey: 'numista:10', title: 'Pfennig', years: '1815', issuer: 'Königreich Bayern' });
    await store.saveFunds(finds.map((find) => ({ categoryId: 'other', fundDate: '2024-05-01', ...find })));
    await store.waitForPendingFundWrites();
    const history = await import('/js/history/history-store.js');
    await history.restoreHistory({ format: 'quarnel-history', version: 1, events, settings: { research: {} }, updatedAt: null });
    await globalThis.QuarnelRefreshData();
  }, FINDS, EVENTS);
}

async function openTimeline(page) {
  await page.click('#more-button');
  await page.click('.more-menu [data-nav-view="history"]');
  await waitFor(() => page.$eval('#history-timeline', (timeline) => timeline.querySelector('.history__year') !== null), 'the timeline');
}

const yearSelector = (year) => `.history__year[data-year="${year}"]`;

// Opens the year's research panel; returns the selector of its parts.
async function openResearch(page, year) {
  const panel = `${yearSelector(year)} .history__research`;
  await page.$eval(panel, (details) => { details.open = true; });
  return panel;
}

const statusOf = (page, panel) => page.$eval(`${panel} .status-line`, (line) => line.textContent);
const clipboard = (page) => page.evaluate(() => navigator.clipboard.readText());

function historyFile(host) {
  return JSON.parse(readFileSync(join(host.folderPath, 'Quarnel', 'data', 'history.json'), 'utf8'));
}

describe('historical timeline', () => {
  const home = makeHome();
  const work = mkdtempSync(join(tmpdir(), 'quarnel-history-'));
  const pdf = join(work, 'zeitleiste.pdf');
  let host;
  const start = async () => {
    host = await launchHost({ home, env: { QUARNEL_PRINT_PDF: pdf } });
  };
  before(async () => {
    await start();
    await seed(host.page);
    await openTimeline(host.page);
  });
  after(async () => {
    await host?.stop();
    removeHome(home);
    rmSync(work, { recursive: true, force: true });
  });

  test('decades, years, issuers, finds and the undated ones; a find opens in the editor', async () => {
    const { page } = host;
    const timeline = await page.$eval('#history-timeline', (root) => ({
      decades: [...root.querySelectorAll('.history__decade')].map((decade) => ({
        open: decade.open,
        title: decade.querySelector('summary').textContent,
        years: [...decade.querySelectorAll('.history__year')].map((year) => ({
          heading: year.querySelector('h4').textContent,
          issuers: year.querySelector('.history__issuers')?.textContent ?? null,
          finds: [...year.querySelectorAll('.history__find')].map((button) => button.textContent),
        })),
      })),
      undated: root.querySelector('.history__undated')?.textContent,
    }));
    assert.deepEqual(timeline, {
      decades: [
        {
          open: true,
          title: '1760–1769',
          years: [
            { heading: '1763 · 2 Funde', issuers: 'Emittenten: Habsburg', finds: ['Kreuzer', 'Fund'] },
            { heading: '1768 · 1 Funde', issuers: null, finds: ['Knopf'] },
          ],
        },
        { open: true, title: '1810–1819', years: [{ heading: '1815 · 1 Funde', issuers: 'Emittenten: Königreich Bayern', finds: ['Pfennig'] }] },
      ],
      undated: '4 Funde ohne eindeutige Jahreszahl werden nicht eingeordnet.',
    });
    await page.$eval(`${yearSelector(1768)} .history__finds`, (details) => { details.open = true; });
    await press(page, `${yearSelector(1768)} .history__find`);
    await waitFor(() => page.$eval('#view-edit', (view) => !view.hidden), 'the editor');
    assert.equal(await page.$eval('#editor-title', (field) => field.value), 'Knopf');
    await press(page, '#view-edit [data-close-page]');
    await openTimeline(page);
  });

  test('the question: region centres unless exact, the span option, edited questions and answers', async () => {
    const { page } = host;
    const panel = await openResearch(page, 1763);
    const question = () => page.$eval(`${panel} .history__question`, (field) => field.value);
    const byDefault = await question();
    assert.match(byDefault, /^Welche historisch belegten Ereignisse fanden im Jahr 1763 in der Umgebung von 48\.25, 16\.25 und im historischen Herrschaftsgebiet Habsburg statt\?/);
    assert.ok(!byDefault.includes('48.2082') && !byDefault.includes('Zeitraum'), byDefault);

    // Edits are kept across a rebuild; another option discards the edited question, not the answer.
    await page.$eval(`${panel} .history__question`, (field) => { field.value = 'Eigene Frage'; field.dispatchEvent(new Event('input')); });
    await page.$eval(`${panel} .history__answer`, (field) => { field.value = 'Entwurf'; field.dispatchEvent(new Event('input')); });
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('quarnel:data-changed')));
    await waitFor(async () => (await page.$eval(`${panel}`, (details) => details.open)) && (await question()) === 'Eigene Frage', 'the rebuilt panel with the edit');
    await page.click('#history-option-exact');
    await waitFor(async () => (await question()).includes('48.2082, 16.3738 / 48.21, 16.3'), 'the exact positions');
    assert.equal(await page.$eval(`${panel} .history__answer`, (field) => field.value), 'Entwurf');
    assert.equal(await page.$eval(`${panel} .history__answer`, (field) => field.maxLength), 100000);
    await page.click('#history-option-exact');
    await page.click('#history-option-events');
    await waitFor(async () => (await question()).includes('Zeitraum 1753–1773 und trenne diese klar vom Jahr 1763.'), 'the span');
    await page.click('#history-option-events');
    await waitFor(async () => (await question()) === byDefault, 'the default question');
  });

  test('"Frage kopieren" and "Teilen" put the question on the clipboard', async () => {
    const { page } = host;
    const panel = await openResearch(page, 1768);
    const question = await page.$eval(`${panel} .history__question`, (field) => field.value);
    assert.match(question, /Umgebung von 50\.75, 9\.75 statt\?/);
    const [copyButton, shareButton] = await page.$$(`${panel} .history__buttons button`);
    await copyButton.click();
    await waitFor(async () => (await statusOf(page, panel)) === 'Frage kopiert.', 'the copy');
    assert.equal(await clipboard(page), question);

    // The host's web view offers no share dialog here: the question is copied instead.
    assert.equal(await page.evaluate(() => typeof navigator.share), 'undefined');
    await page.evaluate(() => navigator.clipboard.writeText('vorher'));
    await shareButton.click();
    await waitFor(async () => (await statusOf(page, panel)) === 'Teilen wird hier nicht unterstützt. Die Frage wurde kopiert.', 'the share fallback');
    assert.equal(await clipboard(page), question);
  });

  test('a saved answer is in history.json and survives a kill that took the engine\'s database', async () => {
    let panel = await openResearch(host.page, 1763);
    await host.page.$eval(`${panel} .history__answer`, (field, text) => { field.value = text; field.dispatchEvent(new Event('input')); }, ANSWER);
    await press(host.page, `${panel} .history__buttons:nth-of-type(2) button`);
    await waitFor(async () => (await statusOf(host.page, panel)) === 'Antwort gespeichert.', 'the saved answer');
    const saved = historyFile(host).settings.research['1763'];
    assert.equal(saved.answer, ANSWER);
    assert.match(saved.prompt, /^Welche historisch belegten Ereignisse fanden im Jahr 1763/);
    assert.deepEqual(historyFile(host).events.map((event) => event.id), ['Q1', 'Q2', 'Q3', 'Q4']);

    await host.stop('SIGKILL');
    assert.ok(dropEngineDatabases(home) > 0);
    await start();
    await openTimeline(host.page);
    panel = await openResearch(host.page, 1763);
    assert.equal(await host.page.$eval(`${panel} .history__answer`, (field) => field.value), ANSWER);
  });

  test('the print view as a PDF: years, the answer as literal text, events and the Wikipedia licence', async () => {
    const { page } = host;
    await press(page, '#history-print-open');
    await waitFor(() => page.$eval('#history-print', (view) => view.dataset.ready === 'true'), 'the print view');
    const shown = await page.$eval('#history-print', (view) => ({
      years: [...view.querySelectorAll('.history-print__year h2')].map((heading) => heading.textContent),
      finds: [...view.querySelectorAll('.history-print__finds')].map((line) => line.textContent),
      answer: view.querySelector('.history-print__answer').textContent,
      markup: view.querySelector('.history-print__page b, .history-print__page i, .history-print__page br') !== null,
      events: [...view.querySelectorAll('.history-print__event')].map((item) => item.textContent),
      links: [...view.querySelectorAll('a')].map((anchor) => anchor.href),
      whiteSpace: getComputedStyle(view.querySelector('.history-print__answer')).whiteSpace,
    }));
    assert.deepEqual(shown, {
      years: ['1763 · 2 Funde', '1768 · 1 Funde', '1815 · 1 Funde'],
      finds: ['Kreuzer · Fund', 'Knopf', 'Pfennig'],
      answer: `Eigene Recherche / ChatGPT (ungeprüft): ${ANSWER}`,
      markup: false,
      events: [
        '1763 · Frieden von Hubertusburg — https://de.wikipedia.org/wiki/Frieden_von_Hubertusburg · CC BY-SA 4.0',
        '1768 · Markt in Fulda <i>neu</i> — https://example.org/markt',
      ],
      links: ['https://de.wikipedia.org/wiki/Frieden_von_Hubertusburg', 'https://example.org/markt', 'https://creativecommons.org/licenses/by-sa/4.0/'],
      whiteSpace: 'pre-wrap',
    });

    await press(page, '#history-print-run');
    // The host writes the file once the engine has laid out the print: done when it reads as a
    // whole PDF.
    await waitFor(() => {
      try {
        return existsSync(pdf) && execFileSync('pdfinfo', [pdf], { stdio: ['ignore', 'pipe', 'ignore'] });
      } catch {
        return false;
      }
    }, 'the PDF', 60_000);
    const text = execFileSync('pdftotext', ['-enc', 'UTF-8', pdf, '-'], { encoding: 'utf8' });
    for (const expected of ['Historische Zeitleiste', '1763 · 2 Funde', '1815 · 1 Funde', 'Frieden von Hubertusburg', '<b>fett</b> bleibt Text',
      'Markt in Fulda <i>neu</i>', 'CC BY-SA 4.0', 'Wikipedia-Auszüge, bearbeitet.']) {
      assert.ok(text.includes(expected), `${expected} in:\n${text}`);
    }
    // Only the print view is printed, not the timeline or the navigation behind it.
    for (const absent of ['Verborgenes Ereignis', 'die Antwort fügst du selbst ein', 'Fundgänge', 'Als PDF speichern']) {
      assert.ok(!text.includes(absent), `${absent} in:\n${text}`);
    }

    await press(page, '#history-print-back');
    assert.equal(await page.$('#history-print'), null);
  });

  test('deleting the saved answer asks first; damaged files give the failure line', async () => {
    const { page } = host;
    const panel = await openResearch(page, 1763);
    const deleteButton = `${panel} .history__buttons:nth-of-type(2) button:nth-child(2)`;
    // The web view's own dialog would block the test: the page's confirm answers as told.
    const answerWith = (yes) => page.evaluate((value) => {
      window.__asked = [];
      window.confirm = (text) => { window.__asked.push(text); return value; };
    }, yes);
    await answerWith(false);
    await press(page, deleteButton);
    assert.deepEqual(await page.evaluate(() => window.__asked), ['Gespeicherte Recherche für dieses Jahr löschen?']);
    assert.equal(historyFile(host).settings.research['1763'].answer, ANSWER);
    await answerWith(true);
    await press(page, deleteButton);
    await waitFor(async () => (await statusOf(page, panel)) === 'Recherche gelöscht.', 'the deletion');
    assert.equal(historyFile(host).settings.research['1763'], undefined);
    assert.equal(await page.$eval(`${panel} .history__answer`, (field) => field.value), '');

    const data = join(host.folderPath, 'Quarnel', 'data');
    for (const file of ['history.json', 'history-previous.json']) writeFileSync(join(data, file), '{ kaputt');
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('quarnel:data-changed')));
    await waitFor(() => page.$eval('#history-status', (line) => line.dataset.state === 'error'), 'the failure line');
    assert.equal(await page.$eval('#history-status', (line) => line.textContent),
      'Zeitleiste konnte nicht geladen werden: Geschichtsdatei und Sicherung sind ungültig.');
    assert.equal(await page.$eval('#history-timeline', (timeline) => timeline.childElementCount), 0);
  });

  test('with Google Drive as the data store only the note that the device folder is needed', async () => {
    await host.page.evaluate(() => localStorage.setItem('quarnel.storageMaster', 'drive'));
    await host.stop();
    await start();
    const { page } = host;
    await page.click('#more-button');
    await page.click('.more-menu [data-nav-view="history"]');
    await waitFor(() => page.$eval('#history-status', (line) => line.textContent !== ''), 'the note');
    assert.deepEqual(await page.$eval('#view-history', (view) => ({
      status: view.querySelector('#history-status').textContent,
      controls: view.querySelector('#history-body').hidden,
      timeline: view.querySelector('#history-timeline').childElementCount,
    })), { status: 'Die Geschichtszeitleiste benötigt den lokalen Gerätespeicher.', controls: true, timeline: 0 });
  });
});
