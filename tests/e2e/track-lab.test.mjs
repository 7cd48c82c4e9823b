// The track lab window with the device folder on disk: a moved trim recalculates, the optimized
// track is applied to the Walk and reaches the folder's walk snapshot while the raw track stays,
// GPX exports go through the save dialog (and a cancelled dialog leaves no trace), search stops
// become finds once, and "Zurück" asks before unsaved changes are dropped.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { validateGpx, xmllintMissing } from '../support/gpx-schema.mjs';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import { waitFor } from '../support/wait.mjs';

const WALK_ID = 'lab-1';
const T0 = Date.UTC(2026, 4, 2, 8);
const SECONDS = 480;

// One point a second: walking north, standing a minute, walking east, standing a minute, walking
// north again; the standing points jitter below a metre.
function rawPoints() {
  const points = [];
  let lat = 48.2;
  let lng = 16.37;
  for (let s = 0; s <= SECONDS; s += 1) {
    const standing = (s >= 120 && s < 180) || (s >= 300 && s < 360);
    if (!standing) {
      if (s < 120 || s >= 360) lat += 1e-5;
      else lng += 1.5e-5;
    }
    const jitter = standing ? ((s % 3) - 1) * 2e-6 : 0;
    points.push({ sequence: s, time: T0 + s * 1000, latitude: lat + jitter, longitude: lng, accuracy: 4, altitude: 180, kind: 'gps' });
  }
  return points;
}

const labState = (page) => page.evaluate(async () => {
  const lab = (await import('/js/tracklab/index.js')).trackLabForTests();
  const status = document.querySelector('#track-lab .track-lab__status');
  return lab && {
    dirty: lab.dirty,
    selected: lab.selected,
    trimStartTime: lab.result?.stats?.trimStartTime ?? null,
    track: lab.result?.track?.length ?? 0,
    stops: (lab.result?.track ?? []).filter((point) => String(point.kind).includes('stop')).map((point) => point.kind),
    status: status?.textContent ?? '',
    state: status?.dataset.state ?? '',
    saveShown: !document.querySelector('#track-lab .track-lab__save').hidden,
  };
});

const hasText = (page, key) => page.evaluate(async (k) => (await import('/js/locales/de.js')).default.messages[k] !== undefined, key);

async function seedWalk(page) {
  await page.evaluate(async (id, t0, seconds, points) => {
    await globalThis.QuarnelFundgaenge.saveFundgang({
      id, startedAt: new Date(t0).toISOString(), endedAt: new Date(t0 + seconds * 1000).toISOString(), ownerId: null, trackingEnabled: true,
      startLatitude: 48.2, startLongitude: 16.37, endLatitude: 48.203, endLongitude: 16.372, importedCount: 0, source: 'android', trimStartSec: 0, trimEndSec: 0,
    }, []);
    await (await import('/js/walks/track-archive-db.js')).writeRaw({
      fundgangId: id, createdAt: new Date(t0).toISOString(), pointCount: points.length, points, driveArchived: false,
    });
  }, WALK_ID, T0, SECONDS, rawPoints());
}

async function openLab(page) {
  const opened = await page.evaluate(async (id) => (await import('/js/tracklab/index.js')).openTrackLab(id), WALK_ID);
  assert.equal(opened, true);
  await waitFor(async () => (await labState(page))?.track > 1, 'the lab\'s first result');
}

// A real click in the middle of an element (the page needs the user's gesture for dialogs).
async function click(page, selector) {
  await page.$eval(selector, (element) => element.scrollIntoView({ block: 'center' }));
  await page.click(selector);
}

const idle = (page, selector) => waitFor(() => page.$eval(selector, (button) => !button.disabled), `${selector} idle again`);

// Clicks the first stop marker of the given colour (as the page reports it: "r, g, b").
async function clickStop(page, rgb) {
  const box = await page.evaluate((colour) => {
    const marker = [...document.querySelectorAll('#track-lab .track-lab-stop')]
      .find((element) => element.querySelector('span').style.background.includes(colour));
    if (!marker) return null;
    const rect = marker.getBoundingClientRect();
    return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
  }, rgb);
  assert.ok(box, `a stop coloured ${rgb} on the map`);
  await page.mouse.click(box.x, box.y);
}

// Opens the popup of the first search stop and ticks "Fund hinzufügen".
// A popup left from an earlier click is marked first, so the box ticked is the new popup's.
async function selectFirstSearchStop(page) {
  await page.$$eval('#track-lab .track-lab-popup', (popups) => popups.forEach((popup) => popup.setAttribute('data-old', '')));
  await clickStop(page, '182, 106, 0');
  const box = '#track-lab .track-lab-popup:not([data-old]) input[type="checkbox"]';
  await page.waitForSelector(box, { visible: true });
  await page.click(box);
  await waitFor(async () => (await labState(page)).selected === 1, 'one stop selected');
}

const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));

function folderFinds(folder) {
  const data = join(folder, 'Quarnel', 'data');
  const ids = [];
  for (const entry of readJson(join(data, 'funds-manifest.json')).batches) {
    for (const find of readJson(join(data, 'funds', entry.file)).items) ids.push(find.id);
  }
  return ids;
}

test('the track lab: trims, apply, GPX export, finds from search stops and leaving with changes', { skip: xmllintMissing() ?? false }, async () => {
  const home = makeHome();
  let host = null;
  try {
    host = await launchHost({ home });
    const { page } = host;
    const folder = host.folderPath;
    await seedWalk(page);
    await openLab(page);
    let lab = await labState(page);
    assert.equal(lab.dirty, false);
    assert.equal(lab.saveShown, false);
    assert.equal(lab.trimStartTime, T0);
    assert.ok(lab.stops.includes('motion-stop'), JSON.stringify(lab.stops));
    if (await hasText(page, 'trackLab.ready')) {
      assert.equal(lab.status, 'Rohdaten sind dauerhaft archiviert. Änderungen betreffen nur die Optimierungs-Vorschau.');
    }

    // "+" at the start moves the trim by 15 s; the lab recalculates by itself.
    await click(page, '#track-lab [data-trim="trimStartSec"] [data-nudge="1"]');
    await waitFor(async () => (await labState(page)).trimStartTime === T0 + 15_000, 'the recalculated search window');
    lab = await labState(page);
    assert.equal(lab.dirty, true);
    assert.equal(lab.saveShown, true);
    // The slider itself, dragged by the keyboard: one step of 5 s.
    await page.focus('#track-lab-trimStartSec');
    await page.keyboard.press('ArrowRight');
    await waitFor(async () => (await labState(page)).trimStartTime === T0 + 20_000, 'the slider\'s step');

    // Apply: the Walk takes the optimized track; the raw track stays as it was.
    await click(page, '#track-lab [data-action="apply"]');
    await waitFor(async () => (await labState(page)).state === 'ok', 'the applied track');
    lab = await labState(page);
    assert.equal(lab.dirty, false);
    assert.equal(lab.saveShown, false);
    const stored = await page.evaluate(async (id) => {
      const walk = await globalThis.QuarnelFundgaenge.getFundgang(id);
      const track = await globalThis.QuarnelFundgaenge.getFundgangTrack(id);
      const raw = await (await import('/js/walks/track-archive-db.js')).readRaw(id);
      await (await import('/js/folder/folder-writes.js')).flushWalkFiles();
      return { version: walk.optimizerVersion, trimStartSec: walk.trimStartSec, track: track.length, raw: raw.points.map((point) => [point.time, point.latitude]) };
    }, WALK_ID);
    assert.equal(stored.version, 'rizidi-lab-v2');
    assert.equal(stored.trimStartSec, 20);
    assert.equal(stored.track, lab.track);
    assert.deepEqual(stored.raw, rawPoints().map((point) => [point.time, point.latitude]));
    const snapshot = readJson(join(folder, 'Quarnel', 'data', 'fundgaenge.json'));
    assert.equal(snapshot.fundgaenge.find((walk) => walk.id === WALK_ID).optimizerVersion, 'rizidi-lab-v2');
    assert.equal(snapshot.optimizedTracks.filter((point) => point.fundgangId === WALK_ID).length, lab.track);
    assert.equal(snapshot.rawTracks.filter((point) => point.fundgangId === WALK_ID).length, SECONDS + 1);

    // GPX through the save dialog: a file of the suggested name in the chosen folder.
    for (const [action, name, count] of [['exportRaw', 'quarnel-raw-lab-1.gpx', SECONDS + 1], ['exportOptimized', 'quarnel-optimized-lab-1.gpx', lab.track]]) {
      await click(page, `#track-lab [data-action="${action}"]`);
      await waitFor(() => existsSync(join(folder, name)) && readFileSync(join(folder, name), 'utf8').includes('</gpx>'), name);
      await idle(page, `#track-lab [data-action="${action}"]`);
      const text = readFileSync(join(folder, name), 'utf8');
      const verdict = validateGpx(text);
      assert.ok(verdict.valid, verdict.output);
      assert.equal(text.match(/<trkpt /g).length, count);
      assert.match(text, new RegExp(`<name>Quarnel ${action === 'exportRaw' ? 'raw' : 'optimized'} lab-1</name>`));
    }

    // A search stop becomes a find; asked again for the same stop, none is added twice.
    await selectFirstSearchStop(page);
    const button = '#track-lab .track-lab__add';
    assert.equal(await page.$eval(button, (element) => element.hidden), false);
    if (await hasText(page, 'trackLab.addFinds.one')) assert.equal(await page.$eval(button, (element) => element.textContent), '1 Fund hinzufügen');
    const before = (await labState(page)).status;
    await click(page, button);
    await waitFor(async () => (await labState(page)).status !== before && (await labState(page)).selected === 0, 'the added find');
    const firstStatus = (await labState(page)).status;
    if (await hasText(page, 'trackLab.findsAdded.one')) assert.equal(firstStatus, '1 Fund wurde hinzugefügt.');
    const added = await page.evaluate(async (id) => {
      const store = await import('/js/store/index.js');
      await store.waitForPendingFundWrites();
      await (await import('/js/folder/folder-writes.js')).flushFolderWrites();
      const { appState } = await import('/js/shell/index.js');
      const walk = await globalThis.QuarnelFundgaenge.getFundgang(id);
      return {
        stored: (await store.getFunds()).filter((find) => find.id.startsWith(`trackstop-${id}-`)).map((find) => [find.id, find.source, find.title, find.fundgangId]),
        shown: appState.funds.filter((find) => find.id.startsWith(`trackstop-${id}-`)).map((find) => find.id),
        importedCount: walk.importedCount,
      };
    }, WALK_ID);
    assert.equal(added.stored.length, 1);
    const [findId, source, , walkOfFind] = added.stored[0];
    assert.match(findId, /^trackstop-lab-1-\d+$/);
    assert.deepEqual([source, walkOfFind], ['tracklab-stop', WALK_ID]);
    assert.deepEqual(added.shown, [findId]);
    assert.equal(added.importedCount, 1);
    assert.ok(folderFinds(folder).includes(findId));

    // The recalculated lab counts the new find as a photo moment: its stop is a find stop now.
    await waitFor(async () => JSON.stringify((await labState(page)).stops) === JSON.stringify(['find-stop', 'motion-stop']), 'the added stop as a find stop');
    // The other stop, whose find came to be meanwhile by another way, is not made twice.
    await selectFirstSearchStop(page);
    await page.evaluate(async () => {
      const { trackLab } = await import('/js/walks/index.js');
      const lab = (await import('/js/tracklab/index.js')).trackLabForTests();
      const stop = lab.result.track.find((point) => point.kind === 'motion-stop');
      await trackLab.addTrackStopFinds({ walkId: lab.walkId, candidates: [] }, [stop]);
    });
    await click(page, button);
    await waitFor(async () => (await labState(page)).selected === 0 && (await labState(page)).status !== firstStatus, 'the second answer');
    if (await hasText(page, 'trackLab.findsExisted')) {
      assert.equal((await labState(page)).status, 'Die ausgewählten Funde waren bereits vorhanden.');
    }
    const count = await page.evaluate(async (id) => (await (await import('/js/store/index.js')).getFunds()).filter((find) => find.id.startsWith(`trackstop-${id}-`)).length, WALK_ID);
    assert.equal(count, 2);

    // "← Zurück" after a parameter change asks first; declined, the lab stays.
    await page.$eval('#track-lab input[name="maxSpeedKmh"]', (input) => {
      input.value = '9';
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    assert.equal((await labState(page)).saveShown, true);
    // The page's question answered in the page: the engine's own dialogs stay out of the protocol.
    const answer = (accept) => page.evaluate((yes) => {
      window.__asked ??= [];
      window.confirm = (text) => {
        window.__asked.push(text);
        return yes;
      };
    }, accept);
    await answer(false);
    await click(page, '#track-lab .track-lab__back');
    assert.ok(await page.$('#track-lab'));
    await answer(true);
    await click(page, '#track-lab .track-lab__back');
    await waitFor(async () => !(await page.$('#track-lab')), 'the closed lab');
    const questions = await page.evaluate(() => window.__asked);
    assert.equal(questions.length, 2);
    if (await hasText(page, 'trackLab.discardChanges')) assert.deepEqual(questions, Array(2).fill('Ungespeicherte Änderungen verwerfen?'));
    await host.stop();

    // A cancelled save dialog shows nothing and writes nothing.
    for (const name of readdirSync(folder).filter((entry) => entry.endsWith('.gpx'))) rmSync(join(folder, name));
    host = await launchHost({ home, env: { QUARNEL_PICK_PATH: folder, QUARNEL_PICK_CANCEL: '1' } });
    await openLab(host.page);
    // Opened again, both stops are find stops; the popup of one made from a search stop says it
    // was added by hand.
    assert.deepEqual((await labState(host.page)).stops, ['find-stop', 'find-stop']);
    await clickStop(host.page, '33, 99, 63');
    await waitFor(() => host.page.$eval('#track-lab .track-lab-popup__slot', (slot) => slot.textContent), 'the find stop\'s popup');
    const manual = await host.page.evaluate(async () => [
      document.querySelector('#track-lab .track-lab-popup__slot').textContent,
      (await import('/js/i18n/index.js')).message('trackLab.manuallyAdded'),
    ]);
    assert.equal(manual[0], manual[1]);
    const quiet = await labState(host.page);
    await click(host.page, '#track-lab [data-action="exportRaw"]');
    await idle(host.page, '#track-lab [data-action="exportRaw"]');
    const after = await labState(host.page);
    assert.deepEqual([after.status, after.state], [quiet.status, quiet.state]);
    assert.deepEqual(readdirSync(folder).filter((entry) => entry.endsWith('.gpx')), []);
  } finally {
    await host?.stop();
    removeHome(home);
  }
});

test('the way into a Walk from the dashboard: the lab with raw points, else the walk map', async () => {
  const home = makeHome();
  let host = null;
  try {
    host = await launchHost({ home });
    const { page } = host;
    await seedWalk(page);
    await page.evaluate(async () => {
      await globalThis.QuarnelFundgaenge.saveFundgang({ id: 'no-raw', startedAt: '2026-05-03T08:00:00Z', endedAt: '2026-05-03T09:00:00Z' }, []);
    });
    await page.evaluate(async (id) => (await import('/js/walkview/index.js')).viewWalk(id), WALK_ID);
    await waitFor(async () => (await labState(page))?.track > 1, 'the lab on the loaded state');
    await page.evaluate(async () => (await import('/js/tracklab/index.js')).closeTrackLab());
    await page.evaluate(async () => (await import('/js/walkview/index.js')).viewWalk('no-raw'));
    await page.waitForFunction(async () => (await import('/js/walkview/walk-map.js')).walkMapForTests() !== null, { timeout: 15_000 });
    assert.equal(await page.evaluate(async () => (await import('/js/tracklab/index.js')).trackLabForTests()), null);
  } finally {
    await host?.stop();
    removeHome(home);
  }
});
