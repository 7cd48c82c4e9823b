// Kill rounds with Google Drive as the data store: the real executable saves finds and adds
// pictures in a loop against the Google stand-in (100 ms per request) and is killed with SIGKILL
// at a random moment; each next start must show every save that returned, in the workbook and in
// its working cache, nothing twice, the Drive state's counts true, and a cache equal to Drive
// (a cache holding a change Drive never got is never reused).
// The functions given to evaluate and waitForFunction run in the page:
/* global document, window */
import assert from 'node:assert/strict';
import { startGoogleStandIn } from '../fakes/google-stand-in.mjs';
import { googleEnvironment, launchWithDriveMaster } from './drive-steps.mjs';
import { launchHost, makeHome, removeHome } from './host-launcher.mjs';

const duplicates = (values) => values.filter((value, index) => values.indexOf(value) !== index);

// What the stand-in's workbook and picture folder hold.
function driveContent(google) {
  const workbook = google.drive.find('Quarnel/Quarnel');
  const rows = (tab) => google.sheets.cells(workbook.id, tab).slice(1).filter((row) => row?.[0]).map((row) => String(row[0]));
  const meta = new Map(google.sheets.cells(workbook.id, 'Meta').filter((row) => row?.[0]).map((row) => [row[0], row[1]]));
  const folder = google.drive.tree().children.find((file) => file.name === 'Quarnel');
  const pictures = folder.children.filter((file) => file.name === 'fund-images').flatMap((child) => child.children ?? []).map((file) => file.name);
  return { finds: rows('Funde'), images: rows('Bilder'), meta, pictures, top: folder.children.map((file) => file.name) };
}

// rounds: how many kills; drops: whether some write answers are lost on the way (the write done).
export async function killRounds({ rounds = 20, drops = false }) {
  const google = await startGoogleStandIn();
  const home = makeHome();
  const returned = { finds: new Set(), images: new Set() };
  let host = null;
  try {
    host = await launchWithDriveMaster(google, home, launchHost);
    // Ended in order: the key-value store's last writes (the chosen mode) are kept.
    await host.stop();
    google.faults.latency(100);

    for (let round = 0; round < rounds; round += 1) {
      host = await launchHost({ home, env: googleEnvironment(google, home), waitForReady: false });
      const { page } = host;
      await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 60_000 });
      const cache = await page.evaluate(async () => {
        const store = await import('/js/store/index.js');
        const stores = await store.readStores(['funds', 'images']);
        return { finds: stores.funds.map((find) => find.id), images: stores.images.map((image) => image.id), refused: store.changesRefused(),
          mode: store.storageHooks().mode };
      });
      assert.equal(cache.mode, 'drive', `round ${round}: Google Drive is the data store`);
      assert.equal(cache.refused, '', `round ${round}: the start proved the cache`);
      const drive = driveContent(google);
      for (const id of returned.finds) {
        assert.ok(drive.finds.includes(id), `round ${round}: find ${id} is missing from the workbook`);
        assert.ok(cache.finds.includes(id), `round ${round}: find ${id} is missing from the cache`);
      }
      for (const id of returned.images) {
        assert.ok(drive.images.includes(id), `round ${round}: picture ${id} is missing from the index`);
        assert.ok(drive.pictures.includes(`${id}.jpg`), `round ${round}: the file of ${id} is missing (${drive.top.join(', ')}; ${drive.pictures.join(', ')})`);
      }
      assert.deepEqual(duplicates(drive.finds), [], `round ${round}: a find row twice`);
      assert.deepEqual(duplicates(drive.images), [], `round ${round}: an index entry twice`);
      assert.deepEqual(duplicates(drive.pictures), [], `round ${round}: a picture file twice`);
      assert.deepEqual(duplicates(drive.top), [], `round ${round}: a file or folder of the Quarnel folder twice`);
      assert.deepEqual([...cache.finds].sort(), [...drive.finds].sort(), `round ${round}: the cache is the workbook's finds`);
      assert.deepEqual([...cache.images].sort(), [...drive.images].sort(), `round ${round}: the cache is the workbook's pictures`);
      assert.equal(Number(drive.meta.get('state.count.funds')), drive.finds.length, `round ${round}: the finds count`);
      assert.equal(Number(drive.meta.get('state.count.fundImages')), drive.images.length, `round ${round}: the pictures count`);

      if (drops) google.faults.dropAfterApply({ api: ['sheets', 'drive'], kind: 'write', client: 'page' }, { nth: 2 + Math.floor(Math.random() * 6) });
      page.on('console', (entry) => {
        const saved = /^saved (find|image) (\S+)$/.exec(entry.text());
        if (saved) returned[saved[1] === 'find' ? 'finds' : 'images'].add(saved[2]);
      });
      await page.evaluate((prefix) => {
        (async () => {
          const store = await import('/js/store/index.js');
          for (let i = 0; ; i += 1) {
            const id = `${prefix}-${i}`;
            try {
              await store.saveFund({ id, title: id, categoryId: 'buttons' });
              console.log(`saved find ${id}`);
              await store.saveImage({ id: `${id}-bild`, fundId: id, order: 0, mimeType: 'image/jpeg',
                blob: new Blob([new Uint8Array(2048).fill(i % 251)], { type: 'image/jpeg' }) });
              console.log(`saved image ${id}-bild`);
              window.dispatchEvent(new CustomEvent('quarnel:editor-closed'));
            } catch (error) {
              console.log(`failed ${id}: ${error?.message}`);
            }
          }
        })();
      }, `r${round}`);
      await new Promise((done) => setTimeout(done, 800 + Math.floor(Math.random() * 2700)));
      await host.stop('SIGKILL');
      google.faults.clear();
      google.faults.latency(100);
    }
    assert.ok(returned.finds.size >= rounds, `the loop saved finds before the kills (${returned.finds.size})`);
    assert.ok(returned.images.size >= rounds / 4, `the loop added pictures before the kills (${returned.images.size})`);
  } finally {
    await host?.stop('SIGKILL');
    removeHome(home);
    await google.close();
  }
}
