// The catalogue: fourteen languages, every key of the German list everywhere, placeholders and
// plural forms kept, and every key the page uses present.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import { CATALOG, MESSAGE_KEYS } from '../../www/js/locales/catalog.js';
import { VIEWS } from '../../www/js/shell/views.js';

const LANGUAGES = {
  de: 'Deutsch', en: 'English', fr: 'Français', es: 'Español', it: 'Italiano', pt: 'Português', nl: 'Nederlands',
  pl: 'Polski', ru: 'Русский', cs: 'Čeština', el: 'Ελληνικά', tr: 'Türkçe', ja: '日本語', et: 'Eesti',
};
const german = CATALOG.languages.de.messages;
const placeholders = (text) => [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]).sort();
const groups = (text) => [...new Set([...text.matchAll(/\$(\d)/g)].map((m) => m[1]))].sort();
// Plural forms: "find.count.one", "find.count.other", … (German always has "one" and "other").
const pluralBase = (key) => key.replace(/\.(zero|one|two|few|many|other)$/, '');
const isPlural = (key) => pluralBase(key) !== key && german[`${pluralBase(key)}.one`] !== undefined
  && german[`${pluralBase(key)}.other`] !== undefined;
// The plural forms a language uses with whole numbers (those it must have).
const wholeNumberForms = (code) => {
  const rules = new Intl.PluralRules(code);
  return new Set(Array.from({ length: 201 }, (_, n) => rules.select(n)));
};
// Words that are the same in German and the other language.
const SAME_WORD = new Set([
  'en:nav.backup', 'en:help.backup.title', 'en:help.import.title', 'en:about.version', 'fr:help.import.title',
  'fr:about.version', 'it:nav.backup', 'it:help.backup.title', 'nl:language.auto', 'pl:help.import.title',
  'cs:help.import.title', 'et:help.import.title', 'en:coin.material', 'es:coin.material', 'pt:coin.material',
  'nl:coin.weight', 'nl:overview.preciousAll', 'nl:editor.title', 'cs:editor.category',
  'en:map.layerEsri', 'en:map.layerOsm', 'en:map.gps', 'es:map.layerEsri', 'es:map.layerOsm', 'es:map.gps', 'it:map.layerEsri', 'it:map.layerOsm', 'it:map.gps', 'pt:map.layerEsri', 'pt:map.layerOsm', 'pt:map.gps', 'pl:map.layerEsri', 'pl:map.layerOsm', 'pl:map.gps', 'ru:map.layerEsri', 'ru:map.layerOsm', 'ru:map.gps', 'cs:map.layerEsri', 'cs:map.layerOsm', 'cs:map.gps', 'el:map.layerEsri', 'el:map.layerOsm', 'el:map.gps', 'tr:map.layerEsri', 'tr:map.layerOsm', 'tr:map.gps', 'ja:map.layerEsri', 'ja:map.layerOsm', 'ja:map.gps', 'et:map.layerEsri', 'et:map.layerOsm', 'et:map.gps', 'fr:map.layerEsri', 'fr:map.layerOsm', 'nl:map.layerEsri', 'nl:map.layerOsm', 'nl:map.gps', 'nl:map.layerAuto',
  'en:walks.trackStart', 'en:walks.trackEnd', 'nl:walks.trackStart', 'nl:walks.trackEnd', 'pl:walks.trackStart', 'cs:walks.trackStart',
  'en:trackLab.start', 'nl:trackLab.start', 'pl:trackLab.start', 'cs:trackLab.start',
  'en:pdf.brand', 'fr:pdf.brand', 'es:pdf.brand', 'it:pdf.brand', 'pt:pdf.brand', 'nl:pdf.brand', 'pl:pdf.brand', 'ru:pdf.brand', 'cs:pdf.brand', 'el:pdf.brand', 'tr:pdf.brand', 'ja:pdf.brand', 'et:pdf.brand',
  'en:share.gps', 'fr:share.gps', 'es:share.gps', 'it:share.gps', 'pt:share.gps', 'nl:share.gps', 'pl:share.gps', 'ru:share.gps', 'cs:share.gps', 'el:share.gps', 'tr:share.gps', 'ja:share.gps', 'et:share.gps', 'en:pdf.gps', 'es:pdf.gps', 'it:pdf.gps', 'pt:pdf.gps', 'nl:pdf.gps', 'pl:pdf.gps', 'ru:pdf.gps', 'cs:pdf.gps', 'el:pdf.gps', 'tr:pdf.gps', 'ja:pdf.gps', 'et:pdf.gps',
  'en:pdf.material', 'es:pdf.material', 'pt:pdf.material',
  'en:settings.sizeMax', 'en:settings.symbol', 'fr:settings.sizeMax', 'nl:settings.sizeMax', 'cs:settings.sizeMax', 'cs:settings.symbol', 'pl:settings.symbol', 'en:storage.drive', 'fr:storage.drive', 'es:storage.drive', 'it:storage.drive', 'pt:storage.drive', 'nl:storage.drive', 'pl:storage.drive', 'ru:storage.drive', 'cs:storage.drive', 'el:storage.drive', 'tr:storage.drive', 'ja:storage.drive', 'et:storage.drive', 'pl:coin.type', 'cs:coin.type', 'cs:card.category', 'cs:overview.category',
  'en:sites.httpStatus', 'fr:sites.httpStatus', 'es:sites.httpStatus', 'it:sites.httpStatus', 'pt:sites.httpStatus', 'nl:sites.httpStatus', 'pl:sites.httpStatus', 'ru:sites.httpStatus', 'cs:sites.httpStatus', 'el:sites.httpStatus', 'tr:sites.httpStatus', 'ja:sites.httpStatus', 'et:sites.httpStatus',
  'en:sites.radiusMeters', 'fr:sites.radiusMeters', 'es:sites.radiusMeters', 'it:sites.radiusMeters', 'pt:sites.radiusMeters', 'nl:sites.radiusMeters', 'pl:sites.radiusMeters', 'cs:sites.radiusMeters', 'el:sites.radiusMeters', 'tr:sites.radiusMeters', 'ja:sites.radiusMeters', 'et:sites.radiusMeters',
  'nl:sites.fieldCountry', 'nl:sites.filterAll', 'cs:sites.filterCategory',
  'en:reports.field.status', 'nl:reports.field.status', 'pl:reports.field.status', 'en:reports.profile.name',
  // The full stop that ends the summary's coin sentence (Japanese has its own).
  'en:share.summaryCoinsEnd', 'fr:share.summaryCoinsEnd', 'es:share.summaryCoinsEnd', 'it:share.summaryCoinsEnd', 'pt:share.summaryCoinsEnd', 'nl:share.summaryCoinsEnd', 'pl:share.summaryCoinsEnd', 'ru:share.summaryCoinsEnd', 'cs:share.summaryCoinsEnd', 'el:share.summaryCoinsEnd', 'tr:share.summaryCoinsEnd', 'et:share.summaryCoinsEnd',
]);

// Words that are the same in English and the other language, while German differs.
const SAME_AS_ENGLISH = new Set([
  'fr:coin.sourceField', 'fr:coin.type', 'fr:editor.description', 'fr:editor.latitude', 'fr:editor.longitude',
  'fr:editor.pictures', 'fr:map.manualOrtho', 'fr:map.reliefSurface', 'fr:map.reliefTerrain', 'fr:pagination.page',
  'pt:editor.latitude', 'pt:editor.longitude', 'nl:about.helpTitle', 'nl:coin.diameter', 'nl:coin.type',
  'fr:share.imageCountOption.one', 'fr:share.imageCountOption.other', 'nl:sites.fieldDistrict',
]);

test('the catalogue has the fourteen languages with their labels', () => {
  const labels = Object.fromEntries(Object.entries(CATALOG.languages).map(([code, l]) => [code, l.label]));
  assert.deepEqual(labels, LANGUAGES);
});

// Reported by language, so that one run names every missing and every stray key. A plural text
// needs the forms the language uses with whole numbers and may have its other forms.
test('every language has every key of the German list and none it lacks', () => {
  const plain = MESSAGE_KEYS.filter((key) => !isPlural(key));
  const bases = [...new Set(MESSAGE_KEYS.filter(isPlural).map(pluralBase))];
  const report = {};
  for (const code of Object.keys(LANGUAGES)) {
    const keys = new Set(Object.keys(CATALOG.languages[code]?.messages ?? {}));
    const needed = [...plain, ...bases.flatMap((base) => [...wholeNumberForms(code)].map((form) => `${base}.${form}`))];
    const forms = new Intl.PluralRules(code).resolvedOptions().pluralCategories;
    const allowed = new Set([...plain, ...bases.flatMap((base) => forms.map((form) => `${base}.${form}`))]);
    const missing = needed.filter((key) => !keys.has(key));
    const extra = [...keys].filter((key) => !allowed.has(key));
    if (missing.length || extra.length) report[code] = { missing, extra };
  }
  assert.deepEqual(report, {});
});

test('every message exists in every language, translated, with its placeholders', () => {
  for (const [code, language] of Object.entries(CATALOG.languages)) {
    const keys = Object.keys(language.messages).filter((key) => !isPlural(key));
    assert.deepEqual(keys.sort(), Object.keys(german).filter((key) => !isPlural(key)).sort(), `keys of ${code}`);
    for (const key of keys) {
      const text = language.messages[key];
      assert.ok(text.trim(), `${code} ${key} is empty`);
      if (code === 'de') continue;
      if (!SAME_WORD.has(`${code}:${key}`)) assert.notEqual(text, german[key], `${code} ${key} is a copy of the German text`);
      if (key.startsWith('ui.pattern_')) {
        const captured = new RegExp(`${german[key]}|`).exec('').length - 1;
        assert.ok(groups(text).every((n) => Number(n) <= captured), `${code} ${key} uses a group the pattern lacks`);
        assert.equal(groups(text).length, captured, `${code} ${key} drops a captured value`);
      } else {
        assert.deepEqual(placeholders(text), placeholders(german[key]), `placeholders of ${code} ${key}`);
      }
    }
  }
});

test('no language carries an English copy where German has its own word', () => {
  const english = CATALOG.languages.en.messages;
  const copies = [];
  for (const [code, language] of Object.entries(CATALOG.languages)) {
    if (code === 'de' || code === 'en') continue;
    const messages = { ...language.messages, ...(CATALOG.platforms.windows.messages?.[code] ?? {}) };
    const englishHere = { ...english, ...(CATALOG.platforms.windows.messages?.en ?? {}) };
    for (const [key, text] of Object.entries(messages)) {
      if (text === englishHere[key] && text !== german[key] && !SAME_AS_ENGLISH.has(`${code}:${key}`)) copies.push(`${code}:${key}`);
    }
  }
  assert.deepEqual(copies, []);
});

test('plural forms exist for every form a language uses with whole numbers', () => {
  const bases = [...new Set(Object.keys(german).filter(isPlural).map(pluralBase))];
  assert.ok(bases.length > 0);
  for (const code of Object.keys(LANGUAGES)) {
    const needed = wholeNumberForms(code);
    for (const base of bases) {
      // Every form counts, and keeps the other values the German text fills in.
      const wanted = placeholders(german[`${base}.other`]);
      assert.ok(wanted.includes('count'), `${base}.other has no {count}`);
      for (const form of needed) {
        const text = CATALOG.languages[code].messages[`${base}.${form}`];
        assert.ok(text, `${code} lacks ${base}.${form}`);
        assert.deepEqual(placeholders(text), wanted, `${code} ${base}.${form}`);
      }
    }
  }
});

test('legacy texts and patterns of this platform are complete', () => {
  const windows = CATALOG.platforms.windows;
  for (const source of windows.legacyKeys) {
    const key = CATALOG.legacyAliases[source];
    assert.match(key, /^ui\.legacy_[0-9a-f]{16}$/, source);
    assert.equal(german[key], source);
  }
  for (const { source, flags, key } of windows.patterns.en) {
    assert.doesNotThrow(() => new RegExp(source, flags));
    assert.match(key, /^ui\.pattern_[0-9a-f]{16}$/);
    assert.equal(german[key], source);
  }
  for (const [id, labels] of Object.entries(CATALOG.categories)) {
    assert.deepEqual(Object.keys(labels).sort(), Object.keys(LANGUAGES).sort(), id);
  }
  assert.equal(Object.keys(CATALOG.categories).length, 13);
});

function filesBelow(folder) {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? filesBelow(path) : [path];
  });
}

test('every key the page uses is in the catalogue', () => {
  const www = fileURLToPath(new URL('../../www/', import.meta.url));
  const used = new Set();
  for (const file of filesBelow(www).filter((f) => /\.(html|js)$/.test(f) && !f.includes('/vendor/') && !f.includes('/locales/'))) {
    const text = readFileSync(file, 'utf8');
    for (const match of text.matchAll(/data-i18n(?:-html)?="([^"$]+)"/g)) used.add(match[1]);
    // Keys the page's own labels take (ui/labels.js); a ${…} value is filled in by code.
    for (const match of text.matchAll(/data-(?:label|placeholder|tooltip)="([^"$]+)"/g)) used.add(match[1]);
    for (const match of text.matchAll(/\b(?:message|t)\(\s*'([a-zA-Z][\w-]*\.[\w.-]+)'/g)) used.add(match[1]);
    for (const match of text.matchAll(/\btn\(\s*'([a-zA-Z][\w-]*\.[\w.-]+)'/g)) used.add(`${match[1]}.other`);
  }
  // The navigation and the views' titles are drawn from the list of views.
  for (const view of VIEWS) for (const key of [view.label, view.title]) if (key) used.add(key);
  for (const topic of ['principle', 'import', 'exif', 'manual', 'categories', 'coins', 'pdf', 'backup']) {
    used.add(`help.${topic}.title`);
    used.add(`help.${topic}.text`);
  }
  assert.ok(used.size > 40);
  for (const key of used) assert.ok(german[key] !== undefined, `${key} is missing from the catalogue`);
});
