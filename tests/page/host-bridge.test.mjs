import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { afterEach, test } from 'node:test';
import { message } from '../../www/js/i18n/message.js';
import {
  ARGUMENT_DEPTH_LIMIT,
  answerBound,
  hasDesktopHost,
  invokeHost,
  platformName,
} from '../../www/js/host/host-bridge.js';
import { hostConfig } from '../../www/js/host/commands.js';

afterEach(() => {
  delete globalThis.__HOST_INTERNALS__;
  delete globalThis.__QUARNEL_CONFIG__;
});

test('the desktop host is recognised by an invoke operation', () => {
  const cases = [
    [undefined, false],
    [{}, false],
    [{ invoke: 'not a function' }, false],
    [{ invoke: async () => null }, true],
  ];
  for (const [bridge, present] of cases) {
    if (bridge === undefined) delete globalThis.__HOST_INTERNALS__;
    else globalThis.__HOST_INTERNALS__ = bridge;
    assert.equal(hasDesktopHost(), present);
    assert.equal(platformName(), present ? 'windows' : 'web');
  }
});

test('host calls pass name and arguments and turn the plain-text rejection into an Error', async () => {
  const calls = [];
  globalThis.__HOST_INTERNALS__ = {
    invoke: async (name, args) => {
      calls.push([name, args]);
      if (name === 'drive_cache_read') throw 'Ungültiger Drive-Cache-Pfad.';
      return { ok: 1 };
    },
  };
  assert.deepEqual(await invokeHost('drive_cache_stat', { path: '' }), { ok: 1 });
  await assert.rejects(invokeHost('drive_cache_read', { path: '..' }), { message: 'Ungültiger Drive-Cache-Pfad.' });
  assert.deepEqual(calls, [['drive_cache_stat', { path: '' }], ['drive_cache_read', { path: '..' }]]);
});

test('without the host, calls fail with a German message and the configuration is empty', async () => {
  await assert.rejects(invokeHost('drive_cache_stat', { path: '' }), { message: 'Der Desktop-Host ist nicht verfügbar.' });
  assert.deepEqual(hostConfig(), {});
});

// Builds an argument object nested the given number of levels deep.
function nested(levels) {
  let value = { path: 'x' };
  for (let level = 1; level < levels; level += 1) value = { inner: value };
  return value;
}

test('arguments the channel cannot carry are refused at once and never reach the host', async () => {
  const cyclic = { path: 'a' };
  cyclic.self = cyclic;
  const shared = { name: 'x' };
  const cases = [
    [{ path: '' }, null],
    [nested(ARGUMENT_DEPTH_LIMIT), null],
    [{ a: shared, b: [shared, shared] }, null],
    [nested(ARGUMENT_DEPTH_LIMIT + 1), 'host.argumentsTooDeep'],
    [nested(5000), 'host.argumentsTooDeep'],
    [{ path: 'x', size: 10n }, 'host.argumentsBigInt'],
    [{ list: [{ deep: [1n] }] }, 'host.argumentsBigInt'],
    [cyclic, 'host.argumentsCyclic'],
    [{ list: [[]] }, null],
  ];
  // One array level per entry is a level too.
  let deepArray = [];
  for (let level = 1; level <= ARGUMENT_DEPTH_LIMIT; level += 1) deepArray = [deepArray];
  cases.push([{ list: deepArray }, 'host.argumentsTooDeep']);

  for (const [args, key] of cases) {
    const calls = [];
    globalThis.__HOST_INTERNALS__ = { invoke: async (name) => calls.push(name) };
    const call = invokeHost('drive_cache_stat', args);
    if (key === null) {
      await call;
      assert.equal(calls.length, 1);
    } else {
      await assert.rejects(call, { message: message(key, { name: 'drive_cache_stat', limit: ARGUMENT_DEPTH_LIMIT }) });
      assert.equal(calls.length, 0, key);
    }
  }
});

test('a call whose answer never comes ends after its bound, and a settled call leaves no timer', async () => {
  const realSetTimeout = globalThis.setTimeout;
  const realClearTimeout = globalThis.clearTimeout;
  const timers = new Map();
  let nextTimer = 0;
  globalThis.setTimeout = (callback, delay) => {
    nextTimer += 1;
    timers.set(nextTimer, { callback, delay });
    return nextTimer;
  };
  globalThis.clearTimeout = (id) => timers.delete(id);
  try {
    globalThis.__HOST_INTERNALS__ = {
      invoke: (name) => (name === 'drive_cache_stat' ? Promise.resolve({ directory: true }) : new Promise(() => {})),
    };
    assert.deepEqual(await invokeHost('drive_cache_stat', { path: '' }), { directory: true });
    assert.equal(timers.size, 0);

    for (const name of ['hessen_http_get', 'google_oauth_login']) {
      const call = invokeHost(name, { url: 'https://localhost/wfs' });
      assert.equal(timers.size, 1);
      const [[id, { callback, delay }]] = timers;
      timers.delete(id);
      callback();
      await assert.rejects(call, { message: message('host.noAnswer', { name, minutes: delay / 60_000 }) });
    }
  } finally {
    globalThis.setTimeout = realSetTimeout;
    globalThis.clearTimeout = realClearTimeout;
  }
});

test('every command may take longer than its own waits before the page gives up on it', () => {
  // The sign-in waits up to 180 s for the browser and 60 s for the token; requests up to 30 s.
  for (const name of ['google_oauth_login', 'google_oauth_pick_shared_file', 'google_oauth_restore'])
    assert.ok(answerBound(name) >= 240_000 + 60_000, name);
  for (const name of ['hessen_http_get', 'load_app_config', 'windows_update_manifest', 'share_prepare_image', 'drive_cache_read'])
    assert.ok(answerBound(name) >= 60_000, name);
});

// The page's doorway names every command of the host's table, and no other: a command added on
// one side only is either unreachable or refused by the host.
test('the page\'s host commands are exactly those of the host\'s command table', () => {
  const table = readFileSync(new URL('../../src/commands/command_table.cpp', import.meta.url), 'utf8');
  const doorway = readFileSync(new URL('../../www/js/host/commands.js', import.meta.url), 'utf8');
  const hostNames = new Set([...table.matchAll(/registry\.add\(\s*\{\s*QStringLiteral\("([a-z_]+)"\)/g)].map((match) => match[1]));
  const pageNames = new Set([...doorway.matchAll(/invokeHost\('([a-z_]+)'/g)].map((match) => match[1]));
  assert.ok(hostNames.size >= 15, `the host's table lists ${hostNames.size} commands`);
  assert.deepEqual([...pageNames].sort(), [...hostNames].sort());
});
