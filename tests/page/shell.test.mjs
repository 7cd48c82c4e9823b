import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { logText } from '../../www/js/records/error-text.js';
import { placeMoreMenu } from '../../www/js/shell/more-menu.js';
import { clearOldWebAppCaches } from '../../www/js/shell/old-web-app.js';
import { escapeHtml } from '../../www/js/ui/escape.js';

test('the "Mehr" menu sits under its button and stays inside the window', () => {
  const button = { left: 900, right: 980, top: 60, bottom: 110 };
  const cases = [
    // [window width, menu width, menu height, expected]
    [1180, 240, 300, { left: 740, right: null, top: 118, width: null }],
    [1180, 0, 300, { left: 770, right: null, top: 118, width: null }],
    [950, 240, 300, { left: 702, right: null, top: 118, width: null }],
    [800, 900, 300, { left: 8, right: null, top: 118, width: null }],
    [650, 240, 40, { left: 8, right: 8, top: 12, width: null }],
    [600, 240, 300, { left: 8, right: 8, top: 8, width: null }],
  ];
  for (const [windowWidth, menuWidth, menuHeight, expected] of cases) {
    assert.deepEqual(placeMoreMenu(button, windowWidth, menuWidth, menuHeight), expected, `${windowWidth}/${menuWidth}`);
  }
});

test('text from data is escaped', () => {
  const cases = [
    ['<img src=x onerror=alert(1)>', '&lt;img src=x onerror=alert(1)&gt;'],
    [`"Fibel" & 'Ring'`, '&quot;Fibel&quot; &amp; &#39;Ring&#39;'],
    [null, ''],
    [1763, '1763'],
  ];
  for (const [value, expected] of cases) assert.equal(escapeHtml(value), expected);
});

describe('clearing what an older web app left', () => {
  // What this engine answers on the internal scheme, and what others answer.
  const invalidState = () => new DOMException('Failed to get ServiceWorkerRegistration objects: The document is in an invalid state.', 'InvalidStateError');
  const securityError = () => new DOMException('The URL protocol of the current origin is not supported.', 'SecurityError');
  const cachesThat = (keys, removed) => ({ keys, delete: async (name) => removed.push(name) });
  const cases = [
    // [name, scope from the removed-list, expected log, expected removals]
    ['the internal scheme: no service workers, empty cache storage', (removed) => ({
      navigator: { serviceWorker: { getRegistrations: async () => { throw invalidState(); } } },
      caches: cachesThat(async () => [], removed),
    }), [], []],
    ['service workers and cache storage refused for security', (removed) => ({
      navigator: { serviceWorker: { getRegistrations: async () => { throw securityError(); } } },
      caches: cachesThat(async () => { throw securityError(); }, removed),
    }), [], []],
    ['no cache storage and no service workers at all', () => ({ navigator: {} }), [], []],
    ['caches and a service worker of an older app are removed', (removed) => ({
      navigator: { serviceWorker: { getRegistrations: async () => [{ unregister: async () => removed.push('worker') }] } },
      caches: cachesThat(async () => ['v1', 'v2'], removed),
    }), [], ['worker', 'v1', 'v2']],
    ['any other failure is logged by name and message', (removed) => ({
      caches: cachesThat(async () => { throw new DOMException('Speicher beschädigt', 'UnknownError'); }, removed),
    }), ['Quarnel: alter PWA-Cache konnte nicht vollständig entfernt werden. UnknownError: Speicher beschädigt'], []],
  ];
  for (const [name, makeScope, expectedLog, expectedRemovals] of cases) {
    test(name, async () => {
      const removed = [];
      const logged = [];
      await clearOldWebAppCaches(makeScope(removed), (...args) => logged.push(args));
      assert.deepEqual(logged, expectedLog.map((text) => [text]));
      assert.deepEqual(removed, expectedRemovals);
    });
  }
  test('errors are logged with their name and message', () => {
    const cases = [
      [new DOMException('nicht erlaubt', 'NotAllowedError'), 'NotAllowedError: nicht erlaubt'],
      [new TypeError('x is null'), 'TypeError: x is null'],
      [{ name: 'AbortError' }, 'AbortError'],
      ['Klartext', 'Klartext'],
      [null, 'null'],
    ];
    for (const [error, text] of cases) assert.equal(logText(error), text);
  });
});
