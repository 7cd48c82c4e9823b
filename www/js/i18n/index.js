// Texts in the user's language: the lookup every module uses, and the page's translation engine.
// Loading this module changes nothing; the engine is made when the page starts.
export { allTranslations, fillPlaceholders, germanText, message, plural } from './message.js';
export { pageI18n, startPageTranslation } from './page-translation.js';
