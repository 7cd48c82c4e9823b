// The PDF writer: new A4 documents from the bundled jsPDF with the Unicode fonts registered, so
// that every name prints as written (Polish, Czech, Greek, Cyrillic, Japanese) whatever the
// interface language. How the library and the fonts are fetched is handed in: the page loads them
// from its own assets, the tests from node_modules and the font build.
import { message } from '../i18n/index.js';

export const PDF_FONT_FAMILY = 'QuarnelUnicode';
export const PDF_FONT_FILES = {
  regular: { url: 'data/fonts/QuarnelUnicode-Regular.ttf.gz', name: 'QuarnelUnicode-Regular.ttf' },
  bold: { url: 'data/fonts/QuarnelUnicode-Bold.ttf.gz', name: 'QuarnelUnicode-Bold.ttf' },
};
// Which font file serves which style of the family.
const STYLE_FILES = [['normal', 'regular'], ['italic', 'regular'], ['bold', 'bold'], ['bolditalic', 'bold']];
// Callers always ask for the standard font; it is served from the Unicode family.
const STANDARD_FAMILY = 'helvetica';

const isGzip = (bytes) => bytes.length >= 2 && bytes[0] === 0x1f && bytes[1] === 0x8b;

async function gunzip(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// A font file's bytes; gzipped data is unpacked, other data used as it is.
export async function fontFileBytes(data) {
  const bytes = data instanceof Uint8Array ? data : new Uint8Array(data);
  return isGzip(bytes) ? gunzip(bytes) : bytes;
}

// Font data as the writer's file system takes it.
export async function fontFileBase64(data) {
  const plain = await fontFileBytes(data);
  const pieces = [];
  const chunk = 0x2000;
  for (let start = 0; start < plain.length; start += chunk) {
    pieces.push(String.fromCharCode.apply(null, plain.subarray(start, start + chunk)));
  }
  return btoa(pieces.join(''));
}

// Kept while it is pending or done; a failure is forgotten, so the next call tries again.
function onceUntilFailure(load) {
  let pending = null;
  return () => {
    if (!pending) {
      pending = Promise.resolve().then(load);
      pending.catch(() => { pending = null; });
    }
    return pending;
  };
}

// loadLibrary() resolves to the library's namespace (an object with `jsPDF`) and rejects when the
// script cannot be reached; loadAsset(url) resolves to an ArrayBuffer or Uint8Array.
export function createPdfWriter({ loadLibrary, loadAsset, creator = 'Quarnel' }) {
  const library = onceUntilFailure(async () => {
    let namespace;
    try {
      namespace = await loadLibrary();
    } catch (error) {
      throw new Error(message('pdf.libraryUnreachable'), { cause: error });
    }
    const jsPDF = namespace?.jsPDF;
    if (typeof jsPDF !== 'function') throw new Error(message('pdf.libraryMissing'));
    return jsPDF;
  });

  const fonts = onceUntilFailure(async () => {
    try {
      const entries = await Promise.all(Object.entries(PDF_FONT_FILES).map(async ([key, file]) =>
        [key, await fontFileBase64(await loadAsset(file.url))]));
      return Object.fromEntries(entries);
    } catch (error) {
      throw new Error(message('pdf.libraryMissing'), { cause: error });
    }
  });

  function registerFonts(doc, base64) {
    for (const [key, file] of Object.entries(PDF_FONT_FILES)) doc.addFileToVFS(file.name, base64[key]);
    for (const [style, key] of STYLE_FILES) doc.addFont(PDF_FONT_FILES[key].name, PDF_FONT_FAMILY, style, 'Identity-H');
    const setFont = doc.setFont;
    // An own property: the library's inner calls go through it as well.
    doc.setFont = function setUnicodeFont(family, ...rest) {
      const served = String(family ?? '').toLowerCase() === STANDARD_FAMILY ? PDF_FONT_FAMILY : family;
      return setFont.call(this, served, ...rest);
    };
    doc.setFont(STANDARD_FAMILY, 'normal');
  }

  // A new A4 portrait document in millimetres, compressed, with title and creator set and the
  // Unicode fonts serving "helvetica" in all four styles.
  async function newDocument({ title = '' } = {}) {
    const [jsPDF, base64] = await Promise.all([library(), fonts()]);
    const doc = new jsPDF({ orientation: 'portrait', unit: 'mm', format: 'a4', compress: true, putOnlyUsedFonts: true });
    doc.setProperties({ title, creator });
    registerFonts(doc, base64);
    return doc;
  }

  return { loadLibrary: library, loadFonts: fonts, newDocument };
}

// The finished file's bytes.
export function pdfBytes(doc) {
  return new Uint8Array(doc.output('arraybuffer'));
}
