// Custom find fields: the user's own text or choice fields. The definitions live in the settings
// record (`customFundFields`), the values in each find (`customFields`, field id → text). This is
// the one reader of both for the settings section, the editor, the overview, reports and sharing.
// Pure: no store, no DOM.
import { makeUUID } from './records.js';

export const CUSTOM_FIELD_ID_PREFIX = 'custom_';

// Names are compared the way a German reader would: case does not count, accents do
// ("Zustand" = "zustand", but "Zustände" ≠ "Zustande").
const nameCollator = new Intl.Collator('de', { sensitivity: 'accent' });

function trimmedText(value) {
  if (typeof value === 'string') return value.trim();
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

function cleanOptions(options) {
  if (!Array.isArray(options)) return [];
  return options.map(trimmedText).filter((option) => option !== '');
}

export function newCustomFieldId() {
  return `${CUSTOM_FIELD_ID_PREFIX}${makeUUID()}`;
}

// A definition as every reader sees it; null for an entry that cannot be one (no name).
function normalizeCustomField(entry, position) {
  if (!entry || typeof entry !== 'object' || Array.isArray(entry)) return null;
  const name = trimmedText(entry.name);
  if (!name) return null;
  const id = typeof entry.id === 'string' && entry.id.trim() !== '' ? entry.id : newCustomFieldId();
  const order = typeof entry.order === 'number' && Number.isFinite(entry.order) ? entry.order : position;
  return {
    ...entry,
    id,
    name,
    type: entry.type === 'select' ? 'select' : 'text',
    options: cleanOptions(entry.options),
    hidden: Boolean(entry.hidden),
    order,
  };
}

// Stored definitions of any age and shape → clean definitions in display order.
export function normalizeCustomFields(list) {
  if (!Array.isArray(list)) return [];
  return list
    .map((entry, position) => normalizeCustomField(entry, position))
    .filter(Boolean)
    .sort((a, b) => a.order - b.order);
}

export function customFieldsOf(settings) {
  return normalizeCustomFields(settings?.customFundFields);
}

// The list as it is written: positions 0, 1, 2 … in its current sequence.
export function withOrderRewritten(list) {
  return (Array.isArray(list) ? list : []).map((field, index) => ({ ...field, order: index }));
}

export function visibleCustomFields(list) {
  return (Array.isArray(list) ? list : []).filter((field) => field && !field.hidden);
}

// The find's values: field id → non-empty trimmed text. Blank or non-text entries are left out.
export function customValuesOf(find) {
  const stored = find?.customFields;
  const values = {};
  if (!stored || typeof stored !== 'object' || Array.isArray(stored)) return values;
  for (const [id, value] of Object.entries(stored)) {
    if (typeof value !== 'string') continue;
    const text = value.trim();
    if (text) values[id] = text;
  }
  return values;
}

// One line per visible field that holds a value in the find, in display order.
export function customFieldLines(find, list) {
  const values = customValuesOf(find);
  return visibleCustomFields(list)
    .filter((field) => Object.prototype.hasOwnProperty.call(values, field.id))
    .map((field) => ({ field, value: values[field.id] }));
}

// The choices typed into one field: separated by commas, semicolons or line breaks.
export function splitOptions(text) {
  return String(text ?? '')
    .split(/[,;\r\n]+/)
    .map((part) => part.trim())
    .filter((part) => part !== '');
}

export function sameCustomFieldName(a, b) {
  return nameCollator.compare(String(a ?? '').trim(), String(b ?? '').trim()) === 0;
}

// Whether another field (not the one with exceptId) already carries this name.
export function nameTaken(name, list, exceptId) {
  return (Array.isArray(list) ? list : [])
    .some((field) => field && field.id !== exceptId && sameCustomFieldName(name, field.name));
}

export function newCustomField({ name, type, count } = {}) {
  return {
    id: newCustomFieldId(),
    name: trimmedText(name),
    type: type === 'select' ? 'select' : 'text',
    options: [],
    hidden: false,
    order: Number.isFinite(count) ? count : 0,
  };
}
