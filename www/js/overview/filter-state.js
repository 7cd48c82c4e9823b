// The overview's filter choices, kept in the page's key-value store across restarts.
import { DEFAULT_SORT } from '../records/index.js';

export const FILTER_STATE_KEY = 'quarnel.overviewFilterState.v1';
export const FILTER_FIELDS = ['search', 'category', 'owner', 'fundMonth', 'fundgang', 'yearFrom', 'yearTo', 'precious', 'sort'];

export function emptyFilterState(sort = DEFAULT_SORT) {
  const state = Object.fromEntries(FILTER_FIELDS.map((field) => [field, '']));
  state.sort = sort;
  return state;
}

// The stored state; anything that is not a JSON record reads as the empty state, and fields
// that are not strings as empty.
export function readFilterState(storage = globalThis.localStorage) {
  let stored = null;
  try {
    stored = JSON.parse(storage?.getItem(FILTER_STATE_KEY) ?? 'null');
  } catch {
    stored = null;
  }
  const state = emptyFilterState();
  if (!stored || typeof stored !== 'object' || Array.isArray(stored)) return state;
  for (const field of FILTER_FIELDS) {
    if (typeof stored[field] === 'string') state[field] = stored[field];
  }
  if (!state.sort) state.sort = DEFAULT_SORT;
  return state;
}

export function writeFilterState(state, storage = globalThis.localStorage) {
  const record = Object.fromEntries(FILTER_FIELDS.map((field) => [field, typeof state[field] === 'string' ? state[field] : '']));
  try {
    storage?.setItem(FILTER_STATE_KEY, JSON.stringify(record));
  } catch (error) {
    console.warn('[Übersicht] Filter konnten nicht gespeichert werden:', error);
  }
}
