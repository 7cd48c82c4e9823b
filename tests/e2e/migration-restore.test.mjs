// The migration archive restored in the real program: a home with 201+ finds, pictures of finds
// and a Coin type, categories, Owners, settings, a walk with its accepted and raw track and a
// timeline answer is exported; a fresh home with an empty device folder restores it through the
// open dialog. Declining first leaves every file and record as it was and does not restart;
// after the restore the page starts anew, and after a restart without the engine's databases the
// device folder, file by file, and every record equal the exported home's.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { dropEngineDatabases, launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import { press } from '../support/page-actions.mjs';
import { archiveName, exportArchive, openBackup, seed, statusOf, tool } from '../support/migration-steps.mjs';
import { waitFor } from '../support/wait.mjs';

const FINDS = 205;

// Every record the page holds, in a form two homes can be compared in.
function records(page) {
  return page.evaluate(async () => {
    const store = await import('/js/store/index.js');
    const archive = await import('/js/walks/track-archive-db.js');
    const { readHistory } = await import('/js/history/history-store.js');
    const byId = (rows) => [...rows].sort((a, b) => String(a.id).localeCompare(String(b.id)));
    const { numistaApiKey, storageMode, ...settings } = await store.getSettings();
    const walks = await globalThis.QuarnelFundgaenge.getFundgaenge();
    const tracks = {};
    for (const walk of walks) tracks[walk.id] = await globalThis.QuarnelFundgaenge.getFundgangTrack(walk.id);
    const raw = (await archive.readAllRaw()).map((record) => [record.fundgangId, record.points.map((point) => [point.time, point.latitude, point.longitude])]);
    const pictures = (rows) => byId(rows).map(({ id, fundId, coinTypeId, folderFile, mimeType, order, role }) => ({ id, fundId, coinTypeId, folderFile, mimeType, order, role }));
    const state = await store.getSyncState();
    return {
      funds: byId(await store.getFunds()),
      coinTypes: byId(await store.getCoinTypes()),
      categories: byId(await store.getCategories()),
      owners: byId(await store.getOwners()),
      settings,
      images: pictures(await store.getAllImageMetadata()),
      coinImages: pictures(await store.getAllCoinImageMetadata()),
      walks: byId(walks),
      tracks,
      raw,
      history: await readHistory(),
      revision: state.revision,
      numistaApiKey,
    };
  });
}

const hash = (path) => createHash('sha1').update(readFileSync(path)).digest('hex');

// The device folder's pictures by name and content, and its documents without the fields that
// name the time, the device or the writer.
function folderContent(folderPath) {
  const root = join(folderPath, 'Quarnel');
  const json = (path) => (existsSync(join(root, path)) ? JSON.parse(readFileSync(join(root, path), 'utf8')) : null);
  const pictures = {};
  for (const folder of ['fund-images', 'coin-images']) {
    const names = existsSync(join(root, folder)) ? readdirSync(join(root, folder)) : [];
    for (const name of names) pictures[`${folder}/${name}`] = hash(join(root, folder, name));
  }
  const manifest = json('data/funds-manifest.json') ?? { batches: [] };
  const finds = manifest.batches.flatMap((batch) => json(`data/funds/${batch.file}`).items);
  const { numistaApiKey, ...settings } = json('data/settings.json')?.value ?? {};
  const index = json('images-manifest.json') ?? { fundImages: [], coinImages: [] };
  const entries = (list) => list.map((entry) => [entry.id, entry.file, entry.size, entry.mimeType]);
  return {
    pictures,
    finds,
    count: [manifest.count, json('data/revision.json')?.revision],
    lists: ['categories', 'owners', 'coin-types'].map((name) => json(`data/${name}.json`)?.items),
    settings,
    numistaApiKey,
    index: [entries(index.fundImages), entries(index.coinImages)],
    history: json('data/history.json'),
    left: existsSync(root) ? readdirSync(root).filter((name) => name.startsWith('restore-')) : [],
  };
}

// Presses the restore button with the question answered; resolves once the operation ended.
async function restoreArchive(page, answer) {
  await page.evaluate((yes) => {
    window.restoreQuestions = [];
    window.confirm = (text) => {
      window.restoreQuestions.push(text);
      return yes;
    };
    window.restartsSeen = 0;
    new MutationObserver(() => {
      if (document.documentElement.dataset.ready === 'false') window.restartsSeen += 1;
    }).observe(document.documentElement, { attributes: true, attributeFilter: ['data-ready'] });
  }, answer);
  await press(page, '#migration-restore');
  await waitFor(() => page.evaluate(() => window.restoreQuestions.length > 0 && !document.getElementById('migration-restore').disabled), 'the restore', 180_000);
  return page.evaluate(() => window.restoreQuestions);
}

describe('migration archive restored into a fresh home', () => {
  let source;
  let sourceHome;
  let archive;
  let exported;
  let exportedFolder;
  let home;
  let folderPath;
  before(async () => {
    sourceHome = makeHome();
    source = await launchHost({ home: sourceHome });
    await seed(source.page, { finds: FINDS, pictures: 4, key: 'NUMISTA-SOURCE' });
    await openBackup(source.page);
    assert.deepEqual(await exportArchive(source.page), { text: 'ZIP-Migration erfolgreich erstellt.', state: 'ok' });
    archive = join(source.folderPath, archiveName());
    assert.match(tool('unzip', ['-t', archive]), /No errors detected/);
    exported = await records(source.page);
    await source.page.evaluate(async () => (await import('/js/folder/index.js')).flushFolderWrites());
    exportedFolder = folderContent(source.folderPath);
    await source.stop();

    // A fresh home: its device folder chosen at the first start, empty of finds; this device's
    // own Numista key. The next start's open dialog answers with the archive.
    home = makeHome();
    const first = await launchHost({ home });
    folderPath = first.folderPath;
    await first.page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      await store.saveSettings({ ...(await store.getSettings()), numistaApiKey: 'NUMISTA-HERE' });
      await (await import('/js/folder/index.js')).flushFolderWrites();
    });
    await first.stop();
  });
  after(async () => {
    removeHome(sourceHome);
    removeHome(home);
  });

  test('declining changes nothing; the restore brings every file and record over', async () => {
    let host = await launchHost({ home, env: { QUARNEL_PICK_PATH: archive } });
    try {
      await openBackup(host.page);
      const before = folderContent(folderPath);
      const recordsBefore = await records(host.page);
      const questions = await restoreArchive(host.page, false);
      assert.deepEqual(questions, [`${FINDS} Funde, 5 Bilder und 1 Fundgänge vollständig wiederherstellen?`]);
      assert.deepEqual(await statusOf(host.page), { text: '', state: 'neutral' });
      assert.deepEqual(folderContent(folderPath), before);
      assert.deepEqual(await records(host.page), recordsBefore);
      assert.equal(await host.page.evaluate(() => window.restartsSeen), 0);

      await restoreArchive(host.page, true);
      await waitFor(() => host.page.evaluate(() => window.restartsSeen > 0 && document.documentElement.dataset.ready === 'true'), 'the page started anew', 60_000);
      const restored = await records(host.page);
      assert.deepEqual({ ...restored, numistaApiKey: null }, { ...exported, numistaApiKey: null });
      assert.equal(restored.numistaApiKey, 'NUMISTA-HERE');
      assert.equal(await host.page.evaluate(async () => (await (await import('/js/store/index.js')).getSyncState()).lastSyncSource), 'ZIP-Migration');
    } finally {
      await host.stop();
    }

    // The device folder alone holds it all: the engine's databases dropped, the page reads it in.
    assert.ok(dropEngineDatabases(home) > 0);
    const folder = folderContent(folderPath);
    assert.deepEqual({ ...folder, numistaApiKey: null }, { ...exportedFolder, numistaApiKey: null });
    assert.deepEqual(folder.left, []);
    assert.ok(!existsSync(join(folderPath, 'Quarnel', 'restore-staging')));
    host = await launchHost({ home });
    try {
      const again = await records(host.page);
      assert.deepEqual({ ...again, numistaApiKey: null, revision: null }, { ...exported, numistaApiKey: null, revision: null });
    } finally {
      await host.stop();
    }
    assert.equal(Object.keys(folder.pictures).length, 5);
  });
});
