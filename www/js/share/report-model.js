// What the find report prints, prepared from the selection: the head, the overview boxes, the
// count panels and the cards' texts. Pictures and the map are prepared elsewhere and handed in.
// Pure: no DOM, no store.
import { message, plural } from '../i18n/index.js';
import {
  categoryLabel, coinPeriodKey, coinPeriodLabel, compareCoinPeriods, coordinateNumber, findTitleLabel, formatCoordinate, getCoinData, isAbsent,
} from '../records/index.js';
import { germanDate } from './share-selection.js';
import { ageText, shareYear, yearExtent, yearValueText } from './share-years.js';

const PANEL_ROWS = 9;
const collator = new Intl.Collator('de', { numeric: true, sensitivity: 'base' });
const trimmed = (value) => (isAbsent(value) ? '' : String(value).trim());

// The find's Coin type, when its link names one that exists.
export function linkedCoinType(find, coinTypesById) {
  const id = trimmed(find?.coinTypeId);
  return id ? coinTypesById.get(id) ?? null : null;
}

export function categoryName(id, categoriesById) {
  const key = trimmed(id) || 'uncategorized';
  return categoryLabel(key, categoriesById.get(key)?.name);
}

// Count rows sorted by count, then name (or by the order given), at most nine and the rest counted.
export function countPanel(title, labels, { compare = null } = {}) {
  const counts = new Map();
  for (const label of labels) counts.set(label, (counts.get(label) ?? 0) + 1);
  const rows = [...counts].map(([label, count]) => ({ label, count }));
  rows.sort(compare ? (a, b) => compare(a.label, b.label) : (a, b) => b.count - a.count || collator.compare(a.label, b.label));
  const shown = rows.slice(0, PANEL_ROWS);
  const more = rows.length - shown.length;
  return { title, rows: shown, more: more > 0 ? message('pdf.moreRows', { count: more }) : null };
}

function coinPanels(finds, coinTypesById) {
  const linked = finds.map((find) => ({ find, type: linkedCoinType(find, coinTypesById) })).filter(({ type }) => type);
  if (!linked.length) return { panels: [], line: null };
  const notGiven = message('pdf.notGiven');
  const periodKeys = linked.map(({ find, type }) => coinPeriodKey(find, type));
  const periods = countPanel(message('pdf.panelPeriods'), periodKeys, { compare: compareCoinPeriods });
  periods.rows = periods.rows.map((row) => ({ ...row, label: coinPeriodLabel(row.label) }));
  return {
    panels: [
      periods,
      countPanel(message('pdf.panelCurrencies'), linked.map(({ type }) => trimmed(type.currency) || notGiven)),
      countPanel(message('pdf.panelIssuers'), linked.map(({ type }) => trimmed(type.issuer) || notGiven)),
    ],
    line: message('pdf.coinCounts', { finds: linked.length, types: new Set(linked.map(({ type }) => type.id)).size }),
  };
}

// HH:MM of the find's time, or '' without one.
function timeOf(find) {
  const match = /^(\d{1,2}):(\d{2})/.exec(trimmed(find?.fundTime));
  return match ? `${match[1].padStart(2, '0')}:${match[2]}` : '';
}

const localIsoDate = (date) => [date.getFullYear(), date.getMonth() + 1, date.getDate()].map((part, index) => String(part).padStart(index ? 2 : 4, '0')).join('-');

// "Gefunden", "Jahr / Zeitraum", "Alter".
function cardFacts(find, year, { mode, ownerDate, currentYear }) {
  const facts = [];
  const date = trimmed(find.fundDate);
  if (date && (mode === 'stats' || ownerDate)) {
    const time = mode === 'stats' ? timeOf(find) : '';
    facts.push({ label: message('pdf.found'), value: time ? `${germanDate(date)} · ${time}` : germanDate(date) });
  }
  facts.push({ label: message('pdf.yearPeriod'), value: yearValueText(find.yearText) });
  facts.push({ label: message('pdf.age'), value: ageText(find.yearText ?? '', year, currentYear) });
  return facts;
}

// Currency, ruler, issuer and material from the Coin type (else the find's coin data), two a line.
function coinFacts(find, type) {
  const source = type ?? getCoinData(find) ?? {};
  const pairs = [
    ['pdf.currency', trimmed(source.currency) || trimmed(source.value)],
    ['pdf.ruler', trimmed(source.ruler) || trimmed(source.issuer)],
    ['pdf.issuer', trimmed(source.issuer)],
    ['pdf.material', trimmed(source.material)],
  ].filter(([, value]) => value).map(([key, value]) => ({ label: message(key), value }));
  const lines = [];
  for (let start = 0; start < pairs.length; start += 2) lines.push(pairs.slice(start, start + 2));
  return lines;
}

function gpsFact(find) {
  const lat = coordinateNumber(find.latitude);
  const lng = coordinateNumber(find.longitude);
  if (!Number.isFinite(lat) || !Number.isFinite(lng)) return null;
  return { label: message('pdf.gps'), value: `${formatCoordinate(lat)}, ${formatCoordinate(lng)}` };
}

// options: { mode, owner, ownerDate, coinSummary, numista, coinImages, periodText, today }
// pictures: Map find id → [picture]; coinPictures: Map Coin type id → [picture]; map: the map
// page's model or null.
export function buildReport({ finds, categories = [], coinTypesById = new Map(), options, pictures = new Map(), coinPictures = new Map(), map = null }) {
  const { mode, today = new Date() } = options;
  const categoriesById = new Map(categories.map((category) => [category.id, category]));
  const currentYear = today.getFullYear();
  const years = finds.map((find) => shareYear(find, linkedCoinType(find, coinTypesById)));
  const extent = yearExtent(years);
  const categoryNames = finds.map((find) => categoryName(find.categoryId, categoriesById));
  const coins = mode === 'stats' && options.coinSummary ? coinPanels(finds, coinTypesById) : { panels: [], line: null };

  const cards = finds.map((find, index) => {
    const type = linkedCoinType(find, coinTypesById);
    const coin = trimmed(find.categoryId) === 'coins';
    const title = findTitleLabel(find);
    return {
      number: index + 1,
      coin,
      category: coin ? '' : categoryNames[index],
      title: coin ? message('pdf.coinTitle', { title }) : title,
      facts: cardFacts(find, years[index], { mode, ownerDate: options.ownerDate, currentYear }),
      // An Owner's report never prints a position.
      gps: mode === 'stats' ? gpsFact(find) : null,
      coinFacts: mode === 'stats' && options.numista ? coinFacts(find, type) : [],
      description: trimmed(find.description),
      coinNote: message('pdf.coinPicturesNote'),
      coinPictures: mode === 'stats' && options.coinImages && type ? coinPictures.get(type.id) ?? [] : [],
      pictures: pictures.get(find.id) ?? [],
    };
  });

  const noYear = '–';
  return {
    brand: message('pdf.brand'),
    title: message(mode === 'stats' ? 'pdf.titleStats' : 'pdf.titleOwner'),
    subject: mode === 'stats' ? message('pdf.subjectStats') : options.owner,
    meta: plural('pdf.meta', finds.length, { period: options.periodText, date: germanDate(localIsoDate(today)) }),
    overviewTitle: message('pdf.overview'),
    boxes: [
      { label: message('pdf.boxFinds'), value: finds.length },
      { label: message('pdf.boxCategories'), value: new Set(categoryNames).size },
      { label: message('pdf.boxOldest'), value: extent ? extent.min : noYear },
      { label: message('pdf.boxYoungest'), value: extent ? extent.max : noYear },
    ],
    panels: [countPanel(message('pdf.panelCategories'), categoryNames), ...coins.panels],
    coinLine: coins.line,
    map,
    findsTitle: message('pdf.findsTitle'),
    cards,
    extent,
    years,
  };
}

