// Two program instances on one Google account, each with Google Drive as the data store: both save
// finds and categories at the same time; after "Google-Drive-Daten neu laden" both show everything.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startGoogleStandIn } from '../fakes/google-stand-in.mjs';
import { launchWithDriveMaster, openSettings, waitForText } from '../support/drive-steps.mjs';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import { press } from '../support/page-actions.mjs';

let google;
const instances = [];

async function startInstance() {
  const home = makeHome();
  const instance = { home, host: await launchWithDriveMaster(google, home, launchHost) };
  instances.push(instance);
  return instance;
}

before(async () => {
  google = await startGoogleStandIn();
  google.reset();
  google.faults.latency(30);
  await startInstance();
  await startInstance();
});
after(async () => {
  for (const { host, home } of instances) {
    await host?.stop();
    removeHome(home);
  }
  await google?.close();
});

const contents = (page) => page.evaluate(async () => {
  const store = await import('/js/store/index.js');
  return {
    finds: (await store.getFunds()).map((find) => find.id).sort(),
    categories: (await store.getCategories()).map((category) => category.id).filter((id) => id.startsWith('cat-')).sort(),
  };
});

test('both instances save at once; after the manual reload each shows every find and category', async () => {
  const saves = instances.map(({ host }, index) => host.page.evaluate(async (name) => {
    const store = await import('/js/store/index.js');
    for (let i = 0; i < 5; i += 1) {
      await store.saveFund({ id: `${name}-find-${i}`, title: `${name} ${i}`, categoryId: 'coins' });
      if (i % 2 === 0) await store.saveCategory({ id: `cat-${name}-${i}`, name: `${name} ${i}`, symbol: name[0] });
    }
  }, `gerät${index + 1}`));
  await Promise.all(saves);

  const expected = {
    finds: instances.flatMap((_, index) => Array.from({ length: 5 }, (__, i) => `gerät${index + 1}-find-${i}`)).sort(),
    categories: instances.flatMap((_, index) => [0, 2, 4].map((i) => `cat-gerät${index + 1}-${i}`)).sort(),
  };
  for (const [index, instance] of instances.entries()) {
    const { page } = instance.host;
    await openSettings(page);
    await page.waitForSelector('#drive-reload');
    await press(page, '#drive-reload');
    await waitForText(page, 'drive-reload-status', 'Drive neu geladen · Generation', 60_000);
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true' && window.__quarnelDbReady, { timeout: 60_000 });
    await new Promise((done) => setTimeout(done, 1000));
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 60_000 });
    assert.deepEqual(await contents(page), expected, `instance ${index + 1}`);
  }
  const workbook = google.drive.find('Quarnel/Quarnel');
  const ids = google.sheets.cells(workbook.id, 'Funde').slice(1).map((row) => row?.[0]).filter(Boolean);
  assert.deepEqual([...ids].sort(), expected.finds, 'each find once in the workbook');
});
