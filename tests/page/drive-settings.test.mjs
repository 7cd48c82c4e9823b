// Google Drive in the settings and at start: what the storage-mode field and the Google Drive box
// show for each mode and connection, where a switch of the data store leads, and the start with
// Google as the data store, whose unproven working cache is emptied and takes no change.
import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { freshStore } from '../support/store-env.mjs';
import {
  connectOnlyOpensSetup, driveBoxState, storageFieldState, storageSwitch, writeErrorText,
} from '../../www/js/drive/storage-choice.js';
import { PAGE_EVENTS } from '../../www/js/page-events.js';
import { restoreDriveSession, waitForConnection } from '../../www/js/shell/drive-start.js';
import * as store from '../../www/js/store/index.js';

const LOCAL_STATUS = 'Lokaler Gerätespeicher ist der aktive eigenständige Datenbestand. Google-Daten werden nicht verwendet.';
const DRIVE_STATUS = 'Google Sheets ist der Master für Fund- und Stammdaten; Bilder liegen in Google Drive. Lokale Daten werden nicht verwendet.';
const WAITING_STATUS = 'Google ist als Datenbestand gewählt. Die Verbindung wird wiederhergestellt …';
const REFUSED = 'Google Drive ist nicht verbunden. Änderung wurde nicht dauerhaft gespeichert.';

describe('the storage-mode field', () => {
  test('labels, the disabled Google choice and the status line follow the mode and the connection', () => {
    const cases = [
      // master, connected → Google's label, Google disabled, the status line
      ['local', false, 'Google – bitte zuerst verbinden', true, LOCAL_STATUS],
      ['local', true, 'Google Sheets + Drive – eigener Datenbestand', false, LOCAL_STATUS],
      ['drive', true, 'Google Sheets + Drive – eigener Datenbestand', false, DRIVE_STATUS],
      // The active mode stays choosable while Google reconnects, so the field can show it.
      ['drive', false, 'Google – bitte zuerst verbinden', false, WAITING_STATUS],
    ];
    for (const [master, connected, driveLabel, driveDisabled, status] of cases) {
      const state = storageFieldState({ master, connected });
      const name = `${master}, ${connected ? 'connected' : 'disconnected'}`;
      assert.equal(state.value, master, name);
      assert.deepEqual(state.options.map((option) => option.value), ['local', 'drive'], name);
      assert.deepEqual(state.options[0], { value: 'local', label: 'Nur lokal', disabled: false }, name);
      assert.deepEqual(state.options[1], { value: 'drive', label: driveLabel, disabled: driveDisabled }, name);
      assert.equal(state.status, status, name);
    }
  });

  test('a switch is refused without Google, asked for in both directions, and noted as from->to', () => {
    assert.deepEqual(storageSwitch({ from: 'local', to: 'local', connected: true }), { kind: 'none' });
    assert.deepEqual(storageSwitch({ from: 'local', to: 'drive', connected: false }),
      { kind: 'refused', text: 'Google ist nicht verbunden. Bitte zuerst mit Google verbinden.' });
    const cases = [
      ['local', 'drive', true, /^Auf den eigenständigen Google-Datenbestand umschalten\?/, 'Google Sheets + Drive gewählt. Quarnel wird vollständig neu gestartet …'],
      ['drive', 'local', false, /^Auf den eigenständigen lokalen Datenbestand umschalten\?/, 'Lokaler Datenbestand gewählt. Quarnel wird vollständig neu gestartet …'],
      ['drive', 'local', true, /^Auf den eigenständigen lokalen Datenbestand umschalten\?/, 'Lokaler Datenbestand gewählt. Quarnel wird vollständig neu gestartet …'],
    ];
    for (const [from, to, connected, question, done] of cases) {
      const step = storageSwitch({ from, to, connected });
      assert.equal(step.kind, 'confirm');
      assert.equal(step.to, to);
      assert.match(step.question, question);
      assert.match(step.question, /ZIP/, 'the question names the backup a transfer needs');
      assert.equal(step.done, done);
      assert.equal(step.note, `${from}->${to}`);
    }
  });

  test('a failed write to Google names its message, or "unbekannt"', () => {
    assert.equal(writeErrorText({ message: 'HTTP 500' }), 'Google-Schreibfehler: HTTP 500');
    assert.equal(writeErrorText({}), 'Google-Schreibfehler: unbekannt');
    assert.equal(writeErrorText(undefined), 'Google-Schreibfehler: unbekannt');
  });
});

describe('the Google Drive box', () => {
  test('summary, buttons and the advanced setup follow the connection and the build', () => {
    const cases = [
      // checked, connected, configured → summary, connect label, disconnect shown, advanced shown
      [false, false, true, 'Verbindungsstatus wird geprüft …', 'Mit Google Drive verbinden', false, false],
      [true, false, true, 'Google Drive ist noch nicht verbunden.', 'Mit Google Drive verbinden', false, false],
      [true, false, false, 'Google Drive ist noch nicht verbunden.', 'Mit Google Drive verbinden', false, true],
      [true, true, false, 'Google Drive ist verbunden. Änderungen werden mit dem gemeinsamen Drive-Datenbestand abgeglichen.',
        'Google Drive neu verbinden', true, false],
    ];
    for (const [checked, connected, configured, summary, connectLabel, showDisconnect, showAdvanced] of cases) {
      assert.deepEqual(driveBoxState({ checked, connected, configured }), { summary, connectLabel, showDisconnect, showAdvanced },
        JSON.stringify({ checked, connected, configured }));
    }
  });

  test('without a built-in client id the first press only opens the advanced setup', () => {
    const cases = [
      [{ configured: false, connected: false, setupOpen: false }, true],
      [{ configured: false, connected: false, setupOpen: true }, false],
      [{ configured: true, connected: false, setupOpen: false }, false],
      [{ configured: false, connected: true, setupOpen: false }, false],
    ];
    for (const [state, opensOnly] of cases) assert.equal(connectOnlyOpensSetup(state), opensOnly, JSON.stringify(state));
  });
});

// A session stand-in: restore() answers as told, after an optional event on the given target.
function fakeDrive({ connected = false, events, event = null }) {
  const calls = [];
  return {
    calls,
    connected: () => connected,
    async restore() {
      calls.push('restore');
      if (event) events.dispatchEvent(new Event(event));
      return connected;
    },
  };
}

// Timers whose wait never runs out by itself: fire() ends it.
function heldTimers() {
  const pending = [];
  return { setTimeout: (fn) => pending.push(fn), clearTimeout: () => {}, fire: () => pending.splice(0).forEach((fn) => fn()) };
}

const count = async (name) => (await store.countRows([name]))[name];

async function withData() {
  await store.initDB();
  await store.saveOwner({ id: 'o1', name: 'Hof Berg' });
  await store.saveFund({ id: 'f1', title: 'Fibel', categoryId: 'uncategorized' });
}

describe('the start with Google as the data store', () => {
  beforeEach(async () => {
    await freshStore({ master: 'drive' });
    store.refuseChanges('');
  });

  test('without a connection the working cache is emptied, the page told why, and every change refused untouched', async () => {
    await withData();
    const events = new EventTarget();
    const drive = fakeDrive({ events, event: PAGE_EVENTS.driveAuthFailed });
    const sent = [];
    const outcome = await restoreDriveSession({ drive, events, dispatch: (name, detail) => sent.push([name, detail]) });
    assert.deepEqual(outcome, { hidden: true, reason: 'Google Drive ist nicht verbunden.' });
    assert.deepEqual(drive.calls, ['restore']);
    assert.deepEqual(sent, [[PAGE_EVENTS.driveUnavailable, { reason: 'Google Drive ist nicht verbunden.' }]]);
    for (const name of store.UNVERIFIED_STORES) assert.equal(await count(name), 0, name);

    await assert.rejects(store.saveFund({ id: 'f2', title: 'Knopf', categoryId: 'uncategorized' }), { message: REFUSED });
    await assert.rejects(store.saveOwner({ id: 'o2', name: 'Wiese' }), { message: REFUSED });
    await assert.rejects(store.saveSettings({}), { message: REFUSED });
    assert.equal(await count('funds'), 0, 'a refused change never reaches the working copy');
    assert.equal(await count('owners'), 0);
  });

  test('a held restore ends the wait when it runs out; a connection ends it at once, and the cache stays hidden', async () => {
    const timers = heldTimers();
    const events = new EventTarget();
    let ended = false;
    const waiting = waitForConnection({ connected: () => false, events, timers }).then((value) => {
      ended = true;
      return value;
    });
    await new Promise((resolve) => setImmediate(resolve));
    assert.equal(ended, false, 'still waiting while the restore is held');
    timers.fire();
    assert.equal(await waiting, false);

    await withData();
    const sent = [];
    const outcome = await restoreDriveSession({ drive: fakeDrive({ connected: true, events }), events, timers, dispatch: (name, detail) => sent.push([name, detail]) });
    // Nothing can prove the cache against Drive yet, so a connection does not show it either.
    assert.deepEqual(outcome, { hidden: true, reason: 'Der Google-Datenbestand konnte nicht geprüft werden.' });
    assert.equal(sent.length, 1);
    assert.equal(await count('funds'), 0);
    await assert.rejects(store.saveFund({ id: 'f3', title: 'Ring', categoryId: 'uncategorized' }), { message: REFUSED });
  });

  test('back in the local master the start lets changes through and never waits', async () => {
    const events = new EventTarget();
    await restoreDriveSession({ drive: fakeDrive({ events, event: PAGE_EVENTS.driveAuthFailed }), events, dispatch: () => {} });
    await store.closeDatabase();
    globalThis.localStorage.setItem('quarnel.storageMaster', 'local');
    const timers = heldTimers();
    const sent = [];
    const outcome = await restoreDriveSession({ drive: fakeDrive({ events }), events, timers, dispatch: (name) => sent.push(name) });
    assert.equal(outcome, null);
    assert.deepEqual(sent, []);
    await store.initDB();
    await store.saveFund({ id: 'f4', title: 'Schnalle', categoryId: 'uncategorized' });
    assert.equal(await count('funds'), 1);
  });
});
