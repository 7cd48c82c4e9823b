// The records every store keeps (finds, images, categories, Owners, settings) and the small
// helpers around them. Pure functions: no database, no DOM.
import { allTranslations, message } from '../i18n/index.js';

export const FIXED_CATEGORY_IDS = ['uncategorized', 'coins', 'coin-unreadable'];

const FIXED_SYMBOLS = { uncategorized: '?', coins: '$', 'coin-unreadable': '~' };

export const DEFAULT_CATEGORIES = Object.freeze([
  { id: 'uncategorized', name: 'Unkategorisiert', symbol: '?', fixed: true },
  { id: 'coins', name: 'Münzen', symbol: '$', fixed: true },
  { id: 'coin-unreadable', name: 'Münze unkenntlich', symbol: '~', fixed: true },
  { id: 'unknown', name: 'Unbekanntes', symbol: '?', fixed: false },
  { id: 'pilgrimage', name: 'Pilgerzeichen', symbol: '✝', fixed: false },
  { id: 'seals', name: 'Plomben', symbol: '✤', fixed: false },
  { id: 'bells', name: 'Glocken', symbol: '♫', fixed: false },
  { id: 'buttons', name: 'Knöpfe', symbol: '◆', fixed: false },
  { id: 'buckles', name: 'Schnallen', symbol: '⊔', fixed: false },
  { id: 'jewelry', name: 'Schmuck', symbol: 'o', fixed: false },
  { id: 'war', name: 'Kriegsobjekte', symbol: '⚔', fixed: false },
  { id: 'badges', name: 'Abzeichen / Medaillen', symbol: '+', fixed: false },
  { id: 'other', name: 'Sonstiges', symbol: '#', fixed: false },
].map((category) => Object.freeze({ ...category, parentId: null })));

export const DEFAULT_SETTINGS = Object.freeze({
  imageMaxEdge: 2000,
  jpegQuality: 0.88,
  defaultCategoryId: 'uncategorized',
  storageMode: 'local',
  mapLayer: 'ortho',
  numistaApiKey: '',
  mapOldUntil: 1799,
  mapMiddleUntil: 1949,
  mapOldColor: '#2980b9',
  mapMiddleColor: '#16a085',
  mapNewColor: '#c0392b',
  mapUnknownColor: '#888888',
});

const SHARED_PREFIX = 'shared:';

export class ReadOnlyError extends Error {
  constructor() {
    super(message('ui.ebd5d2d552ad0f1c'));
    this.name = 'ReadOnlyError';
  }
}

// A field is absent when it is missing, null or a blank string.
export function isAbsent(value) {
  return value === undefined || value === null || (typeof value === 'string' && value.trim() === '');
}

export function makeUUID() {
  const cryptoApi = globalThis.crypto;
  if (cryptoApi?.randomUUID) return cryptoApi.randomUUID();
  if (cryptoApi?.getRandomValues) {
    const bytes = cryptoApi.getRandomValues(new Uint8Array(16));
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
    const hex = [...bytes].map((b) => b.toString(16).padStart(2, '0')).join('');
    return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
  }
  return 'xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx'.replace(/[xy]/g, (c) => {
    const r = Math.floor(Math.random() * 16);
    return (c === 'x' ? r : (r & 0x3) | 0x8).toString(16);
  });
}

// ISO 8601 in UTC with milliseconds: 2026-12-16T09:55:25.123Z.
export function nowIso() {
  return new Date().toISOString();
}

export function fundDateTime(find) {
  const date = isAbsent(find?.fundDate) ? '' : String(find.fundDate).trim();
  const time = isAbsent(find?.fundTime) ? '' : String(find.fundTime).trim();
  if (date && time) return `${date}T${time}`;
  return date;
}

// 32-bit FNV-1a over the code points of the text (first UTF-16 unit of each), in base 36.
export function simpleHash(text) {
  let hash = 2166136261;
  for (const character of String(text ?? '')) {
    hash ^= character.charCodeAt(0);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return (hash >>> 0).toString(36);
}

function startsShared(value) {
  return typeof value === 'string' && value.startsWith(SHARED_PREFIX);
}

export function isSharedContent(recordOrId) {
  if (recordOrId === null || recordOrId === undefined) return false;
  if (typeof recordOrId !== 'object') return startsShared(String(recordOrId));
  return recordOrId.source === 'shared' || startsShared(recordOrId.id) || startsShared(recordOrId.fundId)
    || startsShared(recordOrId.coinTypeId);
}

// Shared finds of other users are shown but never written.
export function assertOwnData(recordOrId) {
  if (isSharedContent(recordOrId)) throw new ReadOnlyError();
}

export function isFixedCategory(id) {
  return FIXED_CATEGORY_IDS.includes(id);
}

// A stored category as the views see it: fixed categories always carry their own symbol.
export function withFixedCategoryRules(category) {
  if (!category || !isFixedCategory(category.id)) return category;
  return { ...category, symbol: FIXED_SYMBOLS[category.id], fixed: true };
}

export function fixedDefaultCategories() {
  return DEFAULT_CATEGORIES.filter((category) => category.fixed).map((category) => ({ ...category }));
}

// The display label of a category. The fixed ones show the current language's name unless the
// user gave them a name of their own; an unknown category reads "Unbekannt".
export function categoryLabel(id, storedName) {
  if (isFixedCategory(id)) {
    const name = isAbsent(storedName) ? '' : String(storedName).trim();
    if (!name || allTranslations(`category.${id}`).includes(name)) return message(`category.${id}`);
    return name;
  }
  if (!isAbsent(storedName)) return String(storedName);
  return message('common.unknown');
}

// The name an Owner is shown under; one without a name is still listed.
export function ownerDisplayName(owner) {
  return isAbsent(owner?.name) ? message('overview.unnamedOwner') : String(owner.name);
}

const ownerCollator = new Intl.Collator('de', { numeric: true, sensitivity: 'base' });

// Owners in display-name order: German collation, numbers by value, case and accents ignored.
export function sortedOwners(owners) {
  return [...owners].sort((a, b) => ownerCollator.compare(ownerDisplayName(a), ownerDisplayName(b)));
}

// Settings as every reader sees them: the defaults overlaid with the stored record, and imported
// finds always land in "uncategorized".
export function effectiveSettings(stored) {
  return { ...DEFAULT_SETTINGS, ...(stored && typeof stored === 'object' ? stored : {}), defaultCategoryId: 'uncategorized' };
}

// A find's title as shown. A find saved without one stores the German "Ohne Titel" (older data
// may hold another language's); every one of them is shown in the current language.
export function findTitleLabel(find) {
  if (isAbsent(find?.title) || allTranslations('card.untitled').includes(String(find.title))) return message('card.untitled');
  return String(find.title);
}
