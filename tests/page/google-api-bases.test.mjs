import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';
import { googleApiBases } from '../../www/js/host/commands.js';

afterEach(() => {
  delete globalThis.__QUARNEL_CONFIG__;
});

// A path is appended to each base, so a trailing slash would make every request path start with
// "//"; without the host there is no address at all, never a guessed one.
test('the Google API bases come from the host configuration, ready for a path', () => {
  const cases = [
    [undefined, { drive: '', sheets: '' }],
    [{}, { drive: '', sheets: '' }],
    [{ googleApiBase: 'https://www.googleapis.com', sheetsApiBase: 'https://sheets.googleapis.com' },
      { drive: 'https://www.googleapis.com', sheets: 'https://sheets.googleapis.com' }],
    [{ googleApiBase: 'http://127.0.0.1:9400/', sheetsApiBase: ' http://[::1]:9401// ' },
      { drive: 'http://127.0.0.1:9400', sheets: 'http://[::1]:9401' }],
    [{ googleApiBase: 7, sheetsApiBase: null }, { drive: '', sheets: '' }],
  ];
  for (const [config, bases] of cases) {
    if (config === undefined) delete globalThis.__QUARNEL_CONFIG__;
    else globalThis.__QUARNEL_CONFIG__ = Object.freeze(config);
    assert.deepEqual({ ...googleApiBases() }, bases, JSON.stringify(config));
  }
});
