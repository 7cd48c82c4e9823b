import assert from 'node:assert/strict';
import { test } from 'node:test';
import { CATALOG } from '../../www/js/locales/catalog.js';

const LANGUAGES = {
  de: 'Deutsch', en: 'English', fr: 'Français', es: 'Español', it: 'Italiano', pt: 'Português', nl: 'Nederlands',
  pl: 'Polski', ru: 'Русский', cs: 'Čeština', el: 'Ελληνικά', tr: 'Türkçe', ja: '日本語', et: 'Eesti',
};

const placeholders = (text) => [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]).sort();

test('the catalogue has the fourteen languages with their labels', () => {
  const labels = Object.fromEntries(Object.entries(CATALOG.languages).map(([code, l]) => [code, l.label]));
  assert.deepEqual(labels, LANGUAGES);
});

test('every message is translated into every language with the same placeholders', () => {
  const german = CATALOG.languages.de.messages;
  for (const [code, language] of Object.entries(CATALOG.languages)) {
    assert.deepEqual(Object.keys(language.messages).sort(), Object.keys(german).sort(), `keys of ${code}`);
    for (const [key, text] of Object.entries(language.messages)) {
      assert.ok(text.trim(), `${code} ${key} is empty`);
      assert.deepEqual(placeholders(text), placeholders(german[key]), `placeholders of ${code} ${key}`);
      if (code !== 'de') assert.notEqual(text, german[key], `${code} ${key} is a copy of the German text`);
    }
  }
});
