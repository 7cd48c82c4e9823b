// The Coin type repair pass in the real page: older coin data left by an earlier version fills
// its type a moment after the next start, the find keeping its time and the journal untouched.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';

test('the next start repairs older coin data in the background', async () => {
  const home = makeHome();
  try {
    const first = await launchHost({ home });
    const revision = await first.page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      // Rows as an older version left them, written past the store's operations.
      await store.transaction(await store.database(), ['coinTypes', 'funds'], 'readwrite', (tx) => {
        tx.objectStore('coinTypes').put({ id: 'numista:5', sourceKey: 'numista:5', title: 'Groschen', ruler: '', createdAt: '2020-01-01T00:00:00.000Z', updatedAt: '2020-01-01T00:00:00.000Z' });
        tx.objectStore('funds').put({ id: 'f1', title: 'Groschen', coinTypeId: 'numista:5', updatedAt: '2020-05-01T10:00:00.000Z', coinData: { numistaId: 5, ruler: 'Ferdinand I.', weight: 1.2 } });
      });
      return (await store.getSyncState()).revision;
    });
    assert.deepEqual(await first.stop(), { code: 0, signal: null });

    const second = await launchHost({ home });
    try {
      const repaired = await second.page.evaluate(async () => {
        const store = await import('/js/store/index.js');
        for (let i = 0; i < 200; i += 1) {
          if ((await store.getCoinType('numista:5'))?.ruler) break;
          await new Promise((resume) => setTimeout(resume, 50));
        }
        const find = await store.getFund('f1');
        return {
          ruler: (await store.getCoinType('numista:5')).ruler,
          find: [find.coinTypeId, find.coinWeightActual, find.updatedAt],
          revision: (await store.getSyncState()).revision,
        };
      });
      assert.deepEqual(repaired, {
        ruler: 'Ferdinand I.', find: ['numista:5', 1.2, '2020-05-01T10:00:00.000Z'], revision,
      });
    } finally {
      await second.stop();
    }
  } finally {
    removeHome(home);
  }
});
