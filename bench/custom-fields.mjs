// Custom find fields in the real executable, each workload beside a peer measured in the same run:
// - deleting a field whose values 20,000 finds hold, with a device folder: the settings section's
//   delete operation (values removed in store calls of 200 finds, then the definition) until the
//   folder holds the finds without the value, against writing all fund batches once with the
//   folder's full rewrite of the same finds (median of 3);
// - one decoration run of a page of twenty cards whose finds hold values of three visible fields,
//   against the overview list's render of that page; medians of 31, performance.now() in the page,
//   each until laid out.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { launchHost } from '../tests/support/host-launcher.mjs';
import { median, ms, runBench } from './bench-run.mjs';
import { installFolderFindsReader } from './folder-finds.mjs';

const FINDS = 20_000;
const SEED_PART = 2000;
const ROUNDS = 31;

function benchFind(i, values) {
  const now = '2026-08-27T12:57:00.000Z';
  return {
    id: `cf-${String(i).padStart(5, '0')}`, title: `Fund ${i}`, description: i % 2 ? 'Bronze, grün patiniert' : 'Silber, gereinigt',
    fundDate: '2026-05-02', fundTime: `${String(i % 24).padStart(2, '0')}:${String(i % 60).padStart(2, '0')}`,
    latitude: 50.5 + (i % 100) * 0.001, longitude: 9.6 + (i % 100) * 0.001, categoryId: 'uncategorized', ownerId: null,
    favorite: false, preciousMetal: false, createdAt: now, updatedAt: now, customFields: values,
  };
}

// The folder's full rewrite of the finds the store holds now, until written.
async function rewriteAll(page) {
  return page.evaluate(async () => {
    const store = await import('/js/store/index.js');
    const { folderReplaceAllFundFiles } = await import('/js/folder/folder-primary.js');
    const finds = await store.getFunds();
    const start = performance.now();
    await folderReplaceAllFundFiles(finds, () => {});
    return { time: performance.now() - start, finds: finds.length };
  });
}

async function fieldDelete(home, hosts) {
  const host = await launchHost({ home });
  hosts.push(host);
  const { page } = host;
  // Two fields, defined the way the settings section does (read the settings, write them whole).
  const fields = await page.evaluate(async () => {
    const store = await import('/js/store/index.js');
    if (store.storageHooks().mode !== 'folder') throw new Error(`the host runs in ${store.storageHooks().mode} mode, not with a device folder`);
    const { createCustomFieldOperations } = await import('/js/settings/custom-field-operations.js');
    const operations = createCustomFieldOperations(store);
    operations.useSettings(await store.getSettings());
    const gone = (await operations.add({ name: 'Fundtiefe', type: 'text' })).field.id;
    const kept = (await operations.add({ name: 'Bodenart', type: 'text' })).field.id;
    return { gone, kept };
  });
  for (let start = 0; start < FINDS; start += SEED_PART) {
    const part = Array.from({ length: Math.min(SEED_PART, FINDS - start) }, (_, k) => {
      const i = start + k;
      return benchFind(i, { [fields.gone]: `${10 + (i % 40)} cm`, [fields.kept]: i % 3 ? 'Lehm' : 'Sand' });
    });
    await page.evaluate(async (finds) => {
      const store = await import('/js/store/index.js');
      await store.saveFunds(finds);
      await store.waitForPendingFundWrites();
    }, part);
  }
  await page.evaluate(installFolderFindsReader);
  // The finds of the folder and those holding a value of the field.
  await page.evaluate(() => {
    window.__folderFieldCount = async (fieldId) => {
      const finds = await window.__folderFinds();
      return { total: finds.length, holding: finds.filter((find) => find.customFields && Object.prototype.hasOwnProperty.call(find.customFields, fieldId)).length };
    };
  });
  const seeded = await page.evaluate((id) => window.__folderFieldCount(id), fields.gone);
  if (seeded.total !== FINDS || seeded.holding !== FINDS) throw new Error(`after seeding the folder holds ${seeded.holding} of ${seeded.total} finds with the value, not ${FINDS}`);

  const rewrites = [await rewriteAll(page)];
  // The delete runs longer than one page call may take: it is started, then waited for.
  await page.evaluate(async (id) => {
    const store = await import('/js/store/index.js');
    const { createCustomFieldOperations } = await import('/js/settings/custom-field-operations.js');
    const operations = createCustomFieldOperations(store);
    operations.useSettings(await store.getSettings());
    window.__deletion = { calls: 0, done: false };
    const state = window.__deletion;
    const start = performance.now();
    operations.remove(id, { onProgress: () => { state.calls += 1; } })
      .then(async (result) => {
        state.returned = performance.now() - start;
        state.finds = result.finds;
        await store.waitForPendingFundWrites();
        state.flushed = performance.now() - start;
      })
      .catch((error) => { state.error = String(error?.stack ?? error); })
      .finally(() => { state.done = true; });
  }, fields.gone);
  let deletion;
  for (;;) {
    deletion = await page.evaluate(() => ({ ...window.__deletion }));
    if (deletion.done) break;
    await delay(1000);
  }
  if (deletion.error) throw new Error(`the delete failed: ${deletion.error}`);
  const after = await page.evaluate(async (ids) => {
    const store = await import('/js/store/index.js');
    const settings = await store.getSettings();
    const stored = (await store.getFunds()).filter((find) => find.customFields && ids.gone in find.customFields).length;
    const kept = (await store.getFunds()).filter((find) => find.customFields?.[ids.kept]).length;
    const definitions = (settings.customFundFields ?? []).map((field) => field.id);
    return { folder: await window.__folderFieldCount(ids.gone), stored, kept, definitions };
  }, fields);
  if (after.folder.total !== FINDS || after.folder.holding || after.stored || after.kept !== FINDS
    || after.definitions.includes(fields.gone) || !after.definitions.includes(fields.kept)) {
    throw new Error(`after the delete: ${JSON.stringify(after)}`);
  }
  rewrites.push(await rewriteAll(page), await rewriteAll(page));
  // Beside: the same change made as one store call, to show what the calls of 200 cost.
  const single = await page.evaluate(async () => {
    const store = await import('/js/store/index.js');
    const finds = (await store.getFunds()).map((find) => ({ ...find, updatedAt: new Date().toISOString() }));
    const start = performance.now();
    await store.saveFunds(finds);
    await store.waitForPendingFundWrites();
    return performance.now() - start;
  });
  const check = await page.evaluate((id) => window.__folderFieldCount(id), fields.gone);
  if (check.total !== FINDS) throw new Error(`after the full rewrites the folder holds ${check.total} finds, not ${FINDS}`);
  return { deletion, single, rewrite: median(rewrites.map((entry) => entry.time)), rewrites: rewrites.map((entry) => entry.time) };
}

async function decoration(home, hosts) {
  // No device folder: the overview is measured, not the folder writes of the seeding.
  const host = await launchHost({ home, folder: false });
  hosts.push(host);
  const { page } = host;
  return page.evaluate(async (rounds) => {
    const store = await import('/js/store/index.js');
    const { showView } = await import('/js/shell/navigation.js');
    const { createCustomFieldOperations } = await import('/js/settings/custom-field-operations.js');
    const operations = createCustomFieldOperations(store);
    operations.useSettings(await store.getSettings());
    const ids = [];
    for (const name of ['Fundtiefe', 'Bodenart', 'Erhaltung']) ids.push((await operations.add({ name, type: 'text' })).field.id);
    const values = ['23 cm', 'lehmiger Sand, steinig', 'gut, leichte Korrosion am Rand'];
    const now = '2026-08-27T12:57:00.000Z';
    await store.saveFunds(Array.from({ length: 20 }, (_, i) => ({
      id: `cd-${String(i).padStart(2, '0')}`, title: `Fund ${i}`, description: 'Bronze, grün patiniert', fundDate: '2026-05-02',
      fundTime: `14:${String(10 + i).padStart(2, '0')}`, yearText: String(1600 + i), categoryId: 'uncategorized', ownerId: null,
      favorite: false, createdAt: now, updatedAt: now, customFields: Object.fromEntries(ids.map((id, k) => [id, `${values[k]} ${i}`])),
    })));
    await globalThis.QuarnelRefreshData();
    showView('overview');
    const settle = (time) => new Promise((done) => setTimeout(done, time));
    await settle(1500);
    const list = document.getElementById('find-list');
    const lines = () => [...list.querySelectorAll('[data-fund-id]')].map((card) => card.querySelectorAll('.find-card__custom-line').length);
    const shown = lines();
    if (shown.length !== 20 || shown.some((count) => count !== 3)) throw new Error(`the overview shows ${JSON.stringify(shown)} field lines per card, not 20 cards of 3`);

    const { renderFunds } = await import('/js/overview/overview-list.js');
    const { cardsDrawn, refreshCustomFieldLines } = await import('/js/overview/custom-field-lines.js');
    // Times until the work returned (script) and until laid out (both change the cards).
    const timed = async (work) => {
      const start = performance.now();
      await work();
      const script = performance.now() - start;
      void list.offsetHeight;
      const laidOut = performance.now() - start;
      // The refresh each drawing starts, and the cards' picture reads, end before the next run.
      await settle(40);
      return { script, laidOut };
    };
    const runs = { render: [], decorate: [], refresh: [] };
    for (let round = -5; round < rounds; round += 1) {
      const times = { render: await timed(() => renderFunds()), decorate: await timed(() => cardsDrawn()), refresh: await timed(() => refreshCustomFieldLines()) };
      if (round >= 0) for (const [name, time] of Object.entries(times)) runs[name].push(time);
    }
    const after = lines();
    if (after.length !== 20 || after.some((count) => count !== 3)) throw new Error(`after the runs the overview shows ${JSON.stringify(after)}`);
    return runs;
  }, ROUNDS);
}

await runBench(async ({ home, hosts }) => {
  const { deletion, single, rewrite, rewrites } = await fieldDelete(home, hosts);
  await hosts.pop().stop();
  // A second home inside the first, so the run's clean-up removes it too.
  const fresh = join(home, 'fresh');
  for (const sub of ['data', 'config', 'cache', 'runtime']) mkdirSync(join(fresh, sub), { recursive: true, mode: 0o700 });
  const cards = await decoration(fresh, hosts);

  console.log(`deleting a field held by ${deletion.finds} finds (${deletion.calls} store calls), until the folder holds them without it: ${ms(deletion.flushed)} (remove returned after ${ms(deletion.returned)})`);
  console.log(`the folder's full rewrite of the same finds: ${ms(rewrite)} (median of ${rewrites.map(ms).join(', ')}); ratio ${(deletion.flushed / rewrite).toFixed(2)} (target ≤ 3)`);
  console.log(`  the same change as one saveFunds of all ${FINDS} finds, until in the folder: ${ms(single)}; the delete ${(deletion.flushed / single).toFixed(2)}× that`);
  const range = (times) => `${ms(Math.min(...times))}–${ms(Math.max(...times))}`;
  for (const part of ['laidOut', 'script']) {
    const of = (name) => cards[name].map((time) => time[part]);
    const [render, decorate, refresh] = ['render', 'decorate', 'refresh'].map((name) => median(of(name)));
    console.log(`page of 20 cards, 3 visible fields, until ${part === 'laidOut' ? 'laid out' : 'returned'}, medians of ${of('render').length}: renderFunds ${ms(render)} (${range(of('render'))}), one decoration run (cardsDrawn) ${ms(decorate)} (${range(of('decorate'))}), a refresh with its settings read ${ms(refresh)} (${range(of('refresh'))})`);
    console.log(`  render and one decoration against the render: ${((render + decorate) / render).toFixed(3)} (target ≤ 1.1); the render holds one decoration run, without it ${ms(render - decorate)}: ${(render / (render - decorate)).toFixed(3)}; refresh against the render ${(refresh / render).toFixed(3)}`);
  }
});
