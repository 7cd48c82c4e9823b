// Shared steps of the migration archive tests in the real program: a home seeded with finds,
// pictures, a Coin type, a walk with raw points and a timeline answer; the card's buttons; the
// saved archive read with Python's zipfile; the device folder and the records compared.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { press } from './page-actions.mjs';
import { waitFor } from './wait.mjs';

export const T0 = Date.UTC(2026, 4, 2, 8);

// shade: shifts the pictures' colours, so two homes seeded alike hold pictures of other content.
export async function seed(page, { finds, pictures, key, shade = 0 }) {
  await page.evaluate(async (count, pictureCount, numistaKey, t0, hueShift) => {
    const store = await import('/js/store/index.js');
    const jpeg = async (hue) => {
      const canvas = document.createElement('canvas');
      canvas.width = 320;
      canvas.height = 240;
      const context = canvas.getContext('2d');
      context.fillStyle = `hsl(${hue}, 60%, 50%)`;
      context.fillRect(0, 0, 320, 240);
      context.fillStyle = '#fff';
      context.fillText(`Bild ${hue}`, 20, 20);
      return new Promise((done) => canvas.toBlob(done, 'image/jpeg', 0.9));
    };
    await store.saveCategory({ id: 'cat-buckles', name: 'Schnallen' });
    await store.saveOwner({ id: 'owner-a', name: 'Hof Müller' });
    await store.saveSettings({ ...(await store.getSettings()), numistaApiKey: numistaKey });
    await store.saveCoinType({ id: 'numista:77', sourceKey: 'numista:77', title: '1 Kreuzer', years: '1780' });
    await store.saveFunds(Array.from({ length: count }, (_, i) => ({
      id: `find-${String(i).padStart(4, '0')}`, title: `Fund ${i}`, categoryId: 'cat-buckles', ownerId: 'owner-a', fundDate: '2024-05-01',
      ...(i === 0 ? { coinTypeId: 'numista:77' } : {}),
    })));
    for (let i = 0; i < pictureCount; i += 1) {
      await store.saveImage({ id: `pic-${i}`, fundId: `find-000${i}`, blob: await jpeg(i * 70 + hueShift), order: 0, filename: `pic-${i}.jpg`, mimeType: 'image/jpeg' });
    }
    await store.saveCoinImage({ id: 'coin-front', coinTypeId: 'numista:77', role: 'obverse', blob: await jpeg(200), mimeType: 'image/jpeg' });
    // A walk with its accepted track, and the raw track in the archive.
    const walk = {
      id: 'walk-1', startedAt: '2026-05-02T08:00:00Z', endedAt: '2026-05-02T11:00:00Z', ownerId: null, trackingEnabled: true,
      startLatitude: 50.1, startLongitude: 8.6, endLatitude: 50.2, endLongitude: 8.7, importedCount: 0, source: 'android', trimStartSec: 0, trimEndSec: 0,
    };
    const points = (n) => Array.from({ length: n }, (_, i) => ({
      id: `walk-1:${String(i).padStart(6, '0')}`, fundgangId: 'walk-1', sequence: i, time: t0 + i * 1000, latitude: 50.1 + i * 1e-4, longitude: 8.6, accuracy: 4, altitude: null,
    }));
    await globalThis.QuarnelFundgaenge.saveFundgang(walk, points(5));
    await (await import('/js/walks/track-archive.js')).restoreRawTracks(points(9));
    await (await import('/js/history/history-store.js')).saveResearch(1780, { prompt: 'Was geschah 1780?', answer: 'Maria Theresia starb.' });
  }, finds, pictures, key, T0, shade);
}

// Two finds, a Coin type, two find pictures and a coin picture, for Google Drive as the data store.
export async function seedDriveFinds(page) {
  await page.evaluate(async () => {
    const store = await import('/js/store/index.js');
    const jpeg = async (hue) => {
      const canvas = document.createElement('canvas');
      canvas.width = 200;
      canvas.height = 150;
      const context = canvas.getContext('2d');
      context.fillStyle = `hsl(${hue}, 60%, 50%)`;
      context.fillRect(0, 0, 200, 150);
      return new Promise((done) => canvas.toBlob(done, 'image/jpeg', 0.9));
    };
    await store.saveCoinType({ id: 'numista:9', sourceKey: 'numista:9', title: 'Denar', years: '200' });
    await store.saveFunds([{ id: 'd-1', title: 'Denar', categoryId: 'coins', coinTypeId: 'numista:9' }, { id: 'd-2', title: 'Fibel', categoryId: 'other' }]);
    await store.saveImage({ id: 'dpic-1', fundId: 'd-1', blob: await jpeg(10), order: 0, mimeType: 'image/jpeg' });
    await store.saveImage({ id: 'dpic-2', fundId: 'd-2', blob: await jpeg(120), order: 0, mimeType: 'image/jpeg' });
    await store.saveCoinImage({ id: 'dcoin', coinTypeId: 'numista:9', role: 'obverse', blob: await jpeg(240), mimeType: 'image/jpeg' });
  });
}

export async function openBackup(page) {
  await press(page, '.app-nav [data-nav-view="backup"]');
  await waitFor(() => page.$eval('#view-backup', (view) => !view.hidden), 'the Backup view');
}

export const statusOf = (page) => page.$eval('#migration-status', (line) => ({ text: line.textContent, state: line.dataset.state ?? '' }));

// Presses the button and waits for the end: the button usable again.
export async function exportArchive(page) {
  await page.evaluate(() => {
    const button = document.getElementById('migration-create');
    window.migrationButton = [];
    new MutationObserver(() => window.migrationButton.push(button.disabled)).observe(button, { attributes: true, attributeFilter: ['disabled'] });
  });
  await press(page, '#migration-create');
  await waitFor(() => page.evaluate(() => window.migrationButton.length >= 2 && !document.getElementById('migration-create').disabled), 'the export', 180_000);
  return statusOf(page);
}

export const archiveName = () => `Quarnel-Migration-${new Date().toISOString().slice(0, 10)}.zip`;
export const tool = (name, args) => execFileSync(name, args, { encoding: 'utf8', maxBuffer: 64 << 20 });

// Python's zipfile on the archive: testzip, then every entry's name and the JSON documents.
export function pythonRead(file) {
  const script = [
    'import json, sys, zipfile',
    'z = zipfile.ZipFile(sys.argv[1])',
    'assert z.testzip() is None',
    'names = z.namelist()',
    'assert all(i.compress_type == 0 and i.flag_bits & 0x800 for i in z.infolist())',
    'docs = {n: json.loads(z.read(n)) for n in names if n.endswith(".json")}',
    'print(json.dumps({"names": names, "docs": docs}))',
  ].join('\n');
  return JSON.parse(tool('python3', ['-c', script, file]));
}

export function pythonEntry(file, name) {
  return execFileSync('python3', ['-c', 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))', file, name], { maxBuffer: 64 << 20 });
}

// Every record the page holds, in a form two homes can be compared in.
export function records(page) {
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
      // Google Drive as the data store keeps no timeline.
      history: await readHistory().catch(() => null),
      revision: state.revision,
      numistaApiKey,
    };
  });
}

const hash = (path) => createHash('sha1').update(readFileSync(path)).digest('hex');

// The device folder's pictures by name and content, and its documents without the fields that
// name the time, the device or the writer.
export function folderContent(folderPath) {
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
export async function restoreArchive(page, answer) {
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
