// Walks with the device folder on disk: a walk snapshot put into the folder by another program
// fills the walk stores, and a walk whose save returned survives a kill that takes the engine's
// whole database with it.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { dropEngineDatabases, launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';

const T0 = Date.UTC(2026, 4, 2, 8);
const walk = (id, extra = {}) => ({
  id, startedAt: '2026-05-02T08:00:00Z', endedAt: '2026-05-02T11:00:00Z', ownerId: null, trackingEnabled: true, startLatitude: 50.1,
  startLongitude: 8.6, endLatitude: 50.2, endLongitude: 8.7, importedCount: 0, source: 'android', trimStartSec: 0, trimEndSec: 0, ...extra,
});
const trackPoints = (id, n) => Array.from({ length: n }, (_, i) => ({
  id: `${id}:${String(i).padStart(6, '0')}`, fundgangId: id, sequence: i, time: T0 + i * 1000, latitude: 50.1 + i * 1e-4, longitude: 8.6, accuracy: 4, altitude: null,
}));

const walksInPage = (page) => page.evaluate(async () => {
  const walks = await globalThis.QuarnelFundgaenge.getFundgaenge();
  const tracks = await globalThis.QuarnelFundgaenge.getFundgangTracks(walks.map((w) => w.id));
  return walks.map((w) => [w.id, tracks.get(w.id)?.length ?? 0]).sort();
});

test('a walk snapshot in the folder fills the walk stores at start', async () => {
  const home = makeHome();
  const folder = join(home, 'Fundordner');
  mkdirSync(join(folder, 'Quarnel', 'data'), { recursive: true });
  writeFileSync(join(folder, 'Quarnel', 'data', 'fundgaenge.json'), JSON.stringify({
    format: 'quarnel-fundgaenge-backup', version: 3, createdAt: '2026-05-03T00:00:00Z',
    fundgaenge: [walk('android-1'), walk('android-2')], optimizedTracks: trackPoints('android-1', 7), rawTracks: trackPoints('android-2', 3),
    counts: { fundgaenge: 2, trackPoints: 7, rawTrackPoints: 3 },
  }));
  writeFileSync(join(folder, 'Quarnel', 'data', 'revision.json'), JSON.stringify({ format: 'quarnel-revision', version: 3, revision: 1 }));
  let host = null;
  try {
    host = await launchHost({ home, env: { QUARNEL_PICK_PATH: folder } });
    assert.deepEqual(await walksInPage(host.page), [['android-1', 7], ['android-2', 0]]);
    const raw = await host.page.evaluate(async () => (await import('/js/walks/index.js')).trackArchive.rawTrack('android-2'));
    assert.equal(raw.length, 3);
  } finally {
    await host?.stop();
    removeHome(home);
  }
});

test('a walk saved before a kill that took the engine\'s database is back after the restart', async () => {
  const home = makeHome();
  const folder = join(home, 'Fundordner');
  mkdirSync(folder);
  let host = null;
  try {
    host = await launchHost({ home, env: { QUARNEL_PICK_PATH: folder } });
    await host.page.evaluate(async () => {
      const T = Date.UTC(2026, 4, 2, 8);
      const list = Array.from({ length: 5000 }, (_, i) => ({ time: T + i * 1000, lat: 50.1 + i * 1e-5, lng: 8.6, accuracy: 5 }));
      await globalThis.QuarnelFundgaenge.saveFundgang({ id: 'w-kill', startedAt: '2026-05-02T08:00:00Z', endedAt: '2026-05-02T10:00:00Z', trimStartSec: 12 }, list);
    });
    await host.stop('SIGKILL');
    dropEngineDatabases(home);

    // The folder prompt comes back with an empty engine; the launcher chooses the same folder.
    host = await launchHost({ home, env: { QUARNEL_PICK_PATH: folder } });
    await host.page.waitForFunction(async () => (await globalThis.QuarnelFundgaenge.getFundgaenge()).length > 0, { timeout: 30_000 });
    assert.deepEqual(await walksInPage(host.page), [['w-kill', 5000]]);
    const kept = await host.page.evaluate(async () => (await globalThis.QuarnelFundgaenge.getFundgang('w-kill')).trimStartSec);
    assert.equal(kept, 12);
    const inFolder = JSON.parse(readFileSync(join(folder, 'Quarnel', 'data', 'fundgaenge-journal.json'), 'utf8'));
    assert.ok(Array.isArray(inFolder.changes));
  } finally {
    await host?.stop('SIGKILL');
    removeHome(home);
  }
});
