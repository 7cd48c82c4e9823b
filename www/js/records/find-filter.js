// The one filter and sort of finds: the overview, the map, exports, statistics and sharing all
// use it, so a find is either listed everywhere or nowhere. Pure: no DOM, no store.
import { COIN_FIELDS } from './coin-fields.js';
import { getCoinData } from './coin-records.js';
import { representativeYear, yearOfRange, yearRange } from './dating.js';
import { isPreciousFund } from './precious-metal.js';
import { categoryLabel, fundDateTime, isAbsent } from './records.js';
import { effectiveFundgangId } from './walks.js';

export { effectiveFundgangId, isPreciousFund, representativeYear, yearRange };

export const SORT_ORDERS = ['date-desc', 'date-asc', 'favorite', 'year-asc', 'year-desc'];
export const DEFAULT_SORT = 'date-desc';
export const NO_OWNER = '__none__';

const text = (value) => (isAbsent(value) ? '' : String(value).trim());
const lower = (value) => value.toLocaleLowerCase('de');

// The coin rows of a find as the list shows and the search reads them: the first non-empty of a
// field's key and older keys (the value with its currency).
const COIN_ROWS = COIN_FIELDS.filter((field) => field.searched);
const firstText = (coin, keys) => keys.map((key) => text(coin[key])).find(Boolean) ?? '';

// [{key, label, value}] for the rows that have a value; key is the catalogue entry of the label,
// label the German one the search reads.
export function coinRows(find) {
  const coin = getCoinData(find);
  if (!coin) return [];
  return COIN_ROWS.map((field) => ({
    key: field.rowLabel,
    label: field.searchLabel,
    value: [firstText(coin, [field.key, ...field.older]), field.with ? text(coin[field.with]) : ''].filter(Boolean).join(' '),
  })).filter((row) => row.value);
}

// Derived values per find object, so that a keystroke does not parse 20,000 datings again. A
// saved find is a new object, so an entry never outlives the find it was made from.
const derived = new WeakMap();

function derivedOf(find) {
  let entry = derived.get(find);
  if (!entry) {
    const range = yearRange(find);
    entry = {
      range,
      year: yearOfRange(range),
      time: text(find.fundDateTime) || fundDateTime(find),
      precious: isPreciousFund(find),
      walk: effectiveFundgangId(find),
      search: null,
      labels: null,
    };
    derived.set(find, entry);
  }
  return entry;
}

function searchTextOf(find, labelOf) {
  const entry = derivedOf(find);
  const category = labelOf(find.categoryId);
  if (entry.search === null || entry.labels !== category) {
    const parts = [text(find.title), text(find.description), text(find.yearText), category, text(find.sourceFilename)];
    for (const row of coinRows(find)) parts.push(row.label, row.value);
    parts.push(text(getCoinData(find)?.source));
    entry.search = lower(parts.join(' '));
    entry.labels = category;
  }
  return entry.search;
}

// Prepares the search texts of many finds in idle moments, a slice at a time, so that the first
// keystroke after loading does not build 20,000 of them at once.
export function prepareSearchTexts(finds, labelOf, { slice = 1000, idle = globalThis.requestIdleCallback } = {}) {
  if (typeof idle !== 'function') return;
  let next = 0;
  const step = (deadline) => {
    const end = Math.min(next + slice, finds.length);
    for (; next < end && (deadline?.timeRemaining?.() ?? 1) > 0; next += 1) searchTextOf(finds[next], labelOf);
    if (next < finds.length) idle(step);
  };
  idle(step);
}

// The representative year, from the same per-find values the filter and sort use.
export function cachedRepresentativeYear(find) {
  return derivedOf(find).year;
}

// The category labels by id for the search, from the categories as stored.
export function categoryLabeller(categories = []) {
  const names = new Map(categories.map((category) => [category.id, category.name]));
  const cache = new Map();
  return (id) => {
    if (!cache.has(id)) cache.set(id, categoryLabel(id, names.get(id)));
    return cache.get(id);
  };
}

function parseYear(value) {
  if (value === null || value === undefined || String(value).trim() === '') return null;
  const year = Number(value);
  return Number.isFinite(year) ? year : null;
}

const hasField = (record, name) => Object.prototype.hasOwnProperty.call(record, name);

// A test for finds that satisfies every given criterion, prepared once for a whole list. The
// context carries the category labels (labelOf) and the overview's Owner and precious-metal
// choices (controls), which apply only to criteria that carry a search field, as the
// overview's and the map's do.
export function fundMatcher(criteria = {}, context = {}) {
  const tests = [];
  const fundDate = (find) => text(find.fundDate);
  if (criteria.category) tests.push((find) => find.categoryId === criteria.category);
  if (criteria.excludeUncategorized) tests.push((find) => !isAbsent(find.categoryId) && find.categoryId !== 'uncategorized');
  if (criteria.fundgang) {
    const walk = String(criteria.fundgang);
    tests.push((find) => derivedOf(find).walk === walk);
  }
  if (criteria.fundMonth) tests.push((find) => fundDate(find).startsWith(criteria.fundMonth));
  if (criteria.fundDay) tests.push((find) => fundDate(find) === criteria.fundDay);
  if (criteria.dateFrom) tests.push((find) => !!fundDate(find) && fundDate(find) >= criteria.dateFrom);
  if (criteria.dateTo) tests.push((find) => !!fundDate(find) && fundDate(find) <= criteria.dateTo);
  if (typeof criteria.favorite === 'boolean') tests.push((find) => (find.favorite === true) === criteria.favorite);
  if (typeof criteria.preciousMetal === 'boolean') tests.push((find) => (find.preciousMetal === true) === criteria.preciousMetal);

  const from = parseYear(criteria.yearFrom);
  const to = parseYear(criteria.yearTo);
  if (from !== null || to !== null) {
    tests.push((find) => {
      const { range } = derivedOf(find);
      return !!range && (from === null || range.to >= from) && (to === null || range.from <= to);
    });
  }

  if (hasField(criteria, 'search')) {
    const controls = context.controls ?? {};
    const owner = controls.owner ?? '';
    if (owner === NO_OWNER) tests.push((find) => isAbsent(find.ownerId));
    else if (owner) tests.push((find) => find.ownerId === owner);
    if (controls.precious === 'yes') tests.push((find) => derivedOf(find).precious);
    if (controls.precious === 'no') tests.push((find) => !derivedOf(find).precious);
    const wanted = lower(text(criteria.search));
    const labelOf = context.labelOf ?? ((id) => categoryLabel(id));
    if (wanted) tests.push((find) => searchTextOf(find, labelOf).includes(wanted));
  }
  if (typeof criteria.predicate === 'function') tests.push((find) => !!criteria.predicate(find));
  return (find) => !!find && tests.every((test) => test(find));
}

export function matchesFund(find, criteria = {}, context = {}) {
  return fundMatcher(criteria, context)(find);
}

// Orders compare sort keys made once per find: [time, year, favourite].
const timeDesc = (a, b) => (a.time < b.time ? 1 : a.time > b.time ? -1 : 0);

// Finds without a year come after all dated ones; ties go by find time, newest first.
function byYear(direction) {
  return (a, b) => {
    if (a.year === null || b.year === null) {
      if (a.year !== b.year) return a.year === null ? 1 : -1;
      return timeDesc(a, b);
    }
    return (a.year - b.year) * direction || timeDesc(a, b);
  };
}

const COMPARERS = {
  'date-desc': timeDesc,
  'date-asc': (a, b) => timeDesc(b, a),
  favorite: (a, b) => b.favorite - a.favorite || timeDesc(a, b),
  'year-asc': byYear(1),
  'year-desc': byYear(-1),
};

function sortKeys(find) {
  const entry = derivedOf(find);
  return { find, time: entry.time, year: entry.year, favorite: find.favorite === true ? 1 : 0 };
}

export function compareFunds(a, b, sort = DEFAULT_SORT) {
  return (COMPARERS[sort] ?? COMPARERS[DEFAULT_SORT])(sortKeys(a), sortKeys(b));
}

// The finds that match, in the chosen order (criteria.sort); equal keys keep their order.
export function filterAndSortFunds(finds, criteria = {}, context = {}) {
  const matches = fundMatcher(criteria, context);
  const compare = COMPARERS[criteria.sort] ?? COMPARERS[DEFAULT_SORT];
  const keyed = [];
  for (const find of finds ?? []) if (matches(find)) keyed.push(sortKeys(find));
  return keyed.sort(compare).map((entry) => entry.find);
}
