// The migration archive made through the Backup view's button in the real program: a home with
// 201 finds, pictures of finds and a Coin type, categories, Owners, settings with a Numista key,
// a walk with its accepted and raw track and a timeline answer. The saved ZIP is checked with
// unzip, zipinfo and Python's zipfile; its pictures against the device folder's files. A
// cancelled dialog writes and says nothing; a picture whose file was deleted is left out and
// named, the archive still whole. With Google Drive as the data store the pictures come from
// Drive, and one Drive cannot hand out ends the export with nothing of the archive in the file.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startGoogleStandIn } from '../fakes/google-stand-in.mjs';
import { launchWithDriveMaster } from '../support/drive-steps.mjs';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import {
  archiveName, exportArchive, openBackup, pythonEntry, pythonRead, seed, seedDriveFinds, tool,
} from '../support/migration-steps.mjs';

const FINDS = 203;
const NUMISTA_KEY = 'NUMISTA-SECRET-4711';
describe('migration archive through the Backup view', () => {
  let host;
  let home;
  before(async () => {
    home = makeHome();
    host = await launchHost({ home });
    await seed(host.page, { finds: FINDS, pictures: 3, key: NUMISTA_KEY });
    await openBackup(host.page);
  });
  after(async () => {
    await host?.stop();
    removeHome(home);
  });

  test('the card sits at the end of the Backup view with its two buttons', async () => {
    const card = await host.page.$eval('#view-backup', (view) => ({
      last: view.lastElementChild?.id, title: view.querySelector('#migration-card h3')?.textContent,
      buttons: [...view.querySelectorAll('#migration-card button')].map((button) => button.textContent),
      live: document.getElementById('migration-status').getAttribute('aria-live'),
    }));
    assert.deepEqual(card, {
      last: 'migration-card', title: 'ZIP-Migration Android/Windows', buttons: ['ZIP-Migration erstellen', 'ZIP-Migration wiederherstellen'], live: 'polite',
    });
  });

  test('every record, the walk, the timeline and every picture, in a valid archive', async () => {
    const { page, folderPath } = host;
    assert.deepEqual(await exportArchive(page), { text: 'ZIP-Migration erfolgreich erstellt.', state: 'ok' });
    const file = join(folderPath, archiveName());
    assert.ok(existsSync(file), `${archiveName()} in ${readdirSync(folderPath)}`);
    assert.match(tool('unzip', ['-t', file]), /No errors detected/);
    const info = tool('zipinfo', [file]);
    const { names, docs } = pythonRead(file);
    assert.match(info, new RegExp(`${names.length} files`));

    assert.deepEqual(names.slice(0, 11), [
      'migration-manifest.json', 'Quarnel/data/history.json', 'Quarnel/data/categories.json', 'Quarnel/data/owners.json',
      'Quarnel/data/coin-types.json', 'Quarnel/data/settings.json', 'Quarnel/data/fundgaenge.json',
      'Quarnel/data/funds-manifest.json', 'Quarnel/data/revision.json', 'Quarnel/data-manifest.json', 'Quarnel/images-manifest.json',
    ]);
    const descriptor = docs['migration-manifest.json'];
    const createdAt = descriptor.createdAt;
    assert.deepEqual(descriptor, {
      format: 'quarnel-zip-migration', version: 1, zip64: true, createdAt, fileCount: names.length - 1, fundImages: 3, coinImages: 1, sourceRoot: 'Quarnel',
    });
    assert.ok(createdAt.startsWith(archiveName().slice(18, 28)));

    // Two batches of 200 and 3, in store order, named in the manifest.
    const manifest = docs['Quarnel/data/funds-manifest.json'];
    assert.deepEqual([manifest.count, manifest.batches.map((batch) => batch.count)], [FINDS, [200, FINDS - 200]]);
    const batchNames = names.slice(11, 13);
    assert.deepEqual(batchNames, manifest.batches.map((batch) => `Quarnel/data/funds/${batch.file}`));
    const ids = batchNames.flatMap((name) => docs[name].items.map((find) => find.id));
    assert.deepEqual(ids, Array.from({ length: FINDS }, (_, i) => `find-${String(i).padStart(4, '0')}`));

    assert.deepEqual(docs['Quarnel/data/categories.json'].items.filter((item) => item.id === 'cat-buckles').map((item) => item.name), ['Schnallen']);
    assert.deepEqual(docs['Quarnel/data/owners.json'].items.map((item) => item.name), ['Hof Müller']);
    assert.deepEqual(docs['Quarnel/data/coin-types.json'].items.map((item) => item.id), ['numista:77']);
    for (const name of ['Quarnel/data/categories.json', 'Quarnel/data/settings.json', 'Quarnel/data/revision.json', 'Quarnel/data-manifest.json']) {
      assert.equal(docs[name].createdAt, createdAt, name);
    }
    const walks = docs['Quarnel/data/fundgaenge.json'];
    assert.deepEqual([walks.fundgaenge.map((walk) => walk.id), walks.optimizedTracks.length, walks.rawTracks.length], [['walk-1'], 5, 9]);
    assert.deepEqual(docs['Quarnel/data-manifest.json'].counts, {
      funds: FINDS, coinTypes: 1, categories: docs['Quarnel/data/categories.json'].items.length, owners: 1, fundgaenge: 1, trackPoints: 5, rawTrackPoints: 9,
    });
    assert.equal(docs['Quarnel/data/revision.json'].fundBatches, 2);
    assert.equal(docs['Quarnel/data/history.json'].settings.research['1780'].answer, 'Maria Theresia starb.');

    // No Numista key anywhere in the archive.
    const bytes = readFileSync(file);
    assert.equal(bytes.indexOf(NUMISTA_KEY), -1);
    assert.equal(bytes.indexOf('numistaApiKey'), -1);

    // Pictures after the batches, find pictures first, each the device folder's file byte for byte.
    const images = docs['Quarnel/images-manifest.json'];
    const pictureNames = [
      ...images.fundImages.map((entry) => `Quarnel/fund-images/${entry.file}`),
      ...images.coinImages.map((entry) => `Quarnel/coin-images/${entry.file}`),
    ];
    assert.deepEqual(names.slice(13), pictureNames);
    const folderFiles = ['fund-images', 'coin-images'].flatMap((folder) =>
      readdirSync(join(folderPath, 'Quarnel', folder)).map((name) => `Quarnel/${folder}/${name}`));
    assert.deepEqual([...pictureNames].sort(), folderFiles.sort());
    for (const name of pictureNames) {
      const entry = pythonEntry(file, name);
      assert.ok(entry.equals(readFileSync(join(folderPath, name))), name);
      assert.equal([...images.fundImages, ...images.coinImages].find((image) => name.endsWith(`/${image.file}`)).size, entry.length);
    }
  });

  test('a picture deleted from the device folder is left out and named; the archive stays whole', async () => {
    const { page, folderPath } = host;
    const file = join(folderPath, archiveName());
    rmSync(file, { force: true });
    rmSync(join(folderPath, 'Quarnel', 'fund-images', 'pic-1.jpg'));
    assert.deepEqual(await exportArchive(page), {
      text: 'ZIP-Migration erstellt, aber 1 Bild fehlt und ist nicht enthalten: pic-1.jpg', state: 'error',
    });
    assert.match(tool('unzip', ['-t', file]), /No errors detected/);
    const { names, docs } = pythonRead(file);
    assert.deepEqual(names.filter((name) => name.includes('-images/')), ['Quarnel/fund-images/pic-0.jpg', 'Quarnel/fund-images/pic-2.jpg', `Quarnel/coin-images/${docs['Quarnel/images-manifest.json'].coinImages[0].file}`]);
    assert.deepEqual(docs['Quarnel/images-manifest.json'].fundImages.map((entry) => entry.file), ['pic-0.jpg', 'pic-2.jpg']);
    assert.deepEqual([docs['migration-manifest.json'].fundImages, docs['migration-manifest.json'].fileCount], [2, names.length - 1]);
  });
});

test('a cancelled save dialog writes nothing and says nothing', async () => {
  const home = makeHome();
  const host = await launchHost({ home, env: { QUARNEL_PICK_CANCEL: '1' } });
  try {
    await seed(host.page, { finds: 2, pictures: 1, key: NUMISTA_KEY });
    await openBackup(host.page);
    await host.page.evaluate(async () => {
      const { PAGE_EVENTS } = await import('/js/page-events.js');
      window.migrationStatus = [];
      document.getElementById('migration-status').addEventListener(PAGE_EVENTS.status, (event) => window.migrationStatus.push(event.detail.text));
    });
    assert.deepEqual(await exportArchive(host.page), { text: '', state: '' });
    assert.deepEqual(await host.page.evaluate(() => window.migrationStatus), []);
    assert.deepEqual(readdirSync(host.folderPath).filter((name) => name.endsWith('.zip') || name.endsWith('.crswap')), []);
  } finally {
    await host.stop();
    removeHome(home);
  }
});

describe('migration archive with Google Drive as the data store', () => {
  let google;
  let home;
  let host;
  before(async () => {
    google = await startGoogleStandIn();
    google.reset();
    home = makeHome();
    host = await launchWithDriveMaster(google, home, launchHost);
    await seedDriveFinds(host.page);
    await openBackup(host.page);
  });
  after(async () => {
    await host?.stop();
    if (home) removeHome(home);
    await google?.close();
  });

  test('pictures from Drive byte for byte, the empty timeline, Drive named as the source', async () => {
    const { page, folderPath } = host;
    assert.deepEqual(await exportArchive(page), { text: 'ZIP-Migration erfolgreich erstellt.', state: 'ok' });
    const file = join(folderPath, archiveName());
    assert.match(tool('unzip', ['-t', file]), /No errors detected/);
    const { names, docs } = pythonRead(file);
    const revision = docs['Quarnel/data/revision.json'];
    assert.deepEqual([revision.master, revision.sourceMaster], ['google-drive', 'google-sheets']);
    assert.deepEqual(docs['Quarnel/data/history.json'], { format: 'quarnel-history', version: 1, events: [], settings: { research: {} }, updatedAt: null });
    const images = docs['Quarnel/images-manifest.json'];
    assert.deepEqual([images.fundImages.map((entry) => entry.id).sort(), images.coinImages.length], [['dpic-1', 'dpic-2'], 1]);
    const pictures = names.filter((name) => name.includes('-images/'));
    assert.equal(pictures.length, 3);
    for (const name of pictures) {
      const drive = google.drive.find(name);
      assert.ok(drive, `${name} in Drive`);
      assert.ok(pythonEntry(file, name).equals(Buffer.from(google.drive.content(drive.id))), name);
    }
    rmSync(file);
  });

  test('a picture Drive cannot hand out ends the export, nothing of the archive in the file', async () => {
    const { page, folderPath } = host;
    const missing = google.drive.find('Quarnel/fund-images/dpic-2.jpg');
    const fault = google.faults.fail({ op: 'files.download', when: (request) => request.fileId === missing.id }, { error: 404, times: 20 });
    try {
      assert.deepEqual(await exportArchive(page), { text: 'Bild fehlt: dpic-2.jpg', state: 'error' });
    } finally {
      google.faults.remove(fault);
    }
    // The dialog leaves the chosen file empty; nothing of the archive reached it.
    const left = readdirSync(folderPath).filter((name) => name.endsWith('.zip') || name.endsWith('.crswap'));
    assert.deepEqual(left.map((name) => [name, statSync(join(folderPath, name)).size]), left.length ? [[archiveName(), 0]] : []);
  });
});
