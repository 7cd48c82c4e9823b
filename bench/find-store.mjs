// Find store in the real executable's IndexedDB (performance.now() in the page):
// - saveFund latency with 100 and with 20,000 finds stored (the ratio shows whether a save
//   costs more in a larger store);
// - restoreAll of 20,000 finds and 40,000 image rows against a bare bulk put of the same
//   records in one transaction.
import { launchHost, removeHome } from '../tests/support/host-launcher.mjs';

const host = await launchHost();
try {
  const result = await host.page.evaluate(async () => {
    const store = await import('/js/store/index.js');
    const makeFinds = (count, prefix) => Array.from({ length: count }, (_, i) => ({
      id: `${prefix}-${i}`,
      title: `Fund ${i}`,
      description: 'Bronze, grün patiniert, Fundtiefe 20 cm',
      fundDate: '2026-08-27',
      fundTime: '14:57',
      fundDateTime: '2026-08-27T14:57',
      latitude: 50.1 + i / 1e5,
      longitude: 8.6 + i / 1e5,
      yearText: '1700-1800',
      categoryId: 'buttons',
      ownerId: null,
      favorite: false,
      preciousMetal: false,
      createdAt: '2026-08-27T12:57:00.000Z',
      updatedAt: '2026-08-27T12:57:00.000Z',
    }));
    const makeImages = (finds) => finds.flatMap((find) => [0, 1].map((order) => ({
      id: `${find.id}-img-${order}`, fundId: find.id, filename: `bild-${order}.jpg`, mimeType: 'image/jpeg', order,
      originalSize: 2400000, storedSize: 480000, width: 2000, height: 1500, folderFile: `${find.id}-${order}.jpg`,
    })));
    const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];

    async function saveLatency(label) {
      // Warm-up saves let the engine settle after the bulk load before anything is timed.
      for (let i = 0; i < 30; i += 1) await store.saveFund({ id: `${label}-warm-${i}`, title: 'Warm' });
      const times = [];
      for (let i = 0; i < 150; i += 1) {
        const find = { id: `${label}-probe-${i}`, title: 'Probe', categoryId: 'coins', fundDate: '2026-08-28' };
        const start = performance.now();
        await store.saveFund(find);
        times.push(performance.now() - start);
      }
      return median(times);
    }

    await store.restoreAll({ funds: makeFinds(100, 'small') });
    const small = await saveLatency('small');
    await store.restoreAll({ funds: makeFinds(20000, 'large') });
    const large = await saveLatency('large');

    const finds = makeFinds(20000, 'restore');
    const images = makeImages(finds);
    let start = performance.now();
    await store.restoreAll({ funds: finds, images });
    const restore = performance.now() - start;

    // The floor: the same records put in one transaction of a database of their own.
    const db = await new Promise((done, fail) => {
      const open = indexedDB.open('bench-bulk-put', 1);
      open.onupgradeneeded = () => {
        open.result.createObjectStore('funds', { keyPath: 'id' }).createIndex('fundDateTime', 'fundDateTime');
        open.result.createObjectStore('images', { keyPath: 'id' }).createIndex('fundId', 'fundId');
      };
      open.onsuccess = () => done(open.result);
      open.onerror = () => fail(open.error);
    });
    start = performance.now();
    await new Promise((done, fail) => {
      const tx = db.transaction(['funds', 'images'], 'readwrite', { durability: 'strict' });
      for (const find of finds) tx.objectStore('funds').put(find);
      for (const image of images) tx.objectStore('images').put(image);
      tx.oncomplete = done;
      tx.onerror = () => fail(tx.error);
    });
    const bulk = performance.now() - start;
    db.close();
    return { small, large, restore, bulk };
  });
  const f = (ms) => `${ms.toFixed(1)} ms`;
  console.log(`saveFund median latency: ${f(result.small)} with 100 finds, ${f(result.large)} with 20,000 finds, ratio ${(result.large / result.small).toFixed(2)}`);
  console.log(`restoreAll 20,000 finds + 40,000 image rows: ${f(result.restore)}; bare bulk put ${f(result.bulk)}; ratio ${(result.restore / result.bulk).toFixed(2)}`);
} finally {
  await host.stop();
  removeHome(host.home);
}
