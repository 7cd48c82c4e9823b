// The page's PDF writer: jsPDF and the fonts come from the page's own embedded assets. They are
// loaded on the first export and kept for the run. `fetch` cannot read the page's own scheme in
// this engine, so the fonts come through XMLHttpRequest and the library through a script element.
import { createPdfWriter } from '../formats/pdf-writer.js';

export { pdfBytes, PDF_FONT_FAMILY } from '../formats/pdf-writer.js';

const LIBRARY_URL = 'vendor/jspdf/jspdf.umd.min.js';

// Resolves to the library's global namespace once its script has run.
export function loadScriptLibrary(url = LIBRARY_URL, global = 'jspdf') {
  if (globalThis[global]) return Promise.resolve(globalThis[global]);
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = url;
    script.async = true;
    script.addEventListener('load', () => resolve(globalThis[global]));
    script.addEventListener('error', () => {
      script.remove();
      reject(new Error(`${url} could not be loaded`));
    });
    document.head.append(script);
  });
}

export function loadAssetBytes(url) {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('GET', url);
    request.responseType = 'arraybuffer';
    request.addEventListener('load', () => {
      // The page's own scheme may answer without an HTTP status.
      const ok = request.status === 200 || (request.status === 0 && request.response?.byteLength > 0);
      if (ok) resolve(request.response);
      else reject(new Error(`${url}: status ${request.status}`));
    });
    request.addEventListener('error', () => reject(new Error(`${url} could not be read`)));
    request.send();
  });
}

let writer = null;

function pageWriter() {
  writer ??= createPdfWriter({ loadLibrary: () => loadScriptLibrary(), loadAsset: loadAssetBytes });
  return writer;
}

// A new A4 document: see createPdfWriter. Rejects with the user's message when the library or
// the fonts cannot be loaded.
export function newPdfDocument(options) {
  return pageWriter().newDocument(options);
}
