// Which finds the share PDF holds and in which order: the period, the Owner's categorised finds,
// the two sorts, the period's label and the stored category order.
import { message } from '../i18n/index.js';
import { categoryLabel, findTitleLabel, fundDateTime, isAbsent } from '../records/index.js';
import { shareYear } from './share-years.js';

const trimmed = (value) => (isAbsent(value) ? '' : String(value).trim());
const twoDigits = (value) => String(value).padStart(2, '0');

// A find without a category counts as uncategorised; the Owner PDF never lists those.
export function isUncategorized(find) {
  const id = trimmed(find?.categoryId);
  return !id || id === 'uncategorized';
}

// fundDate is stored as YYYY-MM-DD, so prefixes and text comparison select by calendar date.
// today is the local date the "current" year and month are taken from.
export function periodMatcher({ period = 'all', from = '', to = '', today = new Date() } = {}) {
  if (period === 'year' || period === 'month') {
    const year = String(today.getFullYear());
    const prefix = period === 'year' ? year : `${year}-${twoDigits(today.getMonth() + 1)}`;
    return (find) => trimmed(find?.fundDate).startsWith(prefix);
  }
  if (period === 'custom') {
    const start = trimmed(from);
    const end = trimmed(to);
    if (!start && !end) return () => true;
    return (find) => {
      const date = trimmed(find?.fundDate);
      return !!date && (!start || date >= start) && (!end || date <= end);
    };
  }
  return () => true;
}

// The finds of the period (and, for an Owner, that Owner's categorised ones); never throws, so
// the summary line can count an empty selection.
export function shareCandidates({ finds = [], mode = 'owner', ownerId = '', period, from, to, today } = {}) {
  const inPeriod = periodMatcher({ period, from, to, today });
  const owner = trimmed(ownerId);
  return finds.filter((find) => inPeriod(find)
    && (mode !== 'owner' || (trimmed(find?.ownerId) === owner && !isUncategorized(find))));
}

// The Owner's finds in the period that the Owner PDF leaves out for lack of a category.
export function ownerUncategorizedCount(finds = [], ownerId = '', { period, from, to, today } = {}) {
  const inPeriod = periodMatcher({ period, from, to, today });
  const owner = trimmed(ownerId);
  if (!owner) return 0;
  return finds.filter((find) => trimmed(find?.ownerId) === owner && isUncategorized(find) && inPeriod(find)).length;
}

// The finds of the PDF, unsorted; an Error with the text to show when there is nothing to make.
export function selectShareFinds({ finds = [], mode = 'owner', ownerId = '', owners = [], period, from, to, today } = {}) {
  if (mode === 'owner') {
    const owner = trimmed(ownerId);
    if (!owner) throw new Error(message('share.ownerRequired'));
    if (!owners.some((candidate) => trimmed(candidate?.id) === owner)) throw new Error(message('share.ownerMissing'));
  }
  const selected = shareCandidates({ finds, mode, ownerId, period, from, to, today });
  if (!selected.length) throw new Error(message('share.noFinds'));
  return selected;
}

const textCollator = new Intl.Collator('de', { numeric: true, sensitivity: 'accent' });

function coinTypeLookup(coinTypesById) {
  if (coinTypesById instanceof Map) return (id) => coinTypesById.get(id);
  const table = coinTypesById ?? {};
  return (id) => (Object.prototype.hasOwnProperty.call(table, id) ? table[id] : undefined);
}

const whenText = (find) => fundDateTime(find) || trimmed(find?.fundDate);

// Listed categories by their place, then the other existing ones (by name), then ids no
// category has; within a category the older dating first, then the time found, then the title.
function categorySortKeys(finds, { categories = [], categoryOrder = [], coinTypesById } = {}) {
  const known = new Map(categories.filter(Boolean).map((category) => [trimmed(category.id), category]));
  const places = new Map();
  categoryOrder.forEach((id, index) => {
    const key = trimmed(id);
    if (!places.has(key)) places.set(key, index);
  });
  const typeOf = coinTypeLookup(coinTypesById);
  return finds.map((find, index) => {
    const id = trimmed(find?.categoryId) || 'uncategorized';
    const category = known.get(id);
    let place;
    if (!category) place = categoryOrder.length + 1;
    else place = places.has(id) ? places.get(id) : categoryOrder.length;
    const unlisted = !!category && !places.has(id);
    return {
      find,
      index,
      place,
      name: unlisted ? categoryLabel(id, category.name) : '',
      year: shareYear(find, isAbsent(find?.coinTypeId) ? undefined : typeOf(String(find.coinTypeId))),
      when: whenText(find),
      title: findTitleLabel(find),
    };
  });
}

function compareByCategory(a, b) {
  if (a.place !== b.place) return a.place - b.place;
  const byName = textCollator.compare(a.name, b.name);
  if (byName) return byName;
  if ((a.year === null) !== (b.year === null)) return a.year === null ? 1 : -1;
  if (a.year !== b.year) return a.year - b.year;
  if (a.when !== b.when) return a.when < b.when ? -1 : 1;
  return textCollator.compare(a.title, b.title) || a.index - b.index;
}

function compareChronologically(a, b) {
  if (a.when !== b.when) return a.when < b.when ? -1 : 1;
  return a.index - b.index;
}

// A new array; sort is 'category' or 'chronological'.
export function sortShareFinds(finds = [], sort = 'category', context = {}) {
  if (sort === 'chronological') {
    return finds.map((find, index) => ({ find, index, when: whenText(find) }))
      .sort(compareChronologically).map((entry) => entry.find);
  }
  return categorySortKeys(finds, context).sort(compareByCategory).map((entry) => entry.find);
}

// "2026-03-01" → "01.03.2026"; any other text stays.
export function germanDate(isoDate) {
  const text = trimmed(isoDate);
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  return match ? `${match[3]}.${match[2]}.${match[1]}` : text;
}

const PERIOD_OPTIONS = { all: 'share.periodAll', year: 'share.periodYear', month: 'share.periodMonth' };

// The period as the head of the PDF names it.
export function periodLabel({ period = 'all', from = '', to = '' } = {}) {
  if (period !== 'custom') return message(PERIOD_OPTIONS[period] ?? PERIOD_OPTIONS.all);
  const start = germanDate(from);
  const end = germanDate(to);
  if (start && end) return `${start} – ${end}`;
  if (start) return message('pdf.periodFrom', { date: start });
  if (end) return message('pdf.periodTo', { date: end });
  return message('share.periodAll');
}

// The stored category order (the settings' own rule, with the older field's fallback).
export { storedPdfCategoryOrder as pdfCategoryOrderOf } from '../settings/index.js';
