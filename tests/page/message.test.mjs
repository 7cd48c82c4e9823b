import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';
import { fillPlaceholders, message } from '../../www/js/i18n/message.js';

afterEach(() => {
  delete globalThis.QuarnelI18n;
});

test('placeholders are filled by name and kept when no value is given', () => {
  const cases = [
    ['{product} {version}', { product: 'Quarnel', version: '4.2.28' }, 'Quarnel 4.2.28'],
    ['{count} Funde', { count: 0 }, '0 Funde'],
    ['{v0}/{v_1}', { v0: 'a' }, 'a/{v_1}'],
    ['{name}', { name: null }, '{name}'],
    ['{a-b} {toString}', {}, '{a-b} {toString}'],
    ['<b>{x}</b>', { x: '&' }, '<b>&</b>'],
  ];
  for (const [text, values, expected] of cases) assert.equal(fillPlaceholders(text, values), expected, text);
});

test('without the engine a key gives its German text, an unknown key itself', () => {
  assert.equal(message('about.noHost', { product: 'Quarnel' }), 'Quarnel läuft ohne Desktop-Host.');
  assert.equal(message('gibt.es.nicht'), 'gibt.es.nicht');
});

test('the engine, once loaded, translates', () => {
  globalThis.QuarnelI18n = { t: (key, values) => `${key}:${values.product}` };
  assert.equal(message('about.noHost', { product: 'Q' }), 'about.noHost:Q');
});
