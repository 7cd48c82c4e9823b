// Maps in the real executable against a loopback tile server: the finds of the overview's filter
// on the map, the automatic background, the layer control and its remembered choice, the
// single-find map, popups with pictures, and titles with markup shown as text.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import { press } from '../support/page-actions.mjs';
import { startTileServer } from '../support/tile-server.mjs';

const HOSTILE = '<img src=x onerror="window.__pwned=1">';

const mapState = (page) => page.evaluate(async () => {
  const { mapViewForTests } = await import('/js/maps/map-view.js');
  const view = mapViewForTests();
  return {
    markers: view.markers.getLayers().length,
    base: view.map.quarnelBase,
    legend: [...document.querySelectorAll('#map-legend .map-legend__entry')].map((entry) => entry.textContent),
  };
});

async function showMap(page) {
  await page.click('[data-nav-view="map"]');
  await page.waitForFunction(async () => (await import('/js/maps/map-view.js')).mapViewForTests() !== null, { timeout: 10_000 });
  await new Promise((done) => setTimeout(done, 200));
}

describe('maps', () => {
  let tiles;
  let home;
  let host;
  before(async () => {
    tiles = await startTileServer();
    home = makeHome();
    host = await launchHost({ home, env: tiles.env });
    await host.page.evaluate(async (hostile) => {
      const store = await import('/js/store/index.js');
      const finds = [
        { id: 'wien', title: hostile, categoryId: 'coins', latitude: 48.2082, longitude: 16.3738, yearText: '1500', fundDate: '2026-01-01' },
        { id: 'salzburg', title: 'Salzburg', categoryId: 'buttons', latitude: 47.8095, longitude: 13.055, yearText: '1900', fundDate: '2026-01-02' },
        { id: 'linz', title: 'Linz', categoryId: 'coins', latitude: 48.3069, longitude: 14.2858, yearText: '', fundDate: '2026-01-03' },
        { id: 'ohne', title: 'Ohne Ort', categoryId: 'coins', fundDate: '2026-01-04' },
      ];
      for (const find of finds) await store.saveFund(find);
      const blob = await new Promise((done) => { const c = document.createElement('canvas'); c.width = 40; c.height = 30; c.getContext('2d').fillRect(0, 0, 40, 30); c.toBlob(done, 'image/png'); });
      await store.saveImage({ id: 'wien-bild', fundId: 'wien', filename: 'w.png', order: 0, mimeType: 'image/png', blob });
      await globalThis.QuarnelRefreshData();
    }, HOSTILE);
  });
  after(async () => {
    await host?.stop();
    removeHome(home);
    await tiles.stop();
  });

  test('the map shows the finds with a position, coloured by year, and the orthophoto for Austria', async () => {
    const { page } = host;
    await page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      await store.saveSettings({ ...(await store.getSettings()), mapLayer: 'auto' });
      await globalThis.QuarnelRefreshData();
    });
    tiles.requests.length = 0;
    await showMap(page);
    const state = await mapState(page);
    assert.equal(state.markers, 3);
    assert.deepEqual(state.base, { requested: 'auto', shown: 'ortho' });
    assert.deepEqual(state.legend, ['1500 – ältester Fund', '1680', '1700', '1900 – jüngster Fund', 'ohne Jahr']);
    await page.waitForFunction(() => document.querySelectorAll('#find-map img.leaflet-tile-loaded').length > 0, { timeout: 10_000 });
    assert.ok(tiles.requests.some((path) => path.startsWith('/at/basemap/bmaporthofoto30cm/normal/google3857/')));
  });

  test('the overview filter decides what the map shows; a point abroad brings the imagery', async () => {
    const { page } = host;
    await page.click('[data-nav-view="overview"]');
    await page.select('#overview-category', 'coins');
    await showMap(page);
    assert.equal((await mapState(page)).markers, 2);
    await page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      await store.saveFund({ id: 'muenchen', title: 'München', categoryId: 'coins', latitude: 48.1351, longitude: 11.582, yearText: '1700', fundDate: '2026-01-05' });
      await globalThis.QuarnelRefreshData();
    });
    const state = await mapState(page);
    assert.equal(state.markers, 3);
    assert.equal(state.base.shown, 'esri');
    await page.waitForFunction(() => document.querySelectorAll('#find-map img.leaflet-tile').length > 0);
    await page.waitForFunction(() => true);
    await new Promise((done) => setTimeout(done, 300));
    assert.ok(tiles.requests.some((path) => path.startsWith('/esri/arcgis/rest/services/World_Imagery/MapServer/tile/') && path.endsWith('?token=test-key')));
    await page.click('[data-nav-view="overview"]');
    await page.click('#overview-reset');
  });

  test('a click on a marker opens its popup with the title as text and the picture', async () => {
    const { page } = host;
    await showMap(page);
    // The marker's pixel on the screen: clicked with real mouse events, as a user does, once the
    // map has settled (it is sized again after drawing, and walk tracks are drawn after the markers).
    const markerSpot = () => page.evaluate(async () => {
      const { mapViewForTests } = await import('/js/maps/map-view.js');
      const { map, markers } = mapViewForTests();
      map.getContainer().scrollIntoView({ block: 'center' });
      const marker = markers.getLayers().find((layer) => layer.getLatLng().lat === 48.2082);
      const point = map.latLngToContainerPoint(marker.getLatLng());
      const box = map.getContainer().getBoundingClientRect();
      return { x: box.left + point.x, y: box.top + point.y };
    });
    let spot = await markerSpot();
    for (let tries = 0; tries < 20; tries += 1) {
      await new Promise((done) => setTimeout(done, 150));
      const again = await markerSpot();
      if (again.x === spot.x && again.y === spot.y) break;
      spot = again;
    }
    await page.mouse.click(spot.x, spot.y);
    await page.waitForFunction(() => document.querySelector('#find-map .leaflet-popup-content img.map-popup__picture'), { timeout: 10_000 });
    const popup = await page.$eval('#find-map .leaflet-popup-content', (element) => ({
      title: element.querySelector('strong').textContent,
      pictures: element.querySelectorAll('img.map-popup__picture').length,
      images: element.querySelectorAll('img:not(.map-popup__picture)').length,
    }));
    assert.deepEqual(popup, { title: HOSTILE, pictures: 1, images: 0 });
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  });

  test('the layer control switches to OpenStreetMap and the choice survives a restart', async () => {
    const { page } = host;
    await showMap(page);
    tiles.requests.length = 0;
    await page.click('#find-map .map-layers__toggle');
    await page.click('#find-map .map-layers input[value="osm"]');
    assert.equal((await mapState(page)).base.shown, 'osm');
    await page.waitForFunction(() => document.querySelector('#find-map .map-layers__panel').hidden === true);
    await new Promise((done) => setTimeout(done, 300));
    assert.ok(tiles.requests.some((path) => /^\/osm-[abc]\/\d+\/\d+\/\d+\.png$/.test(path)));
    // The choice is stored with the next "Optionen speichern".
    assert.equal(await page.evaluate(async () => (await (await import('/js/store/index.js')).getSettings()).mapLayer), 'auto');
    await page.evaluate(() => document.querySelector('.more-menu [data-nav-view="settings"]').click());
    await press(page, '#settings-save');
    await page.waitForFunction(async () => (await (await import('/js/store/index.js')).getSettings()).mapLayer === 'osm');
    await host.stop();
    host = await launchHost({ home, env: tiles.env });
    await showMap(host.page);
    assert.deepEqual((await mapState(host.page)).base, { requested: 'osm', shown: 'osm' });
    assert.equal(await host.page.$eval('#find-map .map-layers input[value="osm"]', (input) => input.checked), true);
  });

  test('relief shading adds both parts, its opacity is kept, and clicks in the control stay out of the map', async () => {
    const { page } = host;
    await showMap(page);
    tiles.requests.length = 0;
    await page.click('#find-map .map-layers__toggle');
    await page.click('#find-map .map-layers input[value="terrain"]');
    await page.waitForFunction(() => document.querySelectorAll('#find-map .leaflet-tile-pane .leaflet-layer').length >= 3);
    await page.evaluate(async () => (await import('/js/maps/map-view.js')).mapViewForTests().map.setView([47.6, 12.9], 9, { animate: false }));
    await new Promise((done) => setTimeout(done, 500));
    assert.ok(tiles.requests.some((path) => path.startsWith('/at/basemap/bmapgelaende/grau/google3857/9/')), 'Austrian shading');
    assert.ok(tiles.requests.some((path) => /^\/de\/wmts_basemapde_schummerung\/tile\/1\.0\.0\/de_basemapde_web_raster_hillshade\/default\/DE_EPSG_3857_ADV\/04\/\d+\/\d+\.png$/.test(path)), 'German shading');
    // The slider sets the opacity of both parts and keeps it.
    await page.click('#find-map .map-layers__toggle');
    await page.$eval('#find-map .map-layers input[type="range"]', (slider) => { slider.value = '40'; slider.dispatchEvent(new Event('input', { bubbles: true })); });
    const opacities = await page.$$eval('#find-map .leaflet-tile-pane .leaflet-layer', (layers) => layers.map((layer) => layer.style.opacity).filter(Boolean));
    assert.deepEqual(opacities.filter((value) => value !== '1'), ['0.4', '0.4']);
    assert.equal(await page.evaluate(() => localStorage.getItem('quarnel.map.reliefOpacity')), '40');
    // A click inside the open panel does not reach the map (the panel stays open).
    await page.click('#find-map .map-layers__opacity');
    assert.equal(await page.$eval('#find-map .map-layers__panel', (panel) => panel.hidden), false);
    await page.click('#find-map .map-layers input[value="none"]');
  });

  test('the map of the editor sets the position where it is clicked, with six decimals', async () => {
    const { page } = host;
    await page.click('[data-nav-view="overview"]');
    await page.waitForSelector('#find-list [data-fund-id="linz"]');
    await page.click('#find-list [data-fund-id="linz"] [data-action="edit"]');
    await page.waitForFunction(() => document.querySelector('#editor-map .leaflet-marker-icon'), { timeout: 10_000 });
    await new Promise((done) => setTimeout(done, 300));
    const box = await page.$eval('#editor-map', (element) => { element.scrollIntoView({ block: 'center' }); const r = element.getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height }; });
    await page.mouse.click(box.x + box.w / 2 + 60, box.y + box.h / 2 + 20);
    const fields = await page.evaluate(() => [document.getElementById('editor-latitude').value, document.getElementById('editor-longitude').value]);
    assert.ok(fields.every((value) => /^\d+\.\d{6}$/.test(value)), fields.join());
    assert.ok(Number(fields[1]) > 14.2858 && Number(fields[0]) < 48.3069, fields.join());
    await page.click('#editor-cancel');
  });

  test('the single-find map opens from a card, Escape closes it; a find without position says so', async () => {
    const { page } = host;
    await page.click('[data-nav-view="overview"]');
    await page.waitForSelector('#find-list [data-fund-id="salzburg"]');
    await page.click('#find-list [data-fund-id="salzburg"] [data-action="map"]');
    await page.waitForFunction(() => document.body.dataset.activeView === 'fund-map' && document.querySelector('#fund-map-canvas .leaflet-popup-content'), { timeout: 10_000 });
    const text = await page.$eval('#fund-map-canvas .leaflet-popup-content', (element) => element.textContent);
    assert.ok(text.includes('Salzburg') && text.includes('GPS: 47.809500, 13.055000'), text);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.body.dataset.activeView === 'overview');
    const said = await page.evaluate(() => {
      const messages = [];
      window.alert = (message) => messages.push(message);
      document.querySelector('#find-list [data-fund-id="ohne"] [data-action="map"]').click();
      return messages;
    });
    assert.deepEqual(said, ['Für diesen Fund sind keine gültigen GPS-Koordinaten gespeichert.']);
    assert.equal(await page.evaluate(() => document.body.dataset.activeView), 'overview');
  });

  test('a language switch relabels the maps built before it, and switching back turns them back', async () => {
    const { page } = host;
    await showMap(page);
    await page.click('#find-map .map-layers__toggle');
    await page.click('#find-map .map-layers input[value="ortho"]');
    await page.click('[data-nav-view="import"]');
    await page.waitForSelector('#manual-map .leaflet-control-layers');
    const labels = () => page.evaluate(() => {
      const map = document.getElementById('find-map');
      return {
        zoom: [...map.querySelectorAll('.leaflet-control-zoom a')].map((button) => [button.title, button.getAttribute('aria-label')]),
        layers: map.querySelector('.map-layers__toggle').getAttribute('aria-label'),
        choices: [...map.querySelectorAll('.map-layers label')].map((label) => label.textContent.trim()).slice(0, 2),
        // Drawn, as many desktops lack an emoji font for the pictographs.
        icons: [...map.querySelectorAll('.map-layers .icon')].map((icon) => /icons\/map\/([\w-]+)\.svg/.exec(getComputedStyle(icon).webkitMaskImage)?.[1]),
        relief: map.querySelector('.map-layers legend').textContent,
        source: map.querySelector('.leaflet-control-attribution').textContent.includes('basemap.at')
          ? map.querySelector('.leaflet-control-attribution').textContent.match(/[^|,]*basemap\.at/)[0].trim() : null,
        manual: [...document.querySelectorAll('#manual-map .leaflet-control-layers-base label')].map((label) => label.textContent.trim()),
        close: document.getElementById('fund-map-close').getAttribute('aria-label'),
      };
    });
    const german = {
      zoom: [['Vergrößern', 'Vergrößern'], ['Verkleinern', 'Verkleinern']],
      layers: 'Kartenebene auswählen',
      choices: ['Automatisch', 'Orthofoto Österreich'],
      icons: ['globe', 'satellite', 'satellite', 'earth', 'folded-map'],
      relief: 'Schummerung',
      source: 'Datenquelle: basemap.at',
      manual: ['Orthofoto', 'Karte', 'Orthofoto + Beschriftung'],
      close: 'Schließen',
    };
    assert.deepEqual(await labels(), german);
    const switchTo = async (language) => {
      await page.click('#more-button');
      await page.click('.more-menu [data-nav-view="settings"]');
      await page.select('#language-select', language);
      await page.waitForFunction((code) => document.documentElement.lang === code && document.documentElement.dataset.ready === 'true', {}, language);
    };
    await switchTo('en');
    assert.deepEqual(await labels(), {
      zoom: [['Zoom in', 'Zoom in'], ['Zoom out', 'Zoom out']],
      layers: 'Select map layer',
      choices: ['Automatic', 'Orthophoto Austria'],
      icons: ['globe', 'satellite', 'satellite', 'earth', 'folded-map'],
      relief: 'Hill shading',
      source: 'Data source: basemap.at',
      manual: ['Orthophoto', 'Map', 'Orthophoto + labels'],
      close: 'Close',
    });
    await switchTo('de');
    assert.deepEqual(await labels(), german);
  });
});
