// The page-wide translation engine QuarnelI18n over the message catalogue.
import { CATALOG } from '../locales/catalog.js';
import { createDomTranslator } from './dom-translate.js';
import { createI18n } from './engine.js';

// A language switch starts the page anew in place (it is never reloaded). The page's start hands
// in how; a switch before that only stores the choice, which the start then reads.
let restartPage = null;

export const i18n = createI18n(CATALOG, { reload: () => restartPage?.() });
globalThis.QuarnelI18n = i18n;

let translator = null;

// Translates the page and keeps translating what is added to it; `restart` starts the page anew.
export function startPageTranslation({ restart } = {}) {
  if (typeof restart === 'function') restartPage = restart;
  translator ??= createDomTranslator(i18n);
  translator.start();
  return translator;
}
