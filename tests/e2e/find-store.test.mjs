// The find store in the real engine's IndexedDB: prepared at start, durable across a restart,
// and gapless revisions under concurrent saves.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';

test('finds survive a restart and concurrent saves get consecutive revisions', async () => {
  const home = makeHome();
  try {
    const first = await launchHost({ home });
    const written = await first.page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      const ready = window.__quarnelDbReady;
      const categories = (await store.getCategories()).length;
      await Promise.all(Array.from({ length: 10 }, (_, i) => store.saveFund({ id: `f${i}`, title: `Fund ${i}`, yearText: '1763' })));
      const revisions = (await store.getChangesSince(0)).map((change) => change.revision);
      await store.saveImage({ id: 'i1', fundId: 'f1', filename: 'a.jpg', order: 0, blob: new Blob([new Uint8Array([1, 2, 3])], { type: 'image/jpeg' }) });
      return { ready, categories, revisions };
    });
    assert.deepEqual(written, { ready: true, categories: 13, revisions: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10] });
    assert.deepEqual(await first.stop(), { code: 0, signal: null });

    const second = await launchHost({ home });
    try {
      const kept = await second.page.evaluate(async () => {
        const store = await import('/js/store/index.js');
        const image = await store.getImage('i1');
        return {
          finds: (await store.getFunds()).length,
          revision: (await store.getSyncState()).revision,
          picture: [...new Uint8Array(await image.blob.arrayBuffer())],
        };
      });
      assert.deepEqual(kept, { finds: 10, revision: 11, picture: [1, 2, 3] });
    } finally {
      await second.stop();
    }
  } finally {
    removeHome(home);
  }
});
