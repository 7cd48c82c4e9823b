// The PDF's Regular font is also the interface font in Japanese: the system's fonts may lack the
// kanji, and the page carries this one anyway.
import { fontFileBytes, PDF_FONT_FAMILY, PDF_FONT_FILES } from '../formats/pdf-writer.js';
import { loadAssetBytes } from './index.js';

const FONT_LANGUAGES = new Set(['ja']);
let loaded = null;

function loadFace(loadAsset) {
  loaded ??= Promise.resolve()
    .then(() => loadAsset(PDF_FONT_FILES.regular.url))
    .then(fontFileBytes)
    .then((bytes) => new FontFace(PDF_FONT_FAMILY, bytes).load())
    .then((face) => {
      document.fonts.add(face);
      return face;
    });
  // A failed load is tried again at the next start.
  loaded.catch(() => { loaded = null; });
  return loaded;
}

// Puts the font in front of the page's own list for the languages that need it and takes it away
// again for the others (a language switch starts the page anew in place). The page stays usable
// with the system fonts while the font loads or when it cannot.
export async function useInterfaceFont(language, { root = document.documentElement, loadAsset = loadAssetBytes } = {}) {
  root.style?.removeProperty?.('font-family');
  if (!FONT_LANGUAGES.has(language)) return false;
  try {
    await loadFace(loadAsset);
  } catch (error) {
    console.warn('[Schrift] Oberflächenschrift konnte nicht geladen werden:', error?.message ?? error);
    return false;
  }
  if (root.lang !== language) return false;
  root.style.fontFamily = `"${PDF_FONT_FAMILY}", ${getComputedStyle(root).fontFamily}`;
  return true;
}
