// Find sites in the real program with a device folder, against the geoportal stand-in over HTTPS:
// a lookup fills the form and stores nothing, a save makes a Site, a second find on the same parcel
// joins it, several and no parcels are said, a failing parcel service fails the lookup while a
// failing place-name service does not; the assignment with its filters and the official parcel
// check; a delete refused while a find is assigned; site data that arrives without a Site is kept;
// and everything is back after a kill that took the engine's database.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { GEOPORTAL_POINTS, startGeoportal } from '../fakes/geoportal.mjs';
import { dropEngineDatabases, launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import { waitFor } from '../support/wait.mjs';

const FINDS = [
  { id: 'f-a', title: 'Denar', fundDate: '2024-05-01', ...position(GEOPORTAL_POINTS.single) },
  { id: 'f-b', title: 'Schnalle', fundDate: '2024-05-02', latitude: 50.5502, longitude: 9.6795 },
  // About 6.5 m inside the parcel's northern edge.
  { id: 'f-c', title: 'Knopf am Rand', fundDate: '2024-05-03', latitude: 50.5503, longitude: 9.68 },
  { id: 'f-d', title: 'Doppelt', fundDate: '2024-05-04', ...position(GEOPORTAL_POINTS.several) },
  { id: 'f-e', title: 'Nirgends', fundDate: '2024-05-05', ...position(GEOPORTAL_POINTS.none) },
  { id: 'f-far', title: 'Fern', fundDate: '2024-05-06', latitude: 50.553, longitude: 9.68 },
  { id: 'f-nogps', title: 'Ohne GPS', fundDate: '2024-05-07' },
];

function position({ lat, lng }) {
  return { latitude: lat, longitude: lng };
}

// The sites view is the find report's wizard: the step that holds a control is shown, and its fold
// opened, and the control clicked in one go — the view may move on to another step by itself after
// a save (to the assignment), as it does for the user.
async function act(page, selector) {
  await page.$eval(selector, (element) => {
    const panel = element.closest('[data-wizard-panel]');
    if (panel?.hidden) window.dispatchEvent(new CustomEvent('quarnel:wizard-step', { detail: { step: Number(panel.dataset.wizardPanel) } }));
    const fold = element.closest('details');
    if (fold) fold.open = true;
    element.scrollIntoView({ block: 'center' });
    element.click();
  });
}

const text = (page, selector) => page.$eval(selector, (element) => element.textContent);
const storedFind = (page, id) => page.evaluate(async (findId) => (await import('/js/store/index.js')).getFund(findId), id);
const storedSites = (page) => page.evaluate(async () => (await (await import('/js/store/index.js')).getSettings()).siteCatalog?.sites ?? []);

async function openSitesView(page) {
  await page.click('#more-button');
  await page.click('.more-menu [data-nav-view="hessen-parcel"]');
  await waitFor(() => page.$eval('#view-hessen-parcel', (view) => !view.hidden), 'the sites view');
  await waitFor(async () => (await page.$$eval('#site-lookup-find option', (options) => options.length)) > 1, 'the find list');
}

async function chooseFind(page, id) {
  await page.evaluate((findId) => {
    const select = document.getElementById('site-lookup-find');
    select.value = findId;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  }, id);
}

// Runs a lookup for the find and waits for its end; returns the status line.
async function lookup(page, id) {
  await chooseFind(page, id);
  await act(page, '#site-lookup-run');
  await waitFor(async () => !(await page.$eval('#site-lookup-run', (button) => button.disabled))
    && (await text(page, '#site-lookup-status')) !== 'Fundstelle und Lagebezeichnungen werden nativ abgefragt …', 'the lookup');
  return text(page, '#site-lookup-status');
}

const field = (page, key) => page.$eval(`#site-data-${key}`, (input) => input.value);

async function saveSiteData(page) {
  await act(page, '#site-data-save');
  await waitFor(async () => (await text(page, '#site-data-status')) !== '', 'the save');
  return text(page, '#site-data-status');
}

describe('find sites', () => {
  let geoportal;
  let host;
  let home;
  before(async () => {
    geoportal = await startGeoportal();
    home = makeHome();
    host = await launchHost({ home, env: geoportal.env });
    await host.page.evaluate(async (finds) => {
      // Confirmations are answered yes and recorded.
      window.asked = [];
      window.confirm = (question) => { window.asked.push(question); return true; };
      const store = await import('/js/store/index.js');
      await store.saveFunds(finds);
      await globalThis.QuarnelRefreshData();
    }, FINDS);
    await openSitesView(host.page);
  });
  after(async () => {
    await host?.stop();
    await geoportal?.stop();
    removeHome(home);
  });

  test('the find list holds the finds with a position, newest first', async () => {
    const options = await host.page.$$eval('#site-lookup-find option', (list) => list.map((option) => option.textContent));
    assert.equal(options[0], 'Bitte auswählen…');
    assert.equal(options.length, 7);
    assert.equal(options[1], '2024-05-06 · Fern · 50.553000, 9.680000');
    assert.equal(await text(host.page, '#site-lookup-status'), '6 Funde mit GPS verfügbar.');
  });

  test('a lookup fills the form and stores nothing; the save makes a Site', async () => {
    const { page } = host;
    const asked = geoportal.requests.length;
    assert.equal(await lookup(page, 'f-a'), 'Fundstelle wurde vorbefüllt. Bitte alle Felder prüfen und anschließend ausdrücklich speichern.');
    const paths = geoportal.requests.slice(asked).map((request) => request.path);
    assert.deepEqual(paths.slice(0, 3).sort(), [
      '/spatial-objects/710/collections/cp:CadastralParcel/items', '/spatial-objects/710/collections/cp:CadastralZoning/items',
      '/spatial-objects/727/collections/au:AdministrativeUnit/items',
    ]);
    assert.equal(paths[3], '/spatial-objects/714/collections/gn:NamedPlace/items');
    assert.ok(geoportal.requests.slice(asked).every((request) => request.query.f === 'json'));
    assert.deepEqual(
      await Promise.all(['country', 'federalState', 'cadastralDistrict', 'field', 'parcelNumerator', 'officialAreaSquareMeters', 'officialDataDate'].map((key) => field(page, key))),
      ['Deutschland', 'Hessen', 'Fulda', '1', '123/4', '9200', '2023-05-17'],
    );
    const diagnosis = JSON.parse(await text(page, '#site-lookup-result'));
    assert.equal(diagnosis.gespeichert, false);
    assert.equal(diagnosis.fundstelle.flurstueck.amtlicheReferenz, 'DEHE0612340010001230004');
    assert.equal((await storedFind(page, 'f-a')).siteData, undefined);

    assert.equal(await saveSiteData(page), 'Fundstelle wurde am Fund gespeichert.');
    await waitFor(async () => (await storedFind(page, 'f-a')).siteId, 'the find linked to its Site');
    const sites = await storedSites(page);
    assert.equal(sites.length, 1);
    assert.equal(sites[0].parcelReference, 'DEHE0612340010001230004');
    assert.equal((await storedFind(page, 'f-a')).siteId, sites[0].id);
    await waitFor(async () => (await page.$$('#site-select option')).length === 1, 'the Site listed');
    const settings = JSON.parse(readFileSync(join(host.folderPath, 'Quarnel', 'data', 'settings.json'), 'utf8')).value;
    assert.equal(settings.siteCatalog.sites[0].id, sites[0].id);
  });

  test('a second find on the same parcel joins that Site', async () => {
    const { page } = host;
    assert.match(await lookup(page, 'f-b'), /^Fundstelle wurde vorbefüllt/);
    assert.equal(await saveSiteData(page), 'Fundstelle wurde am Fund gespeichert.');
    await waitFor(async () => (await storedFind(page, 'f-b')).siteId, 'the second find linked');
    const sites = await storedSites(page);
    assert.equal(sites.length, 1);
    assert.equal((await storedFind(page, 'f-b')).siteId, sites[0].id);
  });

  test('several parcels, no parcel, and failing services', async () => {
    const { page } = host;
    assert.equal(await lookup(page, 'f-d'), 'Mehrere Flurstücke treffen den GPS-Punkt. Die Diagnose wurde angezeigt; nichts wurde gespeichert.');
    assert.equal(await field(page, 'parcelNumerator'), '');
    assert.equal(await lookup(page, 'f-e'), 'Am GPS-Punkt wurde kein Flurstück gefunden. Teilresultate werden angezeigt; nichts wurde gespeichert.');

    geoportal.setStatus('cp:CadastralParcel', 500);
    assert.equal(await lookup(page, 'f-a'), 'Native Hessen-Abfrage fehlgeschlagen: HTTP 500');
    geoportal.setStatus('cp:CadastralParcel', null);
    geoportal.setStatus('gn:NamedPlace', 500);
    assert.match(await lookup(page, 'f-a'), /^Fundstelle wurde vorbefüllt/);
    assert.equal(JSON.parse(await text(page, '#site-lookup-result')).httpStatus.lagebezeichnungen, null);
    geoportal.setStatus('gn:NamedPlace', null);
    assert.equal((await storedSites(page)).length, 1);
  });

  test('assignment with filters and the official parcel check', async () => {
    const { page } = host;
    await act(page, '#site-management-body [data-action="take-over"]');
    await waitFor(() => page.$('#site-find-list'), 'the assignment part');
    await page.select('#site-filter-radius', '100');
    await waitFor(async () => (await text(page, '#site-count-line')).startsWith('Sichtbar: 3 '), 'the radius filter');
    await act(page, '#site-check-parcel');
    await waitFor(async () => (await text(page, '#site-check-status')).startsWith('Prüfung abgeschlossen'), 'the parcel check', 30_000);
    assert.equal(await text(page, '#site-check-status'),
      'Prüfung abgeschlossen. Der Flurstücksfilter wurde nicht automatisch aktiviert. Auf dem Flurstück: 2 · Grenzbereich bis 10 m: 1 · Außerhalb: 3 · Ohne GPS: 1');
    await page.select('#site-filter-radius', '');
    await act(page, '#site-filter-parcel');
    await waitFor(async () => (await text(page, '#site-count-line')) === 'Sichtbar: 3 · Ausgewählt: 2', 'the parcel filter');
    const rows = await page.$$eval('#site-find-list li', (items) => items.map((item) => item.textContent.trim()));
    assert.ok(rows.some((row) => row.startsWith('Knopf am Rand · 2024-05-03 · ⚠ Grenzbereich')), rows.join('\n'));
    assert.ok(rows.some((row) => row.includes('Denar') && row.includes('✓ bereits zugeordnet')), rows.join('\n'));
    // The filters are stored with the settings.
    await waitFor(async () => (await page.evaluate(async () => (await (await import('/js/store/index.js')).getSettings()).findReportAssignmentFilters?.parcelOnly)), 'the stored filters');

    await act(page, '#site-find-list input[type="checkbox"]:not(:checked)');
    await act(page, '#site-assign');
    await waitFor(async () => (await text(page, '#site-management-status')).includes('erfolgreich zugeordnet'), 'the assignment');
    assert.equal(await text(page, '#site-management-status'), '3 von 3 Funden erfolgreich zugeordnet.');
    assert.equal((await storedFind(page, 'f-c')).siteId, (await storedSites(page))[0].id);
  });

  test('a Site with an assigned find cannot be deleted', async () => {
    const { page } = host;
    await act(page, '#site-management-body [data-action="take-over"]');
    await waitFor(async () => (await text(page, '#site-count-line')).endsWith('Ausgewählt: 3'), 'the assigned finds chosen');
    // Keep one assigned: release the other two.
    await page.evaluate(() => {
      const boxes = [...document.querySelectorAll('#site-find-list input[type="checkbox"]')];
      const keep = boxes.find((box) => box.dataset.findId === 'f-a');
      keep.click();
    });
    await act(page, '#site-release');
    await waitFor(async () => (await text(page, '#site-management-status')) === '2 Zuordnungen gelöst.', 'the release');
    assert.deepEqual(await page.evaluate(() => window.asked), ['Zuordnung von 2 Funden lösen?']);
    await act(page, '#site-management-body [data-action="delete"]');
    await waitFor(async () => (await text(page, '#site-management-status')).startsWith('Die Fundstelle kann erst'), 'the refusal');
    assert.equal(await text(page, '#site-management-status'), 'Die Fundstelle kann erst gelöscht werden, wenn alle 1 Fundzuordnungen gelöst wurden.');
    assert.equal((await storedSites(page)).length, 1);
  });

  test('site data that arrives without a Site is kept, and everything survives a kill that took the engine database', async () => {
    let { page } = host;
    const arrived = {
      schemaVersion: 1, country: 'Deutschland', countryCode: 'DE', federalState: 'Hessen', administrativeRegion: 'Kassel', district: 'Fulda',
      municipality: 'Fulda', cadastralDistrict: 'Horas', field: '7', parcelNumerator: '12', parcelDenominator: '3', parcelReference: '',
      officialAreaSquareMeters: null, officialDataDate: '', locationName: 'Am Weiher', latitude: 50.57, longitude: 9.67, source: 'geoportal-hessen',
      sourceNameType: '', sourceNameDistanceMeters: null, determinedAt: '2024-04-01T10:00:00.000Z', updatedAt: '2024-04-01T10:00:00.000Z',
    };
    // As a sync from the mobile edition would bring it: site data, no link.
    await page.evaluate(async (siteData) => {
      const store = await import('/js/store/index.js');
      await store.saveFund({ id: 'f-mobile', title: 'Vom Handy', fundDate: '2024-04-01', latitude: 50.57, longitude: 9.67, siteData });
    }, arrived);
    await page.click('#more-button');
    await page.click('.more-menu [data-nav-view="hessen-parcel"]');
    await waitFor(async () => (await storedFind(page, 'f-mobile')).siteId, 'the arrived data given a Site');
    const kept = await storedFind(page, 'f-mobile');
    assert.equal(kept.siteData.parcelNumerator, '12');
    assert.equal((await storedSites(page)).length, 2);

    await host.stop('SIGKILL');
    dropEngineDatabases(home);
    host = await launchHost({ home, env: { ...geoportal.env, QUARNEL_PICK_PATH: host.folderPath } });
    page = host.page;
    await waitFor(async () => (await storedSites(page)).length === 2, 'the catalogue back from the folder', 30_000);
    assert.equal((await storedFind(page, 'f-mobile')).siteData.parcelNumerator, '12');
    assert.equal((await storedFind(page, 'f-a')).siteId, (await storedSites(page))[0].id);
  });
});
