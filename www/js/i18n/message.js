// Looks up catalogue texts. Until the translation engine is loaded, a key resolves to its German
// text, else its English text, else the key itself.
import { CATALOG } from '../locales/catalog.js';

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

export function fillPlaceholders(text, values = {}) {
  return String(text).replace(PLACEHOLDER, (whole, name) =>
    Object.prototype.hasOwnProperty.call(values, name) && values[name] !== undefined && values[name] !== null
      ? String(values[name])
      : whole,
  );
}

export function message(key, values = {}) {
  const engine = globalThis.QuarnelI18n;
  if (engine && typeof engine.t === 'function') return engine.t(key, values);
  const languages = CATALOG.languages;
  const text = languages.de.messages[key] ?? languages.en.messages[key] ?? key;
  return fillPlaceholders(text, values);
}

// The German text of a key: stored data is German whatever the interface language.
export function germanText(key) {
  return CATALOG.languages.de.messages[key] ?? key;
}

// Every language's text of a key (to recognise a stored text as a translation of it).
export function allTranslations(key) {
  return Object.values(CATALOG.languages)
    .map((language) => language.messages[key])
    .filter((text) => typeof text === 'string');
}

// A text with a count in the interface language's plural form (German one/other without the engine).
export function plural(base, count, values = {}) {
  const engine = globalThis.QuarnelI18n;
  if (typeof engine?.tn === 'function') return engine.tn(base, count, values);
  return message(`${base}.${count === 1 ? 'one' : 'other'}`, { count, ...values });
}
