// The timeline's content without the page: finds by the year they were made, the research
// question of a year, and the historical events that belong to a year. Pure.
import { message } from '../i18n/index.js';
import { coordinateNumber, getCoinData, isAbsent } from '../records/index.js';
import { issuerKey, regionOf } from './history-document.js';

const SPAN_YEARS = 10;
const FIRST_YEAR = 1;
const LAST_YEAR = 2100;

function coinTypeOf(find, coinTypesById) {
  if (isAbsent(find?.coinTypeId) || !coinTypesById) return null;
  const id = find.coinTypeId;
  return (typeof coinTypesById.get === 'function' ? coinTypesById.get(id) ?? coinTypesById.get(String(id)) : coinTypesById[id]) ?? null;
}

// A find's year: its own year text, else its Coin type's, when it is one plain year of 1–2100;
// ranges, approximate years and other texts leave the find undated (null).
export function findYear(find, coinTypesById) {
  const own = String(find?.yearText ?? '').trim();
  const text = own || String(coinTypeOf(find, coinTypesById)?.years ?? '').trim();
  if (!/^\d{1,4}$/.test(text)) return null;
  const year = Number(text);
  return year >= FIRST_YEAR && year <= LAST_YEAR ? year : null;
}

function issuerOf(find, coinTypesById) {
  const fromType = coinTypeOf(find, coinTypesById)?.issuer;
  if (!isAbsent(fromType)) return String(fromType).trim();
  const fromCoin = getCoinData(find)?.issuer;
  return isAbsent(fromCoin) ? null : String(fromCoin).trim();
}

// Dated finds by year, ascending, with each year's issuers (each once, compared without case, in
// the order first met), the years by decade, and how many finds stayed undated.
export function groupByYear(finds, coinTypesById) {
  const byYear = new Map();
  let undatedCount = 0;
  for (const find of finds ?? []) {
    const year = findYear(find, coinTypesById);
    if (year === null) {
      undatedCount += 1;
      continue;
    }
    if (!byYear.has(year)) byYear.set(year, { year, finds: [], issuers: [], seen: new Set() });
    const group = byYear.get(year);
    group.finds.push(find);
    const issuer = issuerOf(find, coinTypesById);
    if (issuer && !group.seen.has(issuer.toLowerCase())) {
      group.seen.add(issuer.toLowerCase());
      group.issuers.push(issuer);
    }
  }
  const years = [...byYear.values()].sort((a, b) => a.year - b.year).map(({ year, finds: list, issuers }) => ({ year, finds: list, issuers }));
  const decades = [];
  for (const group of years) {
    const decade = Math.floor(group.year / 10) * 10;
    if (decades.at(-1)?.decade !== decade) decades.push({ decade, years: [] });
    decades.at(-1).years.push(group);
  }
  return { years, decades, undatedCount };
}

// A find as its button and the print view name it.
export function findLabel(find) {
  return isAbsent(find?.title) ? message('history.findFallback') : String(find.title).trim();
}

// Where the year's finds lie, for the question: their distinct positions, by default only the
// centres of their half-degree cells (exact: the finds' own coordinates).
export function researchPlace(finds, { exact = false } = {}) {
  const places = [];
  for (const find of finds ?? []) {
    const region = regionOf(find?.latitude, find?.longitude);
    if (!region) continue;
    const text = exact ? `${coordinateNumber(find.latitude)}, ${coordinateNumber(find.longitude)}` : `${region.lat}, ${region.lng}`;
    if (!places.includes(text)) places.push(text);
  }
  return places.length ? places.join(' / ') : message('history.placeMissing');
}

// The research question of a year in the interface language.
export function researchQuestion({ year, finds, issuers = [], exact = false, withSpan = false }) {
  return message('history.prompt', {
    v0: year,
    v1: researchPlace(finds, { exact }),
    v2: issuers.length ? message('history.promptIssuers', { v0: issuers.join('; ') }) : '',
    v3: withSpan
      ? message('history.promptSpan', { v0: Math.max(FIRST_YEAR, year - SPAN_YEARS), v1: Math.min(LAST_YEAR, year + SPAN_YEARS), v2: year })
      : '',
  });
}

// Month names as titles begin with them, German and English, lower-case.
const MONTHS = [
  ['januar', 'january'], ['februar', 'february'], ['märz', 'maerz', 'march'], ['april'], ['mai', 'may'], ['juni', 'june'],
  ['juli', 'july'], ['august'], ['september'], ['oktober', 'october'], ['november'], ['dezember', 'december'],
];
const MONTH_OF = new Map(MONTHS.flatMap((names, index) => names.map((name) => [name, index + 1])));
const MONTH_NAME = MONTHS.flat().join('|');
// A month name ends where no letter follows ("Mai" but not "Mainz").
const TITLE_DATES = [
  { pattern: new RegExp(`^(\\d{1,2})\\.\\s*(${MONTH_NAME})(?!\\p{L})`, 'iu'), day: 1, month: 2 },
  { pattern: new RegExp(`^(${MONTH_NAME})\\s+(\\d{1,2})(?:st|nd|rd|th)?(?![\\p{L}\\d])`, 'iu'), day: 2, month: 1 },
  { pattern: new RegExp(`^(\\d{1,2})\\s+(${MONTH_NAME})(?!\\p{L})`, 'iu'), day: 1, month: 2 },
];
const UNKNOWN_DAY = 999;

// Where in its year an event lies: month × 32 + day, from its date when the day is known, else
// from a date at the beginning of its title; 999 when neither tells.
export function dayOfYear(event) {
  if (Number(event?.precision) >= 11 && typeof event?.date === 'string') {
    const parts = /^\+?\d{4}-(\d{2})-(\d{2})/.exec(event.date);
    if (parts) {
      const month = Number(parts[1]);
      const day = Number(parts[2]);
      if (month >= 1 && month <= 12 && day >= 1 && day <= 31) return month * 32 + day;
    }
  }
  const title = String(event?.title ?? '').trim();
  for (const { pattern, day: dayAt, month: monthAt } of TITLE_DATES) {
    const parts = pattern.exec(title);
    if (!parts) continue;
    const day = Number(parts[dayAt]);
    const month = MONTH_OF.get(parts[monthAt].toLowerCase());
    if (month && day >= 1 && day <= 31) return month * 32 + day;
  }
  return UNKNOWN_DAY;
}

function compareEvents(a, b) {
  return a.year - b.year || dayOfYear(a) - dayOfYear(b) || String(a.title).localeCompare(String(b.title));
}

const listOf = (value) => (Array.isArray(value) ? value : []);

// The events that belong to a year of finds, in order: not hidden, within span years of it, and
// either of world-wide weight in exactly that year, or in the cell of one of its finds, or of one
// of its issuers.
export function eventsOfYear(events, group, { span = 0 } = {}) {
  const regions = new Set((group.finds ?? []).map((find) => regionOf(find?.latitude, find?.longitude)?.key).filter(Boolean));
  const issuers = new Set((group.issuers ?? []).map(issuerKey));
  return listOf(events)
    .filter((event) => !event.hidden && Math.abs(event.year - group.year) <= span)
    .filter((event) => (listOf(event.scopes).includes('global') && event.year === group.year)
      || listOf(event.regions).some((key) => regions.has(key))
      || listOf(event.issuers).some((key) => issuers.has(key)))
    .sort(compareEvents);
}

// The print view's sections: per year its count, the finds' names, the saved answer and its
// events, each event only in the first year that claims it. research: the document's
// settings.research.
export function printSections(groups, events, research, { span = 0 } = {}) {
  const claimed = new Set();
  return (groups ?? []).map((group) => {
    const own = eventsOfYear(events, group, { span }).filter((event) => !claimed.has(event.id));
    for (const event of own) claimed.add(event.id);
    const answer = research?.[String(group.year)]?.answer;
    return {
      year: group.year,
      count: group.finds.length,
      titles: group.finds.map(findLabel),
      answer: typeof answer === 'string' ? answer : '',
      events: own,
    };
  });
}

// Whether Wikipedia's licence note belongs under the list.
export function usesWikipedia(events) {
  return listOf(events).some((event) => event?.source === 'Wikipedia');
}

export const EVENT_SPAN_YEARS = SPAN_YEARS;
