// The walks view, the walk map and the walk tracks on the map view in the real executable, with
// the device folder and a loopback tile server whose imagery can be made to fail: a Walk and a
// day group as cards, "Funde anzeigen" filtering the overview, the walk map with its track, "S"
// and "E", the imagery for finds outside Austria and OpenStreetMap once an imagery tile fails, and
// the Walk's track on the map view. The program runs in Berlin's time.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import { solidPng } from '../support/tile-server.mjs';

const HOSTILE = '<img src=x onerror="window.__pwned=1">';
const OWNER = 'Hof <b>Meier</b>';

// Tiles for every service; imagery tiles answer 500 while failEsri is set.
async function startTiles() {
  const tile = solidPng([200, 220, 200]);
  const state = { requests: [], failEsri: false };
  const server = createServer((request, response) => {
    state.requests.push(request.url);
    if (state.failEsri && request.url.startsWith('/esri/')) {
      response.writeHead(500, { 'Access-Control-Allow-Origin': '*' });
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'image/png', 'Access-Control-Allow-Origin': '*', 'Cache-Control': 'no-store' });
    response.end(tile);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const base = `http://127.0.0.1:${server.address().port}`;
  return Object.assign(state, {
    env: {
      QUARNEL_TILES_OSM: `${base}/osm-{s}`, QUARNEL_TILES_BASEMAP: `${base}/at`, QUARNEL_TILES_ESRI: `${base}/esri`,
      QUARNEL_TILES_ESRI_KEY: 'test-key', QUARNEL_TILES_RELIEF_DE: `${base}/de`, TZ: 'Europe/Berlin',
    },
    stop: () => new Promise((done) => server.close(done)),
  });
}

// A Walk near Vienna with a track of 20 points and two finds; two finds without a Walk on
// 1 April in Munich, which form a day group.
async function seed(page, hostile, owner) {
  await page.evaluate(async (title, ownerName) => {
    const store = await import('/js/store/index.js');
    await store.saveOwner({ id: 'o1', name: ownerName });
    await store.saveSettings({ ...(await store.getSettings()), mapLayer: 'auto' });
    const T0 = Date.UTC(2026, 4, 2, 8);
    const track = Array.from({ length: 20 }, (_, i) => ({ time: T0 + i * 60_000, lat: 48.2082 + i * 1e-4, lng: 16.3738, accuracy: 4 }));
    await globalThis.QuarnelFundgaenge.saveFundgang({
      id: 'w-feld', startedAt: '2026-05-02T08:00:00Z', endedAt: '2026-05-02T10:00:00Z', ownerId: 'o1', trackingEnabled: true,
      importedCount: 2, source: 'android', trimStartSec: 0, trimEndSec: 0,
    }, track);
    const finds = [
      { id: 'f1', title, fundgangId: 'w-feld', yearText: '1500', latitude: 48.2085, longitude: 16.3739, fundDate: '2026-05-02', fundTime: '10:20:00' },
      { id: 'f2', title: 'Knopf', fundgangId: 'w-feld', yearText: '1900', latitude: 48.2095, longitude: 16.3737, fundDate: '2026-05-02', fundTime: '11:05:00' },
      { id: 'd1', title: 'Tagesfund', yearText: '1700', latitude: 48.1351, longitude: 11.582, fundDate: '2026-04-01', fundTime: '09:10:00' },
      { id: 'd2', title: 'Zweiter', latitude: 48.1361, longitude: 11.583, fundDate: '2026-04-01', fundTime: '11:40:00' },
    ];
    for (const find of finds) await store.saveFund({ categoryId: 'coins', ownerId: null, ...find });
    await globalThis.QuarnelRefreshData();
  }, hostile, owner);
}

const cards = (page) => page.$$eval('#walk-list .walk-card', (list) => list.map((card) => ({
  id: card.dataset.walkId,
  title: card.querySelector('.walk-card__title').textContent,
  counts: card.querySelector('.walk-card__counts').textContent,
  details: card.querySelector('.walk-card__details').textContent,
  buttons: [...card.querySelectorAll('button')].map((button) => button.textContent),
  markup: card.querySelectorAll('b, img').length,
})));

// Showing the view draws the list anew (summaries first): the cards count once the drawing is over.
async function showWalks(page) {
  await page.click('[data-nav-view="fundgaenge"]');
  await page.waitForFunction(() => document.querySelectorAll('#walk-list .walk-card').length === 2
    && document.getElementById('walks-status').textContent === '', { timeout: 15_000 });
}

// Found and clicked in one step: a list drawn anew in between would leave a detached button.
const clickCardButton = (page, id, action) => page.evaluate((selector) => document.querySelector(selector).click(),
  `#walk-list .walk-card[data-walk-id="${id}"] [data-action="${action}"]`);

async function walkMap(page) {
  await page.waitForFunction(async () => (await import('/js/walkview/walk-map.js')).walkMapForTests() !== null, { timeout: 15_000 });
  return page.evaluate(async () => ({
    ...(await import('/js/walkview/walk-map.js')).walkMapForTests(),
    title: document.querySelector('#walk-map .walk-map__title').textContent,
    legend: [...document.querySelectorAll('#walk-map .walk-map__legend .map-legend__entry')].map((entry) => entry.textContent),
    ends: [...document.querySelectorAll('#walk-map .walk-track__end')].map((label) => label.textContent),
    list: document.querySelector('#walk-map .walk-map__layers').value,
    control: document.querySelector('#walk-map .map-layers input[name$="-base"]:checked')?.value,
  }));
}

async function closeWalkMap(page) {
  await page.click('#walk-map .walk-map__back');
  await page.waitForFunction(() => !document.getElementById('walk-map'));
}

describe('walks view and walk maps', () => {
  let tiles;
  let home;
  let host;
  before(async () => {
    tiles = await startTiles();
    home = makeHome();
    host = await launchHost({ home, env: tiles.env });
    await seed(host.page, HOSTILE, OWNER);
  });
  after(async () => {
    await host?.stop();
    removeHome(home);
    await tiles.stop();
  });

  test('the walks view lists the Walk and the day group; only the Walk has the track lab', async () => {
    const { page } = host;
    await showWalks(page);
    const intro = await page.$eval('#view-fundgaenge .walks__intro', (element) => element.textContent);
    assert.match(intro, /^Fundgänge können auf Android aufgezeichnet/);
    const [walk, day] = await cards(page);
    assert.equal(walk.id, 'w-feld');
    assert.equal(walk.title, '02.05.26 · 10:00–12:00');
    assert.match(walk.counts, /^2 Funde \+ (—|\d+) weitere(r Suchstopp| Suchstopps)$/);
    assert.ok(walk.details.startsWith(`${OWNER} · 2:00 h`), walk.details);
    assert.deepEqual(walk.buttons, ['Track-Labor / GPX', 'Karte', 'Funde anzeigen']);
    assert.equal(walk.markup, 0);
    assert.deepEqual(day, {
      id: 'legacy-day:2026-04-01', title: '01.04.26 · ganzer Tag', counts: '2 Funde + — weitere Suchstopps', details: 'keine Zuordnung · 2:45 h',
      buttons: ['Karte', 'Funde anzeigen'], markup: 0,
    });
    // A Walk saved while the view is shown is listed at once.
    await page.evaluate(() => globalThis.QuarnelFundgaenge.saveFundgang({ id: 'w-neu', startedAt: '2026-06-01T08:00:00Z', endedAt: null })
      .then(() => globalThis.dispatchEvent(new CustomEvent('quarnel:fundgaenge-changed'))));
    await page.waitForFunction(() => document.querySelectorAll('#walk-list .walk-card').length === 3, { timeout: 10_000 });
    assert.equal((await cards(page))[0].counts.startsWith('0 Funde + '), true);
    await page.evaluate(async () => {
      const db = await import('/js/walks/index.js');
      await db.deleteFundgang('w-neu');
      globalThis.dispatchEvent(new CustomEvent('quarnel:fundgaenge-changed'));
    });
    await page.waitForFunction(() => document.querySelectorAll('#walk-list .walk-card').length === 2, { timeout: 10_000 });
  });

  test('"Funde anzeigen" shows the overview filtered to the Walk', async () => {
    const { page } = host;
    await showWalks(page);
    const title = (await cards(page))[0].title;
    await clickCardButton(page, 'w-feld', 'finds');
    await page.waitForFunction(() => document.body.dataset.activeView === 'overview');
    await page.waitForFunction(() => [...document.querySelectorAll('.find-list .find-card')].length === 2, { timeout: 10_000 });
    const shown = await page.$$eval('.find-list .find-card', (list) => list.map((card) => card.dataset.fundId).sort());
    assert.deepEqual(shown, ['f1', 'f2']);
    assert.equal(await page.$eval('#overview-walk', (button) => button.textContent), title);
    await page.click('#overview-reset');
  });

  test('the walk map shows the track with "S" and "E", two metres wide at every zoom, over the orthophoto', async () => {
    const { page } = host;
    await showWalks(page);
    await clickCardButton(page, 'w-feld', 'map');
    const map = await walkMap(page);
    assert.equal(map.id, 'w-feld');
    assert.equal(map.title, '02.05.26 · 10:00–12:00');
    assert.deepEqual(map.track && { points: map.track.points, pane: map.track.pane }, { points: 20, pane: 'quarnelWalkTracks' });
    assert.deepEqual(map.ends, ['S', 'E']);
    assert.equal(map.markers, 2);
    assert.deepEqual(map.base, { requested: 'auto', shown: 'ortho' });
    assert.equal(map.list, 'auto');
    assert.equal(map.control, 'auto');
    assert.deepEqual(map.legend, ['1500 – ältester Fund', '1680', '1700', '1900 – jüngster Fund', 'ohne Jahr', 'Fundgang-Spur (2 m)']);
    // The line's width after zooms, and the pane it lies in.
    const widths = await page.evaluate(async () => {
      const { leafletMapForTests, walkMapForTests } = await import('/js/walkview/walk-map.js');
      const map = leafletMapForTests();
      const pane = map.getPane('quarnelWalkTracks');
      const weights = [];
      for (const zoom of [12, 18, 19, 21]) {
        map.setZoom(zoom, { animate: false });
        weights.push(Number(walkMapForTests().track.weight.toFixed(3)));
      }
      return { zIndex: pane.style.zIndex, pointerEvents: pane.style.pointerEvents, weights };
    });
    // 2 m at 48.209° north: 5.026 px at zoom 18, doubling per zoom step; never under 2 px.
    const expected = [2, 5.026, 10.051, 40.205];
    assert.ok(widths.weights.every((weight, i) => Math.abs(weight - expected[i]) < 0.005), JSON.stringify(widths.weights));
    assert.equal(widths.zIndex, '350');
    assert.equal(widths.pointerEvents, 'none');
    await page.waitForFunction(() => document.querySelectorAll('#walk-map img.leaflet-tile-loaded').length > 0, { timeout: 10_000 });
    assert.ok(tiles.requests.some((path) => path.startsWith('/at/basemap/bmaporthofoto30cm/')));
    await closeWalkMap(page);
  });

  test('a marker\'s popup shows the title as text and the first picture, released when it closes', async () => {
    const { page } = host;
    await page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      const blob = await new Promise((done) => { const c = document.createElement('canvas'); c.width = 400; c.height = 300; c.getContext('2d').fillRect(0, 0, 400, 300); c.toBlob(done, 'image/png'); });
      await store.saveImage({ id: 'f1-bild', fundId: 'f1', filename: 'f1.png', order: 0, mimeType: 'image/png', blob });
    });
    await showWalks(page);
    await clickCardButton(page, 'w-feld', 'map');
    await walkMap(page);
    const spot = await page.evaluate(async () => {
      const { leafletMapForTests } = await import('/js/walkview/walk-map.js');
      const map = leafletMapForTests();
      const point = map.latLngToContainerPoint([48.2085, 16.3739]);
      const box = map.getContainer().getBoundingClientRect();
      return { x: box.left + point.x, y: box.top + point.y };
    });
    await page.mouse.click(spot.x, spot.y);
    await page.waitForFunction(() => document.querySelector('#walk-map .leaflet-popup-content img.walk-map__picture')?.complete, { timeout: 10_000 });
    const popup = await page.$eval('#walk-map .leaflet-popup-content', (element) => ({
      title: element.querySelector('strong').textContent,
      text: element.textContent,
      picture: (({ width, height }) => ({ width, height }))(element.querySelector('img.walk-map__picture').getBoundingClientRect()),
      images: element.querySelectorAll('img').length,
    }));
    assert.equal(popup.title, HOSTILE);
    assert.match(popup.text, /Jahr: 1500/);
    assert.deepEqual(popup.picture, { width: 140, height: 105 });
    assert.equal(popup.images, 1);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    await page.evaluate(async () => (await import('/js/walkview/walk-map.js')).leafletMapForTests().closePopup());
    assert.equal(await page.$$eval('#walk-map img.walk-map__picture', (list) => list.length), 0);
    await closeWalkMap(page);
  });

  test('a day group\'s map has no track and opens on the imagery outside Austria; the list and the layer control agree', async () => {
    const { page } = host;
    await showWalks(page);
    tiles.requests.length = 0;
    await clickCardButton(page, 'legacy-day:2026-04-01', 'map');
    const map = await walkMap(page);
    assert.equal(map.track, null);
    assert.deepEqual(map.ends, []);
    assert.equal(map.markers, 2);
    assert.equal(map.title, '01.04.26 · ganzer Tag');
    assert.deepEqual(map.base, { requested: 'auto', shown: 'esri' });
    assert.deepEqual(map.legend, ['1700']);
    await page.waitForFunction(() => document.querySelectorAll('#walk-map img.leaflet-tile-loaded').length > 0, { timeout: 10_000 });
    assert.ok(tiles.requests.some((path) => path.startsWith('/esri/arcgis/rest/services/World_Imagery/MapServer/tile/')));
    // The toolbar's list chooses OpenStreetMap: the layer control shows it too, and back.
    await page.select('#walk-map .walk-map__layers', 'osm');
    let now = await walkMap(page);
    assert.deepEqual([now.base, now.control], [{ requested: 'osm', shown: 'osm' }, 'osm']);
    await page.click('#walk-map .map-layers__toggle');
    await page.click('#walk-map .map-layers input[name$="-base"][value="auto"]');
    now = await walkMap(page);
    assert.deepEqual([now.base, now.list], [{ requested: 'auto', shown: 'esri' }, 'auto']);
    await closeWalkMap(page);
  });

  test('a failing imagery tile switches the walk map to OpenStreetMap', async () => {
    const { page } = host;
    tiles.failEsri = true;
    try {
      await showWalks(page);
      await clickCardButton(page, 'legacy-day:2026-04-01', 'map');
      await walkMap(page);
      await page.waitForFunction(async () => (await import('/js/walkview/walk-map.js')).walkMapForTests()?.base.shown === 'osm', { timeout: 10_000 });
      await page.waitForFunction(() => [...document.querySelectorAll('#walk-map img.leaflet-tile-loaded')].some((tile) => tile.src.includes('/osm-')), { timeout: 10_000 });
      assert.ok(tiles.requests.some((path) => path.startsWith('/esri/')));
    } finally {
      tiles.failEsri = false;
    }
    await closeWalkMap(page);
  });

  test('a walk map that cannot be drawn says why, the reason shown as text', async () => {
    const { page } = host;
    const shown = await page.evaluate(async (hostile) => {
      const { appState } = await import('/js/shell/index.js');
      const funds = appState.funds;
      appState.funds = { filter() { throw new Error(hostile); } };
      try {
        await (await import('/js/walkview/index.js')).openWalkMap('w-feld');
      } finally {
        appState.funds = funds;
      }
      const status = document.querySelector('#walk-map .walk-map__status');
      return { text: status.textContent, state: status.dataset.state, images: document.querySelectorAll('#walk-map img').length };
    }, HOSTILE);
    assert.deepEqual(shown, { text: `Karte konnte nicht geladen werden.: ${HOSTILE}`, state: 'error', images: 0 });
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    await closeWalkMap(page);
  });

  test('an unknown Walk\'s map opens empty on the default view; a closed map leaves nothing behind', async () => {
    const { page } = host;
    const opened = await page.evaluate(async () => (await import('/js/walkview/index.js')).openWalkMap('w-gibt-es-nicht'));
    assert.equal(opened, true);
    const map = await walkMap(page);
    assert.deepEqual([map.title, map.markers, map.track, map.zoom], ['Fundgang w-gibt-es-nicht', 0, null, 9]);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('walk-map'));
    assert.equal(await page.evaluate(async () => (await import('/js/walkview/walk-map.js')).walkMapForTests()), null);
  });

  test('the map view draws the Walk track of the shown finds with its legend entry', async () => {
    const { page } = host;
    await page.click('[data-nav-view="map"]');
    await page.waitForFunction(async () => (await import('/js/walkview/map-tracks.js')).mapTracksForTests().drawn.length === 1, { timeout: 15_000 });
    const drawn = await page.evaluate(async () => (await import('/js/walkview/map-tracks.js')).mapTracksForTests().drawn);
    assert.equal(drawn[0].points, 20);
    assert.equal(drawn[0].pane, 'quarnelWalkTracks');
    await page.waitForFunction(() => [...document.querySelectorAll('#map-legend .map-legend__entry')].some((entry) => entry.textContent === 'Fundgang-Spur (2 m)'));
    // An ended Walk without finds arrives from Drive: its track is drawn once the cache is ready.
    await page.evaluate(async () => {
      const T = Date.UTC(2026, 5, 1, 8);
      await globalThis.QuarnelFundgaenge.saveFundgang({
        id: 'w-leer', startedAt: '2026-06-01T08:00:00Z', endedAt: '2026-06-01T09:00:00Z', trackingEnabled: true, importedCount: 0,
      }, Array.from({ length: 5 }, (_, i) => ({ time: T + i * 1000, lat: 47.5 + i * 1e-4, lng: 14.5 })));
      globalThis.dispatchEvent(new CustomEvent('quarnel:drive-cache-ready'));
    });
    await page.waitForFunction(async () => (await import('/js/walkview/map-tracks.js')).mapTracksForTests().drawn.length === 2, { timeout: 15_000 });
    await page.evaluate(() => globalThis.QuarnelFundgaenge.deleteFundgang('w-leer'));
    // Only the day group's finds shown: no Walk, no track, no legend entry.
    await page.click('[data-nav-view="overview"]');
    await page.evaluate(async () => (await import('/js/overview/index.js')).showFundgangFinds('legacy-day:2026-04-01', '01.04.26 · ganzer Tag'));
    await page.click('[data-nav-view="map"]');
    await page.waitForFunction(async () => (await import('/js/walkview/map-tracks.js')).mapTracksForTests().drawn.length === 0, { timeout: 15_000 });
    await page.waitForFunction(() => ![...document.querySelectorAll('#map-legend .map-legend__entry')].some((entry) => entry.textContent === 'Fundgang-Spur (2 m)'));
    await page.click('[data-nav-view="overview"]');
    await page.click('#overview-reset');
  });
});
