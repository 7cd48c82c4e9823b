// The translation engine: German texts and message keys in the chosen language, from the
// message catalogue. Pure apart from the stored choice (localStorage) and the web view's
// preferred languages, both passed in so that the engine can be tested in Node.
import { fillPlaceholders } from './message.js';

const PRODUCT = 'Quarnel';
const FORMER_PRODUCT = 'Vellmo';
const CODE_PATTERN = /^[a-z]{2,3}(?:-[a-z0-9]{2,8})*$/;

function normalizeCode(value) {
  return String(value ?? '').trim().replace(/_/g, '-').toLowerCase();
}

// The catalogue prepared for the "windows" platform.
export function prepareCatalog(catalog, platform = 'windows') {
  const section = catalog.platforms?.[platform] ?? {};
  const languages = {};
  for (const [code, language] of Object.entries(catalog.languages)) {
    languages[code] = {
      label: language.label,
      messages: { ...language.messages, ...(section.messages?.[code] ?? {}) },
    };
  }
  const legacy = {};
  for (const code of Object.keys(languages)) {
    const table = new Map();
    for (const source of section.legacyKeys ?? []) {
      const key = catalog.legacyAliases?.[source];
      const text = key && (languages[code].messages[key] ?? languages.en?.messages[key]);
      if (text !== undefined) table.set(source, text);
    }
    legacy[code] = table;
  }
  const patterns = (section.patterns?.en ?? []).map(({ source, flags, key }) => ({ expression: new RegExp(source, flags ?? ''), key }));
  const pairs = new Map();
  for (const key of Object.keys(languages.de?.messages ?? {})) {
    if (!key.startsWith('ui.') || key.startsWith('ui.legacy_')) continue;
    const german = languages.de.messages[key];
    const english = languages.en?.messages[key];
    if (german !== undefined && english !== undefined) pairs.set(`${german}\u0000${english}`, key);
  }
  return { languages, legacy, patterns, pairs, categories: catalog.categories ?? {} };
}

export function createI18n(catalog, { storage = globalThis.localStorage, preferredLanguages = () => globalThis.navigator?.languages ?? [], reload = () => globalThis.location?.reload() } = {}) {
  const prepared = prepareCatalog(catalog);
  const codes = Object.keys(prepared.languages);

  function resolve(mode) {
    const normalized = normalizeCode(mode);
    if (codes.includes(normalized)) return normalized;
    const base = normalized.split('-')[0];
    return codes.includes(base) ? base : 'en';
  }

  function storedMode() {
    let stored = null;
    try {
      stored = storage?.getItem('quarnel.language');
    } catch {
      stored = null;
    }
    return stored === 'auto' || codes.includes(stored) ? stored : 'auto';
  }

  function currentLanguage() {
    const mode = storedMode();
    if (mode !== 'auto') return mode;
    const [first] = preferredLanguages();
    return resolve(first ?? 'en');
  }

  function messagesOf(code) {
    return prepared.languages[code]?.messages ?? {};
  }

  function fromKey(key, language) {
    for (const code of [language, 'en', 'de']) {
      const text = messagesOf(code)[key];
      if (typeof text === 'string' && text !== '') return text;
    }
    return undefined;
  }

  function t(value, values) {
    if (typeof value !== 'string') return value;
    const language = currentLanguage();
    if (typeof values === 'string') {
      const key = prepared.pairs.get(`${value}\u0000${values}`);
      if (key) return fromKey(key, language);
      return language === 'de' ? value : values;
    }
    if (value.includes('.')) {
      const text = fromKey(value, language);
      if (text !== undefined) return fillPlaceholders(text, values);
    }
    if (language === 'de') return fillPlaceholders(value, values);
    const [, lead, core, trail] = /^(\s*)([\s\S]*?)(\s*)$/.exec(value);
    const table = prepared.legacy[language]?.size ? prepared.legacy[language] : prepared.legacy.en;
    for (const candidate of [core, core.split(PRODUCT).join(FORMER_PRODUCT)]) {
      const found = table?.get(candidate);
      if (found !== undefined) return lead + fillPlaceholders(found.split(FORMER_PRODUCT).join(PRODUCT), values) + trail;
    }
    for (const { expression, key } of prepared.patterns) {
      expression.lastIndex = 0;
      if (!expression.test(core)) continue;
      const replacement = messagesOf(language)[key] ?? messagesOf('en')[key];
      if (replacement === undefined) break;
      expression.lastIndex = 0;
      return lead + core.replace(expression, replacement) + trail;
    }
    return value;
  }

  function tn(key, count, values = {}) {
    const language = currentLanguage();
    const category = new Intl.PluralRules(language).select(count);
    const englishCategory = new Intl.PluralRules('en').select(count);
    const own = messagesOf(language);
    const chosen = own[`${key}.${category}`] !== undefined ? `${key}.${category}`
      : own[`${key}.other`] !== undefined ? `${key}.other`
        : messagesOf('en')[`${key}.${englishCategory}`] !== undefined ? `${key}.${englishCategory}` : `${key}.other`;
    return t(chosen, { ...values, count });
  }

  function setLanguage(mode) {
    const normalized = normalizeCode(mode);
    const value = codes.includes(normalized) ? normalized : 'auto';
    storage?.setItem('quarnel.language', value);
    reload();
    return value;
  }

  // Only three built-in categories follow the language; a name of the user's own stays.
  function categoryLabel(id, name) {
    if (!['uncategorized', 'coins', 'coin-unreadable'].includes(id)) return name;
    const labels = Object.values(prepared.categories[id] ?? {});
    const stored = String(name ?? '').trim();
    if (stored && !labels.includes(stored)) return name;
    const language = currentLanguage();
    return messagesOf(language)[`category.${id}`] ?? prepared.categories[id]?.[language] ?? prepared.categories[id]?.en
      ?? prepared.categories[id]?.de ?? name;
  }

  function registerLocale(code, { label, messages = {} } = {}) {
    if (!CODE_PATTERN.test(String(code))) throw new Error('Invalid locale code');
    prepared.languages[code] = { label: label ?? code, messages: { ...(prepared.languages[code]?.messages ?? {}), ...messages } };
    if (!codes.includes(code)) codes.push(code);
    prepared.legacy[code] ??= new Map();
  }

  function registerTranslations(code, messages = {}) {
    if (!CODE_PATTERN.test(String(code))) throw new Error('Invalid locale code');
    if (!prepared.languages[code]) registerLocale(code, { label: code });
    const table = prepared.legacy[code];
    for (const [source, text] of Object.entries(messages)) table.set(source, text);
  }

  function formatNumber(value, options) {
    return new Intl.NumberFormat(currentLanguage(), options).format(value);
  }

  function formatDate(value, options = { year: 'numeric', month: '2-digit', day: '2-digit' }) {
    const date = value instanceof Date ? value : new Date(value);
    if (Number.isNaN(date.getTime())) return '';
    return new Intl.DateTimeFormat(currentLanguage(), options).format(date);
  }

  // Languages for the choice control, sorted by label in the current language's collation.
  function languageChoices() {
    const collator = new Intl.Collator(currentLanguage(), { sensitivity: 'base' });
    return codes
      .map((code) => ({ code, label: prepared.languages[code].label }))
      .sort((a, b) => collator.compare(a.label, b.label) || a.code.localeCompare(b.code));
  }

  return {
    t, tn, currentLanguage, setLanguage, storedMode, categoryLabel, registerLocale, registerTranslations,
    formatNumber, formatDate, languageChoices,
  };
}
