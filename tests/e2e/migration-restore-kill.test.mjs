// A migration archive restore killed at random moments, twenty times, in the real program: the
// home holds an old data set, the archive a new one (other finds, pictures of the same names but
// other content, new pictures). After each kill (every other time with the engine's databases
// dropped as a hard kill may) the program starts again; its device folder and its records then
// hold wholly the old or wholly the new data set, never a mix, and nothing staged is left.
import assert from 'node:assert/strict';
import { cpSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { dropEngineDatabases, launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import { press } from '../support/page-actions.mjs';
import { archiveName, exportArchive, folderContent, openBackup, records, restoreArchive, seed } from '../support/migration-steps.mjs';
import { waitFor } from '../support/wait.mjs';

const ROUNDS = 20;

// What decides which data set a home holds: the device folder's content and the page's finds,
// pictures and walks.
async function dataSet(host) {
  const held = await records(host.page);
  const { numistaApiKey, revision, ...rest } = held;
  // The device folder chosen at the first start (a launch with the archive as the dialog's answer
  // names the archive as its folder path).
  return { folder: folderContent(join(home, 'Geraeteordner')), records: rest };
}

let sourceHome;
let home;
let template;
let archive;
before(async () => {
  sourceHome = makeHome();
  const source = await launchHost({ home: sourceHome });
  await seed(source.page, { finds: 640, pictures: 30, key: 'NUMISTA-SOURCE', shade: 15 });
  await openBackup(source.page);
  assert.equal((await exportArchive(source.page)).state, 'ok');
  archive = join(source.folderPath, archiveName());
  await source.stop();

  home = makeHome();
  const old = await launchHost({ home });
  await seed(old.page, { finds: 40, pictures: 4, key: 'NUMISTA-HERE' });
  // The seed puts the raw track straight into the walk stores: the folder's walk snapshot is
  // written from them, so the old data set is whole in the folder too.
  await old.page.evaluate(async () => {
    await (await import('/js/folder/index.js')).flushFolderWrites();
    await (await import('/js/folder/folder-writes.js')).flushWalkFiles();
  });
  await old.stop();
  // The home as it is before every round: engine profile and device folder.
  template = `${home}-template`;
  cpSync(home, template, { recursive: true });
});
after(() => {
  removeHome(sourceHome);
  removeHome(home);
  rmSync(template, { recursive: true, force: true });
});

function resetHome() {
  rmSync(home, { recursive: true, force: true });
  cpSync(template, home, { recursive: true });
}

const launch = () => launchHost({ home, env: { QUARNEL_PICK_PATH: archive } });

test('a restore killed at any moment leaves wholly the old or wholly the new data set', async () => {
  // The two data sets, and how long an uninterrupted restore takes here.
  let host = await launch();
  const oldSet = await dataSet(host);
  await openBackup(host.page);
  const started = Date.now();
  await restoreArchive(host.page, true);
  await waitFor(() => host.page.evaluate(() => window.restartsSeen > 0 && document.documentElement.dataset.ready === 'true'), 'the page started anew', 120_000);
  const duration = Date.now() - started;
  const newSet = await dataSet(host);
  await host.stop();
  assert.notDeepEqual(newSet, oldSet);
  assert.equal(newSet.records.funds.length, 640);

  const outcomes = { old: 0, new: 0 };
  for (let round = 0; round < ROUNDS; round += 1) {
    resetHome();
    host = await launch();
    await openBackup(host.page);
    await host.page.evaluate(() => {
      window.confirm = () => true;
    });
    await press(host.page, '#migration-restore');
    // Half of the kills fall in the first half, where the pictures are copied and staged.
    const span = round % 4 < 2 ? duration / 2 : duration * 1.2;
    await new Promise((done) => setTimeout(done, Math.floor(Math.random() * span)));
    await host.stop('SIGKILL');
    if (round % 2 === 1) dropEngineDatabases(home);

    // The stored folder may be gone with the engine's databases: the start then asks for it.
    host = await launchHost({ home });
    try {
      const held = await dataSet(host);
      // The number of finds tells which set it must wholly be.
      const side = held.records.funds.length === newSet.records.funds.length ? 'new' : 'old';
      const wanted = side === 'old' ? oldSet : newSet;
      // Named by part, so a mix says where it lies.
      const differing = ['folder', 'records'].flatMap((part) => Object.keys(wanted[part])
        .filter((key) => JSON.stringify(held[part][key]) !== JSON.stringify(wanted[part][key]))
        .map((key) => `${part}.${key}: ${JSON.stringify(held[part][key]).slice(0, 600)} instead of ${JSON.stringify(wanted[part][key]).slice(0, 600)}`));
      assert.deepEqual(differing, [], `round ${round} (${side} finds, databases ${round % 2 === 1 ? 'dropped' : 'kept'}): neither wholly the old nor wholly the new data set`);
      assert.deepEqual(held.folder.left, [], `round ${round}: staging or journal left`);
      outcomes[side] += 1;
    } finally {
      await host.stop();
    }
  }
  console.log(`restore killed ${ROUNDS} times within ${duration} ms: ${outcomes.old} × old data set, ${outcomes.new} × new data set`);
});
