// The migration archive restored in the real program: a home with 201+ finds, pictures of finds
// and a Coin type, categories, Owners, settings, a walk with its accepted and raw track and a
// timeline answer is exported; a fresh home with an empty device folder restores it through the
// open dialog. Declining first leaves every file and record as it was and does not restart;
// after the restore the page starts anew, and after a restart without the engine's databases the
// device folder, file by file, and every record equal the exported home's.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startGoogleStandIn } from '../fakes/google-stand-in.mjs';
import { googleEnvironment, launchWithDriveMaster, startedWith } from '../support/drive-steps.mjs';
import { dropEngineDatabases, launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import {
  archiveName, exportArchive, folderContent, openBackup, records, restoreArchive, seed, seedDriveFinds, statusOf, tool,
} from '../support/migration-steps.mjs';
import { waitFor } from '../support/wait.mjs';

const FINDS = 205;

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

describe('migration archive with Google Drive as the data store', () => {
  let google;
  let home;
  let archive;
  let exported;
  before(async () => {
    google = await startGoogleStandIn();
    google.reset();
    home = makeHome();
    const host = await launchWithDriveMaster(google, home, launchHost);
    try {
      await seedDriveFinds(host.page);
      await openBackup(host.page);
      assert.deepEqual(await exportArchive(host.page), { text: 'ZIP-Migration erfolgreich erstellt.', state: 'ok' });
      archive = join(host.folderPath, archiveName());
      exported = await records(host.page);
      // After the export the data set moves on: a find and a picture more, one picture less.
      await host.page.evaluate(async () => {
        const store = await import('/js/store/index.js');
        await store.saveFund({ id: 'd-3', title: 'Später', categoryId: 'other' });
        await store.deleteImage('dpic-2');
        const canvas = document.createElement('canvas');
        canvas.width = 50;
        canvas.height = 50;
        await store.saveImage({ id: 'dpic-3', fundId: 'd-3', blob: await new Promise((done) => canvas.toBlob(done, 'image/jpeg')), order: 0, mimeType: 'image/jpeg' });
        await store.waitForPendingFundWrites();
      });
    } finally {
      await host.stop();
    }
  });
  after(async () => {
    if (home) removeHome(home);
    await google?.close();
  });

  // The Drive pictures by name and content, and the workbook's finds and Drive state.
  function driveHeld() {
    const nodes = [];
    const flatten = (node) => {
      nodes.push(node);
      for (const child of node.children ?? []) flatten(child);
    };
    flatten(google.drive.tree());
    const pictures = {};
    for (const folder of ['fund-images', 'coin-images']) {
      const listed = google.drive.find(`Quarnel/${folder}`);
      const node = listed && nodes.find((candidate) => candidate.id === listed.id);
      for (const item of (node?.children ?? []).filter((child) => !child.trashed)) {
        pictures[`${folder}/${item.name}`] = createHash('sha1').update(Buffer.from(google.drive.content(item.id))).digest('hex');
      }
    }
    const workbook = nodes.find((node) => node.mimeType === 'application/vnd.google-apps.spreadsheet');
    return { pictures, finds: google.sheets.cells(workbook.id, 'Funde'), meta: google.sheets.cells(workbook.id, 'Meta') };
  }

  test('a failed workbook write replaces and deletes no Drive picture; the restore then brings the archive back', async () => {
    const host = await launchHost({ home, env: googleEnvironment(google, home, { QUARNEL_PICK_PATH: archive }) });
    try {
      await startedWith(host.page, 'drive');
      await openBackup(host.page);
      const before = driveHeld();
      assert.ok(before.pictures['fund-images/dpic-3.jpg'] && !before.pictures['fund-images/dpic-2.jpg']);
      const refused = google.faults.fail({ api: 'sheets', kind: 'write', client: 'page' }, { error: 400, times: 50 });
      await restoreArchive(host.page, true);
      google.faults.remove(refused);
      assert.equal((await statusOf(host.page)).state, 'error');
      const failed = driveHeld();
      // Only the picture the Drive lacked was uploaded; nothing else changed.
      const { 'fund-images/dpic-2.jpg': added, ...kept } = failed.pictures;
      assert.ok(added);
      assert.deepEqual([kept, failed.finds, failed.meta], [before.pictures, before.finds, before.meta]);

      await restoreArchive(host.page, true);
      await waitFor(() => host.page.evaluate(() => window.restartsSeen > 0 && document.documentElement.dataset.ready === 'true'), 'the page started anew', 60_000);
      const restored = driveHeld();
      assert.deepEqual(Object.keys(restored.pictures).sort(), ['coin-images', 'fund-images'].flatMap((folder) => Object.keys(before.pictures).filter((name) => name.startsWith(folder)))
        .filter((name) => name !== 'fund-images/dpic-3.jpg').concat('fund-images/dpic-2.jpg').sort());
      const held = await records(host.page);
      // Coin pictures by their type and side: Drive names them after the type.
      const coin = (rows) => rows.map((image) => [image.coinTypeId, image.role]);
      assert.deepEqual([held.funds.map((find) => find.id), held.images.map((image) => image.id), coin(held.coinImages)], [['d-1', 'd-2'], ['dpic-1', 'dpic-2'], coin(exported.coinImages)]);
      assert.equal(await host.page.evaluate(() => localStorage.getItem('quarnel.workingCacheMaster')), 'drive');
    } finally {
      await host.stop();
    }
  });

  test('an archive from Google Drive restores into a device folder', async () => {
    const local = makeHome();
    try {
      const first = await launchHost({ home: local });
      const folderPath = first.folderPath;
      await first.stop();
      const host = await launchHost({ home: local, env: { QUARNEL_PICK_PATH: archive } });
      try {
        await openBackup(host.page);
        await restoreArchive(host.page, true);
        await waitFor(() => host.page.evaluate(() => window.restartsSeen > 0 && document.documentElement.dataset.ready === 'true'), 'the page started anew', 60_000);
        const held = await records(host.page);
        const coin = (rows) => rows.map((image) => [image.coinTypeId, image.role]);
        assert.deepEqual([held.funds, held.coinTypes, held.images.map((image) => image.id), coin(held.coinImages)], [exported.funds, exported.coinTypes, ['dpic-1', 'dpic-2'], coin(exported.coinImages)]);
        const folder = folderContent(folderPath);
        assert.equal(Object.keys(folder.pictures).length, 3);
        assert.deepEqual(folder.left, []);
      } finally {
        await host.stop();
      }
    } finally {
      removeHome(local);
    }
  });
});
