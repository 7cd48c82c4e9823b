import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createI18n } from '../../www/js/i18n/engine.js';

// A small catalogue that exercises every rule.
const CATALOG = {
  languages: {
    de: { label: 'Deutsch', messages: { 'find.defaultTitle': 'Neuer Fund', 'ui.0123456789abcdef': 'Speichern', 'only.de': 'nur deutsch {x}', 'ui.legacy_1': 'Quarnel-Daten sichern', 'ui.pattern_1': '^(\\d+) Funde geladen$', 'find.count.one': '{count} Fund', 'find.count.other': '{count} Funde', 'category.coins': 'Münzen' } },
    en: { label: 'English', messages: { 'find.defaultTitle': 'New find', 'ui.0123456789abcdef': 'Save', 'only.en': 'English only', 'ui.legacy_1': 'Back up Vellmo data', 'ui.pattern_1': '$1 finds loaded', 'find.count.one': '{count} find', 'find.count.other': '{count} finds', 'category.coins': 'Coins' } },
    fr: { label: 'Français', messages: { 'find.defaultTitle': 'Nouvelle trouvaille', 'ui.0123456789abcdef': 'Enregistrer', 'find.defaultTitle.empty': '', 'ui.pattern_1': '$1 trouvailles chargées', 'category.coins': 'Monnaies' } },
    pt: { label: 'Português', messages: { 'find.defaultTitle': 'Novo achado' } },
    ru: { label: 'Русский', messages: { 'find.count.one': '{count} находка', 'find.count.few': '{count} находки', 'find.count.many': '{count} находок', 'find.count.other': '{count} находки' } },
    et: { label: 'Eesti', messages: {} },
  },
  platforms: {
    windows: {
      messages: { fr: { 'find.defaultTitle': 'Nouvelle trouvaille (Windows)' } },
      patterns: { en: [{ source: '^(\\d+) Funde geladen$', flags: '', key: 'ui.pattern_1' }] },
      legacyKeys: ['Vellmo-Daten sichern'],
    },
  },
  legacyAliases: { 'Vellmo-Daten sichern': 'ui.legacy_1' },
  categories: { coins: { de: 'Münzen', en: 'Coins', fr: 'Monnaies' }, uncategorized: { de: 'Unkategorisiert', en: 'Uncategorized' } },
};

function engine({ stored = null, preferred = ['de-DE'] } = {}) {
  const items = new Map(stored === null ? [] : [['quarnel.language', stored]]);
  const storage = { getItem: (k) => items.get(k) ?? null, setItem: (k, v) => items.set(k, v) };
  let reloads = 0;
  const i18n = createI18n(CATALOG, { storage, preferredLanguages: () => preferred, reload: () => { reloads += 1; } });
  return { i18n, items, reloads: () => reloads };
}

test('the language comes from the stored choice or the web view', () => {
  const cases = [
    [null, ['fr-CA'], 'fr'],
    ['auto', ['pt_BR'], 'pt'],
    ['auto', ['sv'], 'en'],
    ['fr-CA', ['ru-RU'], 'ru'],
    ['et', ['fr'], 'et'],
    ['xx', [], 'en'],
  ];
  for (const [stored, preferred, language] of cases) {
    assert.equal(engine({ stored, preferred }).i18n.currentLanguage(), language, `${stored} ${preferred}`);
  }
  const { i18n, items, reloads } = engine();
  assert.equal(i18n.setLanguage('EN'), 'en');
  assert.equal(i18n.setLanguage('fr-CA'), 'auto');
  assert.equal(items.get('quarnel.language'), 'auto');
  assert.equal(reloads(), 2);
});

test('t follows its rules in order', () => {
  const cases = [
    // [language, value, values, expected]
    ['en', 42, undefined, 42],
    ['en', 'Speichern', 'Save', 'Save'],
    ['fr', 'Speichern', 'Save', 'Enregistrer'],
    ['fr', 'Unbekannt', 'Unknown', 'Unknown'],
    ['de', 'Unbekannt', 'Unknown', 'Unbekannt'],
    ['fr', 'find.defaultTitle', undefined, 'Nouvelle trouvaille (Windows)'],
    ['et', 'find.defaultTitle', undefined, 'New find'],
    ['fr', 'only.de', { x: 1 }, 'nur deutsch 1'],
    ['ru', 'only.en', undefined, 'English only'],
    ['de', 'Ein deutscher Satz mit {n}.', { n: 3 }, 'Ein deutscher Satz mit 3.'],
    ['en', '  Quarnel-Daten sichern ', undefined, '  Back up Quarnel data '],
    ['en', 'Vellmo-Daten sichern', undefined, 'Back up Quarnel data'],
    ['fr', 'Quarnel-Daten sichern', undefined, 'Back up Quarnel data'],
    ['en', ' 12 Funde geladen', undefined, ' 12 finds loaded'],
    ['fr', '12 Funde geladen', undefined, '12 trouvailles chargées'],
    ['en', 'Ein unbekannter Satz.', undefined, 'Ein unbekannter Satz.'],
    ['en', 'Neuer Fund', undefined, 'Neuer Fund'],
  ];
  for (const [language, value, values, expected] of cases) {
    assert.equal(engine({ stored: language }).i18n.t(value, values), expected, `${language}: ${value}`);
  }
});

test('plurals follow each language, falling back to English forms', () => {
  const cases = [
    ['ru', 1, '1 находка'], ['ru', 3, '3 находки'], ['ru', 5, '5 находок'], ['ru', 21, '21 находка'],
    ['en', 1, '1 find'], ['en', 2, '2 finds'],
    ['de', 1, '1 Fund'], ['de', 0, '0 Funde'],
    ['fr', 1, '1 find'], ['et', 7, '7 finds'],
  ];
  for (const [language, count, expected] of cases) {
    assert.equal(engine({ stored: language }).i18n.tn('find.count', count), expected, `${language} ${count}`);
  }
});

test('built-in category labels follow the language unless the user renamed them', () => {
  const cases = [
    ['en', 'coins', 'Münzen', 'Coins'],
    ['fr', 'coins', 'Coins', 'Monnaies'],
    ['en', 'coins', '', 'Coins'],
    ['en', 'coins', 'Meine Münzen', 'Meine Münzen'],
    ['en', 'uncategorized', 'Unkategorisiert', 'Uncategorized'],
    ['en', 'seals', 'Plomben', 'Plomben'],
  ];
  for (const [language, id, name, label] of cases) assert.equal(engine({ stored: language }).i18n.categoryLabel(id, name), label);
});

test('locales can be added, formats follow the language', () => {
  const { i18n } = engine({ stored: 'de' });
  for (const bad of ['EN', 'e', 'english', 'de_DE', 'de-']) assert.throws(() => i18n.registerLocale(bad, { label: 'x' }), { message: 'Invalid locale code' });
  i18n.registerLocale('sv', { label: 'Svenska', messages: { 'find.defaultTitle': 'Nytt fynd' } });
  i18n.registerTranslations('de-at', { Hallo: 'Servus' });
  // By label in German collation: "de-at" (no label of its own) before "Deutsch", Cyrillic after Latin.
  assert.deepEqual(i18n.languageChoices().map((c) => c.code), ['de-at', 'de', 'et', 'en', 'fr', 'pt', 'sv', 'ru']);
  assert.equal(engine({ stored: 'de' }).i18n.formatDate('kein Datum'), '');
  assert.equal(engine({ stored: 'de' }).i18n.formatDate('2026-08-27T12:00:00Z'), '27.08.2026');
  assert.equal(engine({ stored: 'de' }).i18n.formatNumber(1234.5), '1.234,5');
});
