// The timeline's document: historical events and the research answers kept per year, as the
// device folder, backups and transfers hold it. Checked on every read and write; the region and
// issuer keys by which events are matched to finds. Pure: no store, no page.
import { message } from '../i18n/index.js';
import { coordinateNumber, isAbsent, safeWebAddress } from '../records/index.js';

export const HISTORY_FORMAT = 'quarnel-history';
export const HISTORY_VERSION = 1;

export function emptyHistory() {
  return { format: HISTORY_FORMAT, version: HISTORY_VERSION, events: [], settings: { research: {} }, updatedAt: null };
}

// A document that failed its check; key tells which rule (a newer version is reported unchanged
// by the readers, every other failure lets them fall back to the previous state).
export class HistoryError extends Error {
  constructor(key, values) {
    super(message(key, values));
    this.name = 'HistoryError';
    this.key = key;
  }
}

const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// Wikidata items ("Q42") and Wikipedia excerpts ("wiki:de:1234:0123abcd").
const EVENT_ID = /^(?:Q[1-9]\d*|wiki:(?:de|en):[1-9]\d{0,3}:[0-9a-f]{8})$/;
const EVENT_DATE = /^\+?\d{4}-\d{2}-\d{2}/;

const isTextList = (value) => Array.isArray(value) && value.every((item) => typeof item === 'string');

function isValidEvent(event) {
  if (!isRecord(event)) return false;
  if (typeof event.id !== 'string' || !EVENT_ID.test(event.id)) return false;
  if (!Number.isInteger(event.year) || event.year < 1 || event.year > 2100) return false;
  if (typeof event.title !== 'string' || !event.title.trim()) return false;
  if (event.date !== undefined && event.date !== null && (typeof event.date !== 'string' || !EVENT_DATE.test(event.date))) return false;
  return ['scopes', 'regions', 'issuers'].every((field) => event[field] === undefined || event[field] === null || isTextList(event[field]));
}

function isValidLink(value) {
  if (isAbsent(value)) return true;
  if (typeof value !== 'string') return false;
  return safeWebAddress(value)?.startsWith('https:') === true;
}

// The document itself when it is a valid timeline document; else throws a HistoryError.
export function validateHistory(doc) {
  if (!isRecord(doc) || doc.format !== HISTORY_FORMAT) throw new HistoryError('history.invalidFormat');
  if (doc.version !== HISTORY_VERSION) throw new HistoryError('history.unsupportedVersion');
  if (!Array.isArray(doc.events) || !isRecord(doc.settings)) throw new HistoryError('history.invalidFormat');
  if (doc.settings.research !== undefined && !isRecord(doc.settings.research)) throw new HistoryError('history.invalidFormat');
  const ids = new Set();
  for (const event of doc.events) {
    if (!isValidEvent(event) || ids.has(event.id)) throw new HistoryError('history.invalidEvent');
    ids.add(event.id);
    if (!isValidLink(event.sourceUrl)) throw new HistoryError('history.invalidLink');
  }
  return doc;
}

// The centre of the half-degree band a coordinate lies in, kept inside the limit.
const cellCentre = (value, limit) => Math.max(-limit, Math.min(limit, Math.floor(value * 2) / 2 + 0.25));

// The 0.5° cell of a position, written by its centre: { lat, lng, key }, or null without a
// usable position. Events name the cells they concern by key.
export function regionOf(latitude, longitude) {
  const lat = coordinateNumber(latitude);
  const lng = coordinateNumber(longitude);
  if (lat === null || lng === null || Math.abs(lat) > 90 || Math.abs(lng) > 180) return null;
  const cellLat = cellCentre(lat, 89.75);
  const cellLng = cellCentre(lng, 179.75);
  return { lat: cellLat, lng: cellLng, key: `${String(cellLat)},${String(cellLng)}` };
}

// An issuer's name as events name it: trimmed, NFKC-normalised, lower-case.
export function issuerKey(text) {
  return String(text ?? '').trim().normalize('NFKC').toLowerCase();
}
