import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';
import { hasDesktopHost, hostConfig, invokeHost, platformName } from '../../www/js/host/host-bridge.js';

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
