// Addresses for showing pictures. Something that is not picture data is shown as a placeholder,
// counted, logged and reported as a page event; the stored record stays as it is.
import { message } from '../i18n/index.js';
import { escapeHtml } from '../ui/index.js';
import { PAGE_EVENTS } from '../page-events.js';

export const QuarnelImageDiagnostics = { invalidObjectUrls: 0, last: null };
globalThis.QuarnelImageDiagnostics = QuarnelImageDiagnostics;

function placeholder() {
  const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="240" height="160" viewBox="0 0 240 160">'
    + '<rect width="240" height="160" fill="#e4e4e4"/>'
    + `<text x="120" y="74" font-family="sans-serif" font-size="16" text-anchor="middle" fill="#555">${escapeHtml(message('picture.unreadable'))}</text>`
    + `<text x="120" y="98" font-family="sans-serif" font-size="12" text-anchor="middle" fill="#777">${escapeHtml(message('picture.unchanged'))}</text>`
    + '</svg>';
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}

function report(value) {
  const detail = {
    at: new Date().toISOString(),
    receivedType: value === null ? 'null' : typeof value,
    constructor: value?.constructor?.name ?? null,
    stack: new Error().stack ?? '',
  };
  QuarnelImageDiagnostics.invalidObjectUrls += 1;
  QuarnelImageDiagnostics.last = detail;
  console.warn('Quarnel: Bild ohne gültigen Blob beim Rendern übersprungen.');
  globalThis.dispatchEvent?.(new CustomEvent(PAGE_EVENTS.imageReadDiagnostic, { detail }));
}

// The address of a picture; made addresses are added to the list so that their owner can release
// them at its next rendering.
export function pictureAddress(value, made = []) {
  if (value instanceof Blob) {
    const url = URL.createObjectURL(value);
    made.push(url);
    return url;
  }
  report(value);
  return placeholder();
}

export function releaseAddresses(made) {
  for (const url of made.splice(0)) URL.revokeObjectURL(url);
}
