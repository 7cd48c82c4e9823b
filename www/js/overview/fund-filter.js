// The one filter and sort of finds: the overview, the map, exports, statistics and sharing all
// use it, so a find is either listed everywhere or nowhere. Pure: no DOM, no store.
import { getCoinData } from '../store/coin-records.js';
import { representativeYear, yearOfRange, yearRange } from '../store/dating.js';
import { isPreciousFund } from '../store/precious-metal.js';
import { categoryLabel, effectiveFundgangId, fundDateTime, isAbsent } from '../store/records.js';

export { effectiveFundgangId, isPreciousFund, representativeYear, yearRange };

export const SORT_ORDERS = ['date-desc', 'date-asc', 'favorite', 'year-asc', 'year-desc'];
export const DEFAULT_SORT = 'date-desc';
export const NO_OWNER = '__none__';

const text = (value) => (isAbsent(value) ? '' : String(value).trim());
const lower = (value) => value.toLocaleLowerCase('de');

// The coin rows of a find as the list shows and the search reads them: German label, value.
// The labels stay German in the search whatever the language, as the stored data is German.
const COIN_ROWS = [
  ['coin.title', 'Bezeichnung', (coin) => text(coin.title) || text(coin.name)],
  ['coin.value', 'Wert / Nominal', (coin) => [text(coin.value) || text(coin.denomination), text(coin.currency)].filter(Boolean).join(' ')],
  ['coin.issuer', 'Emittent', (coin) => text(coin.issuer)],
  ['coin.ruler', 'Herrscher / Kaiser', (coin) => text(coin.ruler)],
  ['coin.type', 'Typ', (coin) => text(coin.type)],
  ['coin.years', 'Jahr / Zeitraum', (coin) => text(coin.years) || text(coin.year)],
  ['coin.material', 'Material', (coin) => text(coin.material)],
  ['coin.weight', 'Gewicht', (coin) => text(coin.weight)],
  ['coin.diameter', 'Durchmesser', (coin) => text(coin.diameter)],
  ['coin.thickness', 'Dicke', (coin) => text(coin.thickness)],
];

// [{key, label, value}] for the rows that have a value; key is the catalogue entry of the label.
export function coinRows(find) {
  const coin = getCoinData(find);
  if (!coin) return [];
  return COIN_ROWS.map(([key, label, read]) => ({ key, label, value: read(coin) })).filter((row) => row.value);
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

// Whether a find satisfies every given criterion. The context carries the category labels
// (labelOf) and the overview's Owner and precious-metal choices (controls), which apply only
// to criteria that carry a search field, as the overview's and the map's do.
export function matchesFund(find, criteria = {}, context = {}) {
  if (!find) return false;
  const entry = derivedOf(find);
  if (criteria.category && find.categoryId !== criteria.category) return false;
  if (criteria.excludeUncategorized && (isAbsent(find.categoryId) || find.categoryId === 'uncategorized')) return false;
  if (criteria.fundgang && entry.walk !== String(criteria.fundgang)) return false;
  if (criteria.fundMonth && !text(find.fundDate).startsWith(criteria.fundMonth)) return false;
  if (criteria.fundDay && text(find.fundDate) !== criteria.fundDay) return false;
  if (criteria.dateFrom && !(text(find.fundDate) && text(find.fundDate) >= criteria.dateFrom)) return false;
  if (criteria.dateTo && !(text(find.fundDate) && text(find.fundDate) <= criteria.dateTo)) return false;
  if (typeof criteria.favorite === 'boolean' && (find.favorite === true) !== criteria.favorite) return false;
  if (typeof criteria.preciousMetal === 'boolean' && (find.preciousMetal === true) !== criteria.preciousMetal) return false;

  const from = parseYear(criteria.yearFrom);
  const to = parseYear(criteria.yearTo);
  if (from !== null || to !== null) {
    if (!entry.range) return false;
    if (from !== null && entry.range.to < from) return false;
    if (to !== null && entry.range.from > to) return false;
  }

  if (hasField(criteria, 'search')) {
    const controls = context.controls ?? {};
    const owner = controls.owner ?? '';
    if (owner === NO_OWNER ? !isAbsent(find.ownerId) : owner && find.ownerId !== owner) return false;
    if (controls.precious === 'yes' && !entry.precious) return false;
    if (controls.precious === 'no' && entry.precious) return false;
    const wanted = lower(text(criteria.search));
    if (wanted && !searchTextOf(find, context.labelOf ?? ((id) => categoryLabel(id))).includes(wanted)) return false;
  }
  if (typeof criteria.predicate === 'function' && !criteria.predicate(find)) return false;
  return true;
}

const byTimeDesc = (a, b) => {
  const left = derivedOf(a).time;
  const right = derivedOf(b).time;
  return left < right ? 1 : left > right ? -1 : 0;
};

// Finds without a year come after all dated ones; ties go by find time, newest first.
function byYear(direction) {
  return (a, b) => {
    const left = derivedOf(a).year;
    const right = derivedOf(b).year;
    if (left === null || right === null) {
      if (left !== right) return left === null ? 1 : -1;
      return byTimeDesc(a, b);
    }
    return (left - right) * direction || byTimeDesc(a, b);
  };
}

const COMPARERS = {
  'date-desc': byTimeDesc,
  'date-asc': (a, b) => byTimeDesc(b, a),
  favorite: (a, b) => (b.favorite === true) - (a.favorite === true) || byTimeDesc(a, b),
  'year-asc': byYear(1),
  'year-desc': byYear(-1),
};

export function compareFunds(a, b, sort = DEFAULT_SORT) {
  return (COMPARERS[sort] ?? COMPARERS[DEFAULT_SORT])(a, b);
}

// The finds that match, in the chosen order (criteria.sort); equal keys keep their order.
export function filterAndSortFunds(finds, criteria = {}, context = {}) {
  const kept = (finds ?? []).filter((find) => matchesFund(find, criteria, context));
  const compare = COMPARERS[criteria.sort] ?? COMPARERS[DEFAULT_SORT];
  return kept.sort(compare);
}
