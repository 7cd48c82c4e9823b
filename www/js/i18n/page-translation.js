// The page's translation engine (the global QuarnelI18n) and the translation of the page itself.
// Made when the page starts, not when a module is loaded: the modules' own tests run without it
// and read the German texts.
import { CATALOG } from '../locales/catalog.js';
import { createDomTranslator } from './dom-translate.js';
import { createI18n } from './engine.js';

// A language switch starts the page anew in place (it is never reloaded). The page's start hands
// in how; a switch before that only stores the choice, which the start then reads.
let restartPage = null;
let engine = null;
let translator = null;

export function pageI18n() {
  if (!engine) {
    engine = createI18n(CATALOG, { reload: () => restartPage?.() });
    globalThis.QuarnelI18n = engine;
  }
  return engine;
}

// Translates the page and keeps translating what is added to it; `restart` starts the page anew.
export function startPageTranslation({ restart } = {}) {
  if (typeof restart === 'function') restartPage = restart;
  translator ??= createDomTranslator(pageI18n());
  translator.start();
  return translator;
}
