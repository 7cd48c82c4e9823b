// The find report wizard in the real program with a device folder, against the geoportal and tile
// stand-ins: the profile (required fields said by name), a new report of the Site's finds with
// its number, Gauss–Krüger coordinates and grouped titles, saved into the folder's settings.json;
// the export through the save dialog gives a workbook other programs read (the camera-import
// picture left out), and only then is the report "exported". A cancelled dialog and a target that
// cannot be written leave it a draft; the report survives a restart. With Google Drive as the data
// store a saved report reaches the workbook's report tabs.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { GEOPORTAL_POINTS, startGeoportal } from '../fakes/geoportal.mjs';
import { startGoogleStandIn } from '../fakes/google-stand-in.mjs';
import { launchWithDriveMaster } from '../support/drive-steps.mjs';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import { pictureFile, press } from '../support/page-actions.mjs';
import { startTileServer } from '../support/tile-server.mjs';
import { waitFor } from '../support/wait.mjs';

const YEAR = new Date().getFullYear();
const NUMBER = `${YEAR}-001`;
const FILE = `Quarnel_Fundmeldung_${NUMBER}.xlsx`;
const SITE = {
  id: 'site-1', name: 'Acker am Mühlberg', locationName: 'Am Mühlberg', district: 'Fulda', administrativeRegion: 'Kassel', municipality: 'Fulda',
  cadastralDistrict: 'Fulda', field: '1', parcelNumerator: '123', parcelDenominator: '4', parcelReference: 'DEHE0612340010001230004',
  latitude: GEOPORTAL_POINTS.single.lat, longitude: GEOPORTAL_POINTS.single.lng,
};
const CAMERA_NAME = '50.550000, 9.680000 (±4m)_20260827_145727.jpg';

const text = (page, selector) => page.$eval(selector, (element) => element.textContent);
const storedReports = (page) => page.evaluate(async () => (await (await import('/js/store/index.js')).getSettings()).findReports?.reports ?? []);
const wizardStep = (page, step) => page.evaluate((n) => window.dispatchEvent(new CustomEvent('quarnel:wizard-step', { detail: { step: n } })), step);

async function openReports(page) {
  await page.click('#more-button');
  await page.click('.more-menu [data-nav-view="hessen-parcel"]');
  await waitFor(() => page.$eval('#view-hessen-parcel', (view) => !view.hidden), 'the sites view');
}

async function statusAfter(page, id, action) {
  await page.$eval(`#${id}`, (line) => { line.textContent = ''; });
  await action();
  await waitFor(async () => {
    const line = await text(page, `#${id}`);
    return line && !line.endsWith('…') && line !== 'Wird gespeichert …';
  }, `the status line ${id}`, 60_000);
  return text(page, `#${id}`);
}

const python = (script, ...args) => execFileSync('/usr/bin/python3', ['-c', script, ...args], { encoding: 'utf8' });

describe('find report', () => {
  let geoportal;
  let tiles;
  let home;
  let host;
  let folderPath;
  const launch = (env = {}) => launchHost({ home, env: { ...geoportal.env, ...tiles.env, ...env } });
  before(async () => {
    geoportal = await startGeoportal();
    tiles = await startTileServer();
    home = makeHome();
    host = await launch();
    folderPath = host.folderPath;
    const own = await pictureFile(host.page, home, 'schnalle.jpg', 800, 600, 'image/jpeg');
    await host.page.evaluate(async (site, ownPicture, cameraName) => {
      const store = await import('/js/store/index.js');
      const settings = await store.getSettings();
      await store.saveSettings({ ...settings, siteCatalog: { schemaVersion: 1, sites: [site] } });
      const at = (i) => ({ latitude: site.latitude + i * 1e-5, longitude: site.longitude });
      await store.saveFunds([
        { id: 'r-1', title: 'Münze', fundDate: '2026-05-02', description: 'stark korrodiert', siteId: site.id, ...at(0) },
        { id: 'r-2', title: 'Münze', fundDate: '2026-05-04', siteId: site.id, ...at(1) },
        { id: 'r-3', title: 'Schnalle & <Rest> =1+1', fundDate: '2026-05-03', siteId: site.id, ...at(2) },
      ]);
      const bytes = Uint8Array.from(atob(ownPicture), (c) => c.charCodeAt(0));
      const blob = new Blob([bytes], { type: 'image/jpeg' });
      await store.saveImage({ id: 'p-own', fundId: 'r-3', filename: 'schnalle.jpg', mimeType: 'image/jpeg', blob, order: 0 });
      await store.saveImage({ id: 'p-cam', fundId: 'r-3', filename: cameraName, mimeType: 'image/jpeg', blob, order: 1 });
      await store.waitForPendingFundWrites();
      await globalThis.QuarnelRefreshData();
    }, SITE, readFileSync(own).toString('base64'), CAMERA_NAME);
    await openReports(host.page);
  });
  after(async () => {
    await host?.stop();
    await geoportal?.stop();
    await tiles?.stop();
    removeHome(home);
  });

  test('the wizard: four steps, the profile asked for by name, then saved', async () => {
    const { page } = host;
    const steps = await page.$$eval('#report-wizard-steps button', (buttons) => buttons.map((button) => button.textContent));
    assert.deepEqual(steps, ['1. Stammdaten', '2. Fundstelle', '3. Funde zuordnen', '4. Fundmeldung']);
    assert.equal(await text(page, '#wizard-title-1'), 'Schritt 1: Stammdaten');
    assert.equal(await statusAfter(page, 'report-profile-status', () => press(page, '#report-profile-save')), 'Bitte ausfüllen: Name, Straße, Postleitzahl, Ort');
    for (const [field, value] of [['name', 'Anna Beispiel'], ['street', 'Feldweg'], ['houseNumber', '3'], ['postalCode', '36037'], ['city', 'Fulda']]) {
      await page.type(`#report-profile-${field}`, value);
    }
    assert.equal(await statusAfter(page, 'report-profile-status', () => press(page, '#report-profile-save')), 'Stammdaten gespeichert.');
    assert.equal(await page.$eval('#wizard-panel-2', (panel) => panel.hidden), false);
  });

  test('a new report of the Site: number, finds, titles, days, coordinates; saved into the folder', async () => {
    const { page } = host;
    await wizardStep(page, 4);
    await waitFor(async () => (await page.$$('#report-site option')).length === 1, 'the Site in the list');
    await press(page, '#report-create');
    await waitFor(() => page.$eval('#report-editor', (form) => !form.hidden), 'the report editor');
    const form = await page.$eval('#report-editor', (editor) => ({
      title: editor.querySelector('#report-editor-title').textContent,
      number: editor.elements.number.value, objectName: editor.elements.objectName.value,
      from: editor.elements.findDateFrom.value, to: editor.elements.findDateTo.value,
      zone: editor.elements.utmZone.value, easting: editor.elements.utmEasting.value, northing: editor.elements.utmNorthing.value,
      finds: [...editor.querySelectorAll('input[data-find-id]')].map((box) => [box.dataset.findId, box.checked]),
      count: editor.querySelector('#report-selected-count').textContent,
    }));
    assert.deepEqual(
      [form.title, form.number, form.objectName, form.from, form.to, form.zone, form.count],
      [`Fundmeldung ${NUMBER}`, NUMBER, '2 × Münze, Schnalle & <Rest> =1+1', '2026-05-02', '2026-05-04', 'Gauß-Krüger Zone 3 (EPSG:31467)', 'Ausgewählte Funde: 3'],
    );
    assert.match(form.easting, /^35\d{5}\.\d$/);
    assert.match(form.northing, /^56\d{5}\.\d$/);
    assert.deepEqual(form.finds, [['r-1', true], ['r-3', true], ['r-2', true]]);
    assert.deepEqual(await storedReports(page), [], 'nothing stored before the save');
    await page.click('#report-editor [data-report-action="notes"]');
    assert.equal(await page.$eval('#report-field-conditionNotes', (field) => field.value), 'stark korrodiert');

    assert.equal(await statusAfter(page, 'report-status', () => press(page, '#report-editor [data-report-action="save"]')), 'Fundmeldung gespeichert.');
    const stored = JSON.parse(readFileSync(join(folderPath, 'Quarnel', 'data', 'settings.json'), 'utf8')).value;
    assert.deepEqual(stored.findReports.reports.map((report) => [report.number, report.status, report.fundIds.length]), [[NUMBER, 'draft', 3]]);
    assert.equal(stored.reportingProfile.name, 'Anna Beispiel');
  });

  test('the export writes a workbook other programs read; only then is the report exported', async () => {
    const { page } = host;
    const done = await statusAfter(page, 'report-status', () => press(page, '#report-editor [data-report-action="export"]'));
    assert.equal(done, 'Excel-Fundmeldung mit Karte und Fundbildern erstellt. Export bedeutet noch nicht „abgegeben“.');
    const file = join(folderPath, FILE);
    assert.ok(existsSync(file));
    assert.match(execFileSync('unzip', ['-t', file], { encoding: 'utf8' }), /No errors detected/);
    const read = JSON.parse(python([
      'import json, sys, openpyxl',
      'book = openpyxl.load_workbook(sys.argv[1])',
      'form, lst = book["Fundmeldung"], book["Fundliste"]',
      'print(json.dumps({"sheets": book.sheetnames, "number": form["B2"].value, "images": len(form._images),',
      ' "titles": [lst.cell(row=r, column=3).value for r in range(2, lst.max_row + 1)], "count": form["F14"].value}))',
    ].join('\n'), file));
    assert.deepEqual(read, {
      sheets: ['Fundmeldung', 'Fundliste'], number: NUMBER, images: 2, titles: ['Münze', 'Münze', 'Schnalle & <Rest> =1+1'], count: 3,
    });
    assert.ok(geoportal.requests.some((request) => request.path === '/spatial-objects/710/collections/cp:CadastralParcel/items'));
    assert.ok(tiles.requests.some((request) => String(request.path ?? request).includes('/World_Imagery/MapServer/tile/')));
    const [report] = await storedReports(page);
    assert.equal(report.status, 'exported');
    assert.ok(report.exportedAt);
  });

  test('a cancelled dialog and a target that cannot be written leave a draft; the report survives a restart', async () => {
    await host.stop();
    for (const env of [{ QUARNEL_PICK_CANCEL: '1' }, { QUARNEL_PICK_PATH: join(home, 'fehlt', 'gibt-es-nicht', FILE) }]) {
      host = await launch(env);
      const { page } = host;
      await openReports(page);
      await wizardStep(page, 4);
      await waitFor(async () => (await page.$$('#report-existing option')).length === 2, 'the stored report');
      await page.evaluate(async () => {
        const store = await import('/js/store/index.js');
        const settings = await store.getSettings();
        const reports = settings.findReports.reports.map((report) => ({ ...report, status: 'draft', exportedAt: null }));
        await store.saveSettings({ ...settings, findReports: { ...settings.findReports, reports } });
      });
      await wizardStep(page, 4);
      await waitFor(async () => (await page.$$('#report-existing option')).length === 2, 'the stored report again');
      await page.select('#report-existing', (await storedReports(page))[0].id);
      await waitFor(() => page.$eval('#report-editor', (form) => !form.hidden), 'the report editor');
      await press(page, '#report-editor [data-report-action="export"]');
      await waitFor(() => page.$eval('#report-editor [data-report-action="export"]', (button) => !button.disabled), 'the export to end', 60_000);
      const [report] = await storedReports(page);
      assert.deepEqual([report.number, report.status, report.exportedAt], [NUMBER, 'draft', null], JSON.stringify(env));
      await host.stop();
    }
    host = await launch();
  });
});

describe('find report with Google Drive as the data store', () => {
  let google;
  let home;
  let host;
  before(async () => {
    google = await startGoogleStandIn();
    google.reset();
    home = makeHome();
    host = await launchWithDriveMaster(google, home, launchHost);
    await host.page.evaluate(async (site) => {
      const store = await import('/js/store/index.js');
      const settings = await store.getSettings();
      await store.saveSettings({
        ...settings, siteCatalog: { schemaVersion: 1, sites: [site] },
        reportingProfile: { schemaVersion: 1, name: 'Anna Beispiel', street: 'Feldweg', houseNumber: '3', postalCode: '36037', city: 'Fulda', phone: '', email: '' },
      });
      await store.saveFunds([
        { id: 'g-1', title: 'Fibel', fundDate: '2026-04-01', siteId: site.id, latitude: site.latitude, longitude: site.longitude },
        { id: 'g-2', title: 'Fibel', fundDate: '2026-04-02', siteId: site.id, latitude: site.latitude, longitude: site.longitude },
      ]);
      await store.waitForPendingFundWrites();
      await globalThis.QuarnelRefreshData();
    }, SITE);
    await openReports(host.page);
  });
  after(async () => {
    await host?.stop();
    if (home) removeHome(home);
    await google?.close();
  });

  test('a saved report reaches the workbook\'s report tabs with its finds', async () => {
    const { page } = host;
    await wizardStep(page, 4);
    await waitFor(async () => (await page.$$('#report-site option')).length === 1, 'the Site in the list');
    await press(page, '#report-create');
    await waitFor(() => page.$eval('#report-editor', (form) => !form.hidden), 'the report editor');
    assert.equal(await statusAfter(page, 'report-status', () => press(page, '#report-editor [data-report-action="save"]')), 'Fundmeldung gespeichert.');
    await page.evaluate(async () => (await import('/js/store/index.js')).waitForPendingFundWrites());
    const nodes = [];
    const flatten = (node) => {
      nodes.push(node);
      for (const child of node.children ?? []) flatten(child);
    };
    flatten(google.drive.tree());
    const workbook = nodes.find((node) => node.mimeType === 'application/vnd.google-apps.spreadsheet');
    await waitFor(() => google.sheets.cells(workbook.id, 'Fundmeldung_Funde').length === 3, 'the report links in the workbook');
    const reports = google.sheets.cells(workbook.id, 'Fundmeldungen');
    assert.ok(reports.slice(1).some((row) => row.includes(NUMBER)), JSON.stringify(reports));
    const links = google.sheets.cells(workbook.id, 'Fundmeldung_Funde').slice(1).map((row) => row.find((cell) => /^g-/.test(cell)));
    assert.deepEqual(links.sort(), ['g-1', 'g-2']);
  });
});
