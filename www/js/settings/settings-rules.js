// Rules of the settings view: the picture size and its estimate, category symbols and unique
// names. Pure.
import { message } from '../i18n/index.js';

export const SIZE_CHOICES = [0, 1200, 1600, 2000, 2560];
export const QUALITY_CHOICES = [0.8, 0.88, 0.92, 0.96];
export const CUSTOM = 'custom';
export const CUSTOM_RANGE = { min: 400, max: 8000, step: 100 };

// The entry a stored edge is shown as: its own, or the custom one with the value.
export function sizeChoiceOf(edge) {
  const value = Number(edge);
  return SIZE_CHOICES.includes(value) ? { choice: String(value), custom: '' } : { choice: CUSTOM, custom: String(edge ?? '') };
}

// The edge to save, and whether a custom value had to be brought into the offered range: an empty
// or unreadable field gives 2000; anything else is rounded to the step and kept within 400–8000,
// so a typo such as "5" cannot shrink every new picture to a few pixels.
export function edgeToSave(choice, custom) {
  if (choice !== CUSTOM) return { edge: Number(choice) || 0, adjusted: false };
  const text = String(custom ?? '').trim();
  const value = Number(text.replace(',', '.'));
  if (!text || !Number.isFinite(value) || value < 0) return { edge: 2000, adjusted: false };
  const { min, max, step } = CUSTOM_RANGE;
  const edge = Math.min(max, Math.max(min, Math.round(value / step) * step));
  return { edge, adjusted: edge !== value };
}

export function savedMessage(edge) {
  return edge === 0 ? message('settings.savedOriginal') : message('settings.savedEdge', { edge });
}

const BYTES_PER_PIXEL = [[0.8, 0.2], [0.88, 0.27], [0.92, 0.34], [0.96, 0.46]];

function bytesPerPixel(quality) {
  if (quality <= BYTES_PER_PIXEL[0][0]) return BYTES_PER_PIXEL[0][1];
  for (let i = 1; i < BYTES_PER_PIXEL.length; i += 1) {
    const [q1, b1] = BYTES_PER_PIXEL[i];
    if (quality <= q1) {
      const [q0, b0] = BYTES_PER_PIXEL[i - 1];
      return b0 + ((b1 - b0) * (quality - q0)) / (q1 - q0);
    }
  }
  return BYTES_PER_PIXEL[BYTES_PER_PIXEL.length - 1][1];
}

// Sizes in B, KB, MB, GB or TB (powers of 1024), "." as the decimal mark.
export function formatBytes(bytes) {
  if (bytes < 1024) return `${Math.round(bytes)} B`;
  const units = ['KB', 'MB', 'GB', 'TB'];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
  return `${value.toFixed(decimals)} ${units[unit]}`;
}

// null for pictures kept as chosen; else the typical size and its range, formatted.
export function sizeEstimate(edge, quality) {
  const side = Number(edge);
  if (!(side > 0)) return null;
  const q = Number.isFinite(Number(quality)) && quality !== null && quality !== '' ? Math.min(1, Math.max(0.5, Number(quality))) : 0.88;
  const typical = side * side * 0.75 * bytesPerPixel(q);
  return {
    low: formatBytes(0.65 * typical), high: formatBytes(1.45 * typical), typical: formatBytes(typical), thousand: formatBytes(1000 * typical),
  };
}

// {valid, value}: empty, or exactly one code point of the basic plane that is no control
// character and no surrogate.
export function compatibleCategorySymbol(text) {
  const value = String(text ?? '').trim();
  if (!value) return { valid: true, value: '' };
  const points = [...value];
  if (points.length !== 1) return { valid: false, value };
  const code = points[0].codePointAt(0);
  const control = code <= 0x1f || (code >= 0x7f && code <= 0x9f);
  const surrogate = code >= 0xd800 && code <= 0xdfff;
  return { valid: code <= 0xffff && !control && !surrogate, value };
}

const sameName = new Intl.Collator('de', { sensitivity: 'accent' });

// Whether a name is taken, ignoring case (German collation).
export function nameTaken(name, records) {
  const wanted = String(name ?? '').trim();
  return records.some((record) => sameName.compare(String(record.name ?? '').trim(), wanted) === 0);
}
