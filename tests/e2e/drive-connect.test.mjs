// Connecting Google Drive in the real executable: the Google Drive box of the settings, the
// storage-mode field, and the starts with Google as the data store. Google is the loopback
// stand-in, the consent page its stand-in browser; runs inside a private Secret Service
// (with-keyring.sh), so that the host keeps the sign-in between two starts.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startGoogleStandIn } from '../fakes/google-stand-in.mjs';
import { chooseMode, connectDrive, googleEnvironment, openSettings, startedWith, waitForText } from '../support/drive-steps.mjs';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import { press } from '../support/page-actions.mjs';

const REFUSED = 'Google Drive ist nicht verbunden. Änderung wurde nicht dauerhaft gespeichert.';
const NOTICE = 'Google Drive ist nicht verbunden.Bitte im Menü unter Speicher Google Drive neu verbinden. Danach wird die Übersicht automatisch neu geladen.';
const LOCAL_STATUS = 'Lokaler Gerätespeicher ist der aktive eigenständige Datenbestand. Google-Daten werden nicht verwendet.';
const DRIVE_STATUS = 'Google Sheets ist der Master für Fund- und Stammdaten; Bilder liegen in Google Drive. Lokale Daten werden nicht verwendet.';

let google;
before(async () => {
  google = await startGoogleStandIn();
});
after(async () => {
  await google?.close();
});

const environment = (home, extra) => googleEnvironment(google, home, extra);

// Every address the page asks for, to show that nothing leaves the machine.
function watchRequests(host, seen) {
  host.page.on('request', (request) => seen.push(request.url()));
  return host;
}

function assertLoopbackOnly(seen) {
  const outside = seen.filter((url) => !/^(quarnel:\/\/app\/|data:|blob:|http:\/\/127\.0\.0\.1[:/])/.test(url));
  assert.deepEqual(outside, [], 'every request stays on this machine');
}

// What the storage-mode field and the Google Drive box show.
const view = (page) => page.evaluate(() => {
  const select = document.getElementById('settings-storage-mode');
  const text = (id) => document.getElementById(id)?.textContent ?? null;
  return {
    mode: select.value,
    fieldDisabled: select.disabled,
    options: [...select.options].map((option) => [option.value, option.textContent, option.disabled]),
    fieldStatus: text('storage-mode-status'),
    summary: text('drive-summary'),
    connect: text('drive-connect'),
    disconnectShown: !document.getElementById('drive-disconnect').hidden,
    advancedShown: !document.getElementById('drive-advanced').hidden,
    status: text('drive-status'),
    notice: text('drive-reconnect-notice'),
  };
});

const isReady = (page) => page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 60_000 });

async function addOwner(page, name) {
  await page.$eval('#owner-add-name', (input) => { input.value = ''; });
  await page.type('#owner-add-name', name);
  await press(page, '#owner-add-button');
  await page.waitForFunction(() => document.getElementById('owner-status').dataset.state !== 'neutral', { timeout: 20_000 });
  return page.$eval('#owner-status', (line) => ({ text: line.textContent, state: line.dataset.state }));
}

const findCount = (page) => page.evaluate(async () => (await (await import('/js/store/index.js')).countRows(['funds'])).funds);

describe('a build with its client id', () => {
  let home;
  let host;
  const seen = [];
  before(async () => {
    google.reset();
    home = makeHome();
    host = watchRequests(await launchHost({ home, env: environment(home) }), seen);
    await openSettings(host.page);
  });
  after(async () => {
    await host?.stop();
    removeHome(home);
  });

  test('the local start asks nothing of Google; the button connects and binds a new Quarnel folder', async () => {
    const { page } = host;
    assert.equal(google.log.counts().total, 0, 'a start in the local master never reaches Google');
    assert.deepEqual(await view(page), {
      mode: 'local',
      fieldDisabled: false,
      options: [['local', 'Nur lokal', false], ['drive', 'Google – bitte zuerst verbinden', true]],
      fieldStatus: LOCAL_STATUS,
      summary: 'Google Drive ist noch nicht verbunden.',
      connect: 'Mit Google Drive verbinden',
      disconnectShown: false,
      advancedShown: false,
      status: 'Lokaler Speicher ist aktiv. Google Drive wird erst bei Auswahl oder Verbindung verwendet.',
      notice: null,
    });

    await connectDrive(page);
    const folder = google.drive.tree('user').children.find((file) => file.name === 'Quarnel');
    assert.ok(folder, 'the Quarnel folder was made at the top of My Drive');
    const shown = await view(page);
    assert.equal(shown.status, `Mit Google Drive verbunden\nDrive-Ordner: Quarnel (${folder.id})\nBindung: neu angelegt.`);
    assert.equal(shown.summary, 'Google Drive ist verbunden. Änderungen werden mit dem gemeinsamen Drive-Datenbestand abgeglichen.');
    assert.equal(shown.connect, 'Google Drive neu verbinden');
    assert.equal(shown.disconnectShown, true);
    assert.deepEqual(shown.options[1], ['drive', 'Google Sheets + Drive – eigener Datenbestand', false]);
    assert.equal(await page.evaluate(() => localStorage.getItem('quarnel.google.driveRootId')), folder.id);
  });

  test('switching to Google is asked for: declined it changes nothing, confirmed the page starts anew with Google', async () => {
    const { page } = host;
    const declined = await chooseMode(page, 'drive', false);
    assert.equal(declined.asked.length, 1);
    assert.match(declined.asked[0], /^Auf den eigenständigen Google-Datenbestand umschalten\?/);
    assert.equal(declined.switched, null);
    assert.equal((await view(page)).mode, 'local');
    assert.equal(await page.evaluate(() => localStorage.getItem('quarnel.storageMaster')), null);

    const confirmed = await chooseMode(page, 'drive', true);
    assert.equal(confirmed.asked.length, 1);
    await page.waitForFunction(() => window.__switched !== null);
    assert.deepEqual(await page.evaluate(() => window.__switched), {
      detail: { from: 'local', to: 'drive' },
      disabled: true,
      status: 'Google Sheets + Drive gewählt. Quarnel wird vollständig neu gestartet …',
      stored: 'drive',
      note: 'local->drive',
    });
    await startedWith(page, 'drive');

    // Still connected: the field shows Google as master, no notice, and a change reaches the
    // workbook in Drive.
    const shown = await view(page);
    assert.equal(shown.mode, 'drive');
    assert.equal(shown.fieldDisabled, false);
    assert.equal(shown.fieldStatus, DRIVE_STATUS);
    assert.equal(shown.notice, null);
    await openSettings(page);
    assert.deepEqual(await addOwner(page, 'Hof Berg'), { text: '„Hof Berg“ angelegt.', state: 'ok' });
    const workbook = google.drive.find('Quarnel/Quarnel', { account: 'user' });
    assert.ok(google.sheets.cells(workbook.id, 'Paechter').some((row) => row?.includes('Hof Berg')));
  });

  test('the next start restores the sign-in silently and rebuilds a working cache that Drive does not prove', async () => {
    // A find put into Google's working cache behind the store's back: Drive never got it.
    await host.page.evaluate(async () => {
      const store = await import('/js/store/index.js');
      await store.putRows('funds', [{ id: 'unproven-1', title: 'Fibel', categoryId: 'uncategorized' }]);
    });
    assert.equal(await findCount(host.page), 1);
    await host.stop();
    const tokenCalls = google.log.counts({ op: 'oauth.token' }).total;
    host = watchRequests(await launchHost({ home, env: environment(home) }), seen);
    const { page } = host;
    await waitForText(page, 'drive-status', 'Automatisch mit Google Drive verbunden');
    assert.equal(google.log.counts({ op: 'oauth.token' }).total, tokenCalls + 1, 'one silent token renewal');
    assert.equal(await findCount(page), 0, 'the unproven find is gone from the working cache');
    assert.equal(await page.$eval('#find-list', (list) => list.children.length), 0);
    const owners = await page.evaluate(async () => (await (await import('/js/store/index.js')).getOwners()).map((owner) => owner.name));
    assert.deepEqual(owners, ['Hof Berg'], 'what Drive holds is back');
    await openSettings(page);
    assert.equal((await view(page)).fieldStatus, DRIVE_STATUS);
    assert.deepEqual(await addOwner(page, 'Hof Tal'), { text: '„Hof Tal“ angelegt.', state: 'ok' });
  });

  test('a restore that hangs lets the start end usable after the wait, with the notice until Google answers', async () => {
    await host.stop();
    const held = google.faults.hold({ op: 'oauth.token' });
    try {
      host = watchRequests(await launchHost({ home, env: environment(home) }), seen);
      const { page } = host;
      assert.equal(await page.$eval('#drive-reconnect-notice', (box) => box.textContent), NOTICE);
      assert.equal(await findCount(page), 0);
      await openSettings(page);
      assert.equal((await view(page)).status, 'Google Drive wird automatisch verbunden …');
      held.release();
      await waitForText(page, 'drive-status', 'Automatisch mit Google Drive verbunden');
      assert.equal(await page.$('#drive-reconnect-notice'), null);
      assert.equal((await view(page)).fieldStatus, DRIVE_STATUS);
    } finally {
      held.release();
    }
  });

  test('back to the local data set, where changes are kept again', async () => {
    const { page } = host;
    const step = await chooseMode(page, 'local', true);
    assert.match(step.asked[0], /^Auf den eigenständigen lokalen Datenbestand umschalten\?/);
    await page.waitForFunction(() => window.__switched !== null);
    const switched = await page.evaluate(() => window.__switched);
    assert.equal(switched.status, 'Lokaler Datenbestand gewählt. Quarnel wird vollständig neu gestartet …');
    assert.equal(switched.note, 'drive->local');
    await startedWith(page, 'local');
    await openSettings(page);
    assert.equal((await view(page)).fieldStatus, LOCAL_STATUS);
    assert.equal((await addOwner(page, 'Hof Berg')).state, 'ok');
  });

  test('"Trennen" ends the connection and keeps the folder binding', async () => {
    const { page } = host;
    const bound = await page.evaluate(() => localStorage.getItem('quarnel.google.driveRootId'));
    await press(page, '#drive-disconnect');
    await waitForText(page, 'drive-status', 'Google Drive ist getrennt.');
    const shown = await view(page);
    assert.equal(shown.summary, 'Google Drive ist noch nicht verbunden.');
    assert.equal(shown.connect, 'Mit Google Drive verbinden');
    assert.equal(shown.disconnectShown, false);
    assert.deepEqual(shown.options[1], ['drive', 'Google – bitte zuerst verbinden', true]);
    assert.equal(await page.evaluate(() => localStorage.getItem('quarnel.google.driveRootId')), bound);
    assertLoopbackOnly(seen);
  });
});

describe('a build without a client id', () => {
  let home;
  let host;
  const seen = [];
  before(async () => {
    google.reset();
    home = makeHome();
    host = watchRequests(await launchHost({ home, env: environment(home, { QUARNEL_OAUTH_CLIENT_ID: '' }) }), seen);
    await openSettings(host.page);
  });
  after(async () => {
    await host?.stop();
    removeHome(home);
  });

  test('the first press opens the advanced setup, the next signs in with the typed client id', async () => {
    const { page } = host;
    const shown = await view(page);
    assert.equal(shown.advancedShown, true);
    assert.equal(await page.$eval('#drive-folder-id', (input) => input.placeholder), 'automatisch');
    await press(page, '#drive-connect');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('drive-advanced').open, document.activeElement?.id]),
      [true, 'drive-client-id']);
    assert.equal(google.log.counts().total, 0, 'the first press only opened the setup');

    await page.type('#drive-client-id', google.clientId);
    await connectDrive(page);
    assert.match((await view(page)).status, /^Mit Google Drive verbunden\nDrive-Ordner: Quarnel \(.+\)\nBindung: /);
    assert.equal((await view(page)).advancedShown, false, 'hidden while connected');
    assert.equal(await page.evaluate(() => localStorage.getItem('quarnel.google.desktopClientId')), google.clientId);
  });

  test('the binding reset forgets the folder, and the next connection finds it anew', async () => {
    const { page } = host;
    await press(page, '#drive-disconnect');
    await waitForText(page, 'drive-status', 'Google Drive ist getrennt.');
    assert.notEqual(await page.$eval('#drive-folder-id', (input) => input.value), '');
    await press(page, '#drive-reset-binding');
    await waitForText(page, 'drive-status', 'Drive-Ordnerbindung wurde zurückgesetzt.');
    assert.equal(await page.$eval('#drive-folder-id', (input) => input.value), '');
    assert.equal(await page.evaluate(() => localStorage.getItem('quarnel.google.driveRootId')), null);

    await connectDrive(page);
    assert.match((await view(page)).status, /Bindung: eindeutig gefunden\.$/);
    assertLoopbackOnly(seen);
  });
});

describe('a start with Google as the data store and no sign-in', () => {
  let home;
  let host;
  const seen = [];
  before(async () => {
    google.reset();
    home = makeHome();
    const first = await launchHost({ home, env: environment(home) });
    await first.page.evaluate(() => localStorage.setItem('quarnel.storageMaster', 'drive'));
    await first.stop();
    host = watchRequests(await launchHost({ home, env: environment(home) }), seen);
  });
  after(async () => {
    await host?.stop();
    removeHome(home);
  });

  test('the page is usable, empty and shows the reconnect notice until Google is connected', async () => {
    const { page } = host;
    await isReady(page);
    assert.equal(await page.$eval('#drive-reconnect-notice', (box) => box.textContent), NOTICE);
    assert.equal(await page.$eval('#drive-reconnect-notice', (box) => box.nextElementSibling?.id), 'overview-empty');
    assert.equal(await findCount(page), 0);

    await openSettings(page);
    const shown = await view(page);
    assert.equal(shown.mode, 'drive');
    assert.deepEqual(shown.options[1], ['drive', 'Google – bitte zuerst verbinden', false]);
    assert.equal(shown.fieldStatus, 'Google ist als Datenbestand gewählt. Die Verbindung wird wiederhergestellt …');
    assert.equal(shown.status, 'Google Drive konnte nicht automatisch verbunden werden. Öffnen Sie bei Bedarf die erweiterte Einrichtung.');
    assert.deepEqual(await addOwner(page, 'Hof Berg'), { text: REFUSED, state: 'error' });

    await page.evaluate(() => {
      window.addEventListener('quarnel:drive-reconnected-ready', () => {
        window.__reconnected = true;
      }, { once: true });
      window.addEventListener('quarnel:drive-ui-refreshed', () => {
        window.__redrawn = true;
      }, { once: true });
    });
    await connectDrive(page);
    assert.equal(await page.$('#drive-reconnect-notice'), null, 'the notice goes once Google is connected');
    assert.equal((await view(page)).fieldStatus, DRIVE_STATUS);
    // Once the working cache is built from Drive, changes are taken.
    await page.waitForFunction(() => window.__reconnected === true, { timeout: 30_000 });
    // The page reads the rebuilt cache again and draws it.
    await page.waitForFunction(() => window.__redrawn === true, { timeout: 30_000 });
    assert.deepEqual(await addOwner(page, 'Hof Berg'), { text: '„Hof Berg“ angelegt.', state: 'ok' });
    assertLoopbackOnly(seen);
  });
});

// Without a Secret Service the host cannot keep the sign-in: the connection works for this run,
// and the box says that the next start must connect again.
test('without a keyring the box connects and says that the sign-in could not be kept', async () => {
  google.reset();
  const home = makeHome();
  const host = await launchHost({ home, env: environment(home, { DBUS_SESSION_BUS_ADDRESS: `unix:path=${home}/no-bus` }) });
  try {
    await openSettings(host.page);
    await connectDrive(host.page);
    const status = (await view(host.page)).status;
    assert.match(status, /^Mit Google Drive verbunden\n/);
    assert.ok(
      status.endsWith('Die Anmeldung konnte auf diesem Computer nicht gespeichert werden. Beim nächsten Start muss Google Drive neu verbunden werden.'),
      status,
    );
  } finally {
    await host.stop();
    removeHome(home);
  }
});
