// The page-wide translation engine QuarnelI18n over the message catalogue.
import { CATALOG } from '../locales/catalog.js';
import { createDomTranslator } from './dom-translate.js';
import { createI18n } from './engine.js';
import { restartPage } from '../shell/restart.js';

// A language switch starts the page anew in place (it is never reloaded).
export const i18n = createI18n(CATALOG, { reload: () => restartPage() });
globalThis.QuarnelI18n = i18n;

let translator = null;

// Translates the page and keeps translating what is added to it.
export function startPageTranslation() {
  translator ??= createDomTranslator(i18n);
  translator.start();
  return translator;
}
