// The map view in the real executable over 20,000 finds with positions (performance.now() in the
// page), tiles from a loopback stand-in: time from showing the view to the first drawn map, and
// the frame time while panning, against the map library's canvas renderer drawing 20,000 bare
// circle markers on a map of the same size in the same run (the floor).
import { launchHost, makeHome, removeHome } from '../tests/support/host-launcher.mjs';
import { startTileServer } from '../tests/support/tile-server.mjs';

const tiles = await startTileServer();
const home = makeHome();
try {
  const host = await launchHost({ home, folder: false, env: tiles.env });
  const result = await host.page.evaluate(async () => {
    const store = await import('/js/store/index.js');
    const { showView } = await import('/js/shell/navigation.js');
    const { L } = await import('/js/maps/leaflet.js');
    const { renderMap, mapViewForTests } = await import('/js/maps/map-view.js');
    const categories = ['coins', 'buttons', 'buckles', 'jewelry', 'uncategorized'];
    const finds = Array.from({ length: 20000 }, (_, i) => ({
      id: `f-${i}`, title: `Fund ${i}`, categoryId: categories[i % categories.length], yearText: String(1500 + (i % 500)),
      latitude: 46.6 + ((i * 7919) % 20000) / 10000, longitude: 9.8 + ((i * 104729) % 60000) / 10000, fundDate: '2026-01-01',
    }));
    await store.restoreAll({ funds: finds });
    await globalThis.QuarnelRefreshData();
    const painted = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));

    // The map view itself, from showing the view to the map drawn.
    const start = performance.now();
    showView('map');
    renderMap();
    await painted();
    const firstDraw = performance.now() - start;
    const view = mapViewForTests();
    view.map.setView([47.6, 13.2], 8, { animate: false });
    await painted();
    window.__maps = { view: view.map };

    // The floor: bare circle markers on the canvas renderer, a map of the same size.
    const box = document.getElementById('find-map').getBoundingClientRect();
    const element = document.createElement('div');
    element.id = 'floor-map';
    element.style.cssText = `position:fixed;left:0;top:0;width:${box.width}px;height:${box.height}px;z-index:60`;
    document.body.append(element);
    const floorStart = performance.now();
    const map = L.map(element, { preferCanvas: true });
    const group = L.layerGroup();
    for (const find of finds) group.addLayer(L.circleMarker([find.latitude, find.longitude], { radius: 8 }));
    group.addTo(map);
    map.fitBounds(finds.map((find) => [find.latitude, find.longitude]), { padding: [30, 30], maxZoom: 16 });
    await painted();
    const floorDraw = performance.now() - floorStart;
    map.setView([47.6, 13.2], 8, { animate: false });
    await painted();
    window.__maps.floor = map;
    element.style.visibility = 'hidden';
    return { firstDraw, floorDraw, markers: view.markers.getLayers().length };
  });

  // Panning as a user does it: the mouse drags the map; the frames during the drag, and the
  // redraw once the mouse is let go.
  async function drag(selector) {
    const box = await host.page.$eval(selector, (element) => {
      const rect = element.getBoundingClientRect();
      return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
    });
    await host.page.evaluate(() => {
      // One recording loop at a time: a loop ends when a newer one has started.
      const loop = (window.__frameLoop ?? 0) + 1;
      window.__frameLoop = loop;
      window.__frames = [];
      const record = (time) => {
        if (window.__frameLoop !== loop) return;
        window.__frames.push(time);
        requestAnimationFrame(record);
      };
      requestAnimationFrame(record);
    });
    await host.page.mouse.move(box.x, box.y);
    await host.page.mouse.down();
    const start = await host.page.evaluate(() => performance.now());
    for (let step = 1; step <= 40; step += 1) await host.page.mouse.move(box.x + step * 6, box.y + Math.round(Math.sin(step / 6) * 20));
    const released = await host.page.evaluate(() => performance.now());
    await host.page.mouse.up();
    await new Promise((done) => setTimeout(done, 1500));
    return host.page.evaluate((from, to) => {
      window.__frameLoop += 1;
      const frames = window.__frames;
      const during = [];
      const after = [];
      for (let i = 1; i < frames.length; i += 1) (frames[i] <= to && frames[i - 1] >= from ? during : frames[i - 1] >= to ? after : []).push(frames[i] - frames[i - 1]);
      during.sort((a, b) => a - b);
      return { median: during[Math.floor(during.length / 2)] ?? 0, p95: during[Math.floor(during.length * 0.95)] ?? 0, settle: Math.max(0, ...after) };
    }, start, released);
  }
  const pan = await drag('#find-map');
  await host.page.evaluate(() => {
    document.querySelector('#find-map').style.visibility = 'hidden';
    window.__maps.floor.getContainer().style.visibility = 'visible';
  });
  const floorPan = await drag('#floor-map');
  await host.stop();
  const f = (ms) => `${ms.toFixed(0)} ms`;
  console.log(`first drawn map with ${result.markers} finds: ${f(result.firstDraw)}; floor (bare circle markers) ${f(result.floorDraw)}; ratio ${(result.firstDraw / result.floorDraw).toFixed(2)}`);
  console.log(`dragging the map, frame time: median ${f(pan.median)}, 95th percentile ${f(pan.p95)}, redraw after letting go ${f(pan.settle)}`);
  console.log(`floor: median ${f(floorPan.median)}, 95th percentile ${f(floorPan.p95)}, redraw after letting go ${f(floorPan.settle)}`);
} finally {
  removeHome(home);
  await tiles.stop();
}
