// The shared filter and sort of finds, and the overview's pure helpers: tables of cases.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  categoryLabeller, coinRows, compareFunds, filterAndSortFunds, isNumistaData, matchesFund, safeWebAddress,
} from '../../www/js/records/index.js';
import { emptyFilterState, FILTER_STATE_KEY, readFilterState, writeFilterState } from '../../www/js/overview/filter-state.js';
import { findCardHtml, formatFindTime } from '../../www/js/overview/find-card.js';
import { countLine, emptyLine, pageLabel, pageSlice } from '../../www/js/overview/list-page.js';

const labelOf = categoryLabeller([{ id: 'coins', name: 'Münzen' }, { id: 'buttons', name: 'Knöpfe' }, { id: 'mine', name: 'Fibeln' }]);
const ids = (finds) => finds.map((find) => find.id);

const FINDS = [
  { id: 'kreuzer', title: 'Kreuzer', categoryId: 'coins', ownerId: 'o1', fundDate: '2026-08-27', fundTime: '14:57', fundDateTime: '2026-08-27T14:57', yearText: '1790-1820',
    coinData: { title: 'Kreuzer', value: '1', currency: 'Gulden', issuer: 'Bayern', material: 'Billon', source: 'Numista' } },
  { id: 'ring', title: 'Ring', description: 'Goldring mit Stein', categoryId: 'mine', fundDate: '2026-08-02', fundDateTime: '2026-08-02', yearText: '1650-1699' },
  { id: 'knopf', title: 'Knopf', categoryId: 'buttons', ownerId: 'o2', fundDate: '2025-08-27', fundDateTime: '2025-08-27', favorite: true },
  { id: 'pfennig', title: 'Pfennig', categoryId: 'coins', fundDate: '2026-07-01', fundDateTime: '2026-07-01', yearText: '1900?', numista: { name: 'Pfennig', ruler: 'Wilhelm II.', year: '1900' } },
  { id: 'plombe', title: 'Plombe', categoryId: 'uncategorized', fundDate: '2026-08-27', fundDateTime: '2026-08-27T09:00', sourceFilename: 'IMG_20260827_090000.jpg', preciousMetal: true, fundgangId: 'walk-1' },
  { id: 'session', title: 'Münze', categoryId: 'coins', gpsCamSessionId: 'walk-2', fundDate: '2024-01-01', fundDateTime: '2024-01-01' },
];

describe('filtering', () => {
  const cases = [
    // [name, criteria, controls, expected ids in date-desc order]
    ['no criteria keeps every find', {}, {}, ['kreuzer', 'plombe', 'ring', 'pfennig', 'knopf', 'session']],
    ['category', { category: 'coins' }, {}, ['kreuzer', 'pfennig', 'session']],
    ['search in the title, any case', { search: '  KREUZER ' }, {}, ['kreuzer']],
    ['search in the description', { search: 'goldring' }, {}, ['ring']],
    ['search in the dating text', { search: '1650' }, {}, ['ring']],
    ['search in the category label', { search: 'fibeln' }, {}, ['ring']],
    ['search in the camera file name', { search: 'img_2026' }, {}, ['plombe']],
    ['search through a coin row label', { search: 'emittent' }, {}, ['kreuzer']],
    ['search in value and currency joined', { search: '1 gulden' }, {}, ['kreuzer']],
    ['search in the older coin key', { search: 'herrscher / kaiser wilhelm' }, {}, ['pfennig']],
    ['search in the coin source', { search: 'numista' }, {}, ['kreuzer']],
    ['Owner with a search field', { search: '' }, { owner: 'o1' }, ['kreuzer']],
    ['no Owner with a search field', { search: '' }, { owner: '__none__' }, ['plombe', 'ring', 'pfennig', 'session']],
    ['Owner without a search field is not applied', {}, { owner: 'o1' }, ['kreuzer', 'plombe', 'ring', 'pfennig', 'knopf', 'session']],
    ['precious metal, yes (words and the flag)', { search: '' }, { precious: 'yes' }, ['kreuzer', 'plombe', 'ring']],
    ['precious metal, no', { search: '' }, { precious: 'no' }, ['pfennig', 'knopf', 'session']],
    ['precious metal without a search field is not applied', {}, { precious: 'yes' }, ['kreuzer', 'plombe', 'ring', 'pfennig', 'knopf', 'session']],
    ['month', { fundMonth: '2026-08' }, {}, ['kreuzer', 'plombe', 'ring']],
    ['years 1700–1800 keep an overlapping range, drop an earlier one and undated ones', { yearFrom: '1700', yearTo: '1800' }, {}, ['kreuzer']],
    ['only a lower year bound', { yearFrom: '1850' }, {}, ['pfennig']],
    ['only an upper year bound', { yearTo: '1700' }, {}, ['ring']],
    ['Walk by its own id', { fundgang: 'walk-1' }, {}, ['plombe']],
    ['Walk through the capture session only', { fundgang: 'walk-2' }, {}, ['session']],
    ['Walk of a day without a Walk', { fundgang: 'legacy-day:2026-08-02' }, {}, ['ring']],
    ['without uncategorized', { excludeUncategorized: true }, {}, ['kreuzer', 'ring', 'pfennig', 'knopf', 'session']],
    ['favourites', { favorite: true }, {}, ['knopf']],
    ['the stored precious flag only', { preciousMetal: true }, {}, ['plombe']],
    ['one day', { fundDay: '2026-08-27' }, {}, ['kreuzer', 'plombe']],
    ['a date range, inclusive', { dateFrom: '2026-07-01', dateTo: '2026-08-02' }, {}, ['ring', 'pfennig']],
    ['a predicate', { predicate: (find) => find.id.startsWith('p') }, {}, ['plombe', 'pfennig']],
    ['criteria combine', { search: 'kreuzer', category: 'buttons' }, {}, []],
  ];
  for (const [name, criteria, controls, expected] of cases) {
    test(name, () => {
      assert.deepEqual(ids(filterAndSortFunds(FINDS, criteria, { labelOf, controls })), expected);
    });
  }

  test('a find object that changes is searched by its new text once it is a new object', () => {
    const find = { id: 'x', title: 'Alt', categoryId: 'coins' };
    assert.equal(matchesFund(find, { search: 'alt' }, { labelOf }), true);
    assert.equal(matchesFund({ ...find, title: 'Neu' }, { search: 'alt' }, { labelOf }), false);
  });

  test('a renamed category is searched under its new label', () => {
    const find = { id: 'y', title: 'Y', categoryId: 'mine' };
    assert.equal(matchesFund(find, { search: 'fibeln' }, { labelOf }), true);
    const renamed = categoryLabeller([{ id: 'mine', name: 'Gewandschließen' }]);
    assert.equal(matchesFund(find, { search: 'fibeln' }, { labelOf: renamed }), false);
    assert.equal(matchesFund(find, { search: 'gewandschließen' }, { labelOf: renamed }), true);
  });
});

describe('sorting', () => {
  const dated = [
    { id: 'a', fundDateTime: '2026-05-01T10:00', yearText: '1800' },
    { id: 'b', fundDateTime: '2026-05-01T12:00', yearText: '' },
    { id: 'c', fundDateTime: '2026-04-01', yearText: '1700-1702' },
    { id: 'd', fundDateTime: '2026-06-01', yearText: 'ohne' },
    { id: 'e', fundDateTime: '2026-03-01', yearText: '1800', favorite: true },
    { id: 'f', fundDateTime: '', yearText: '-50' },
  ];
  const cases = [
    ['date-desc', ['d', 'b', 'a', 'c', 'e', 'f']],
    ['date-asc', ['f', 'e', 'c', 'a', 'b', 'd']],
    ['favorite', ['e', 'd', 'b', 'a', 'c', 'f']],
    // Undated finds last, newest find time first among them; equal years by find time.
    ['year-asc', ['f', 'c', 'a', 'e', 'd', 'b']],
    ['year-desc', ['a', 'e', 'c', 'f', 'd', 'b']],
    ['unknown order falls back to date-desc', ['d', 'b', 'a', 'c', 'e', 'f']],
  ];
  for (const [sort, expected] of cases) {
    test(sort, () => {
      assert.deepEqual(ids(filterAndSortFunds(dated, { sort: sort.startsWith('unknown') ? 'nonsense' : sort })), expected);
    });
  }

  test('equal keys keep their order', () => {
    const same = Array.from({ length: 50 }, (_, i) => ({ id: `s${i}`, fundDateTime: '2026-01-01', yearText: i % 2 ? '1800' : '' }));
    for (const sort of ['date-desc', 'date-asc', 'favorite']) assert.deepEqual(ids(filterAndSortFunds(same, { sort })), ids(same));
    const years = filterAndSortFunds(same, { sort: 'year-asc' });
    assert.deepEqual(ids(years), [...ids(same.filter((_, i) => i % 2)), ...ids(same.filter((_, i) => !(i % 2)))]);
  });

  test('compareFunds is the comparison the sort uses', () => {
    assert.ok(compareFunds(dated[0], dated[1], 'date-desc') > 0);
    assert.ok(compareFunds(dated[1], dated[0], 'year-desc') > 0);
  });
});

describe('filter state', () => {
  const memory = (text) => {
    const values = new Map(text === undefined ? [] : [[FILTER_STATE_KEY, text]]);
    return { getItem: (key) => values.get(key) ?? null, setItem: (key, value) => values.set(key, value) };
  };
  const cases = [
    ['nothing stored', undefined, emptyFilterState()],
    ['not JSON', '{kaputt', emptyFilterState()],
    ['a JSON list', '[1,2]', emptyFilterState()],
    ['JSON null', 'null', emptyFilterState()],
    ['fields that are not strings are empty', '{"search":5,"category":"coins","sort":""}', { ...emptyFilterState(), category: 'coins' }],
    ['a full record', JSON.stringify({ ...emptyFilterState('year-asc'), search: 'x', fundgang: 'w', precious: 'no' }),
      { ...emptyFilterState('year-asc'), search: 'x', fundgang: 'w', precious: 'no' }],
  ];
  for (const [name, stored, expected] of cases) {
    test(name, () => assert.deepEqual(readFilterState(memory(stored)), expected));
  }

  test('writing keeps only the known string fields', () => {
    const storage = memory();
    writeFilterState({ ...emptyFilterState(), search: 'gold', extra: 'weg', owner: 7 }, storage);
    assert.deepEqual(JSON.parse(storage.getItem(FILTER_STATE_KEY)), { ...emptyFilterState(), search: 'gold' });
  });
});

describe('pages and lines', () => {
  const cases = [
    // [count, asked page, expected {pages, page, start, end}, count line]
    [0, 1, { pages: 1, page: 1, start: 0, end: 0 }, '0 Treffer'],
    [20, 1, { pages: 1, page: 1, start: 0, end: 20 }, '20 Treffer · angezeigt 1–20'],
    [41, 3, { pages: 3, page: 3, start: 40, end: 41 }, '41 Treffer · angezeigt 41–41'],
    [41, 9, { pages: 3, page: 3, start: 40, end: 41 }, '41 Treffer · angezeigt 41–41'],
    [41, 0, { pages: 3, page: 1, start: 0, end: 20 }, '41 Treffer · angezeigt 1–20'],
  ];
  for (const [count, asked, expected, line] of cases) {
    test(`${count} entries, page ${asked}`, () => {
      const slice = pageSlice(count, asked);
      assert.deepEqual(slice, expected);
      assert.equal(countLine(count, slice), line);
    });
  }
  test('page label and empty lines', () => {
    assert.equal(pageLabel(pageSlice(41, 2)), 'Seite 2/3');
    assert.equal(emptyLine(3, 10), null);
    assert.equal(emptyLine(0, 10), 'Keine Funde entsprechen den aktuellen Filtern.');
    assert.equal(emptyLine(0, 0), 'Noch keine Funde vorhanden.');
  });
});

describe('cards', () => {
  const context = { labelOf, ownerName: () => 'Hof <Meier>', actions: { edit: true, map: false } };
  const cases = [
    ['2026-08-27T14:57', '27.08.26, 14:57'],
    ['2026-08-27T14:57:30', '27.08.26, 14:57'],
    ['2026-08-27', '27.08.26'],
    ['2026-02-30T10:00', '2026-02-30T10:00'],
    ['gestern', 'gestern'],
    ['', ''],
  ];
  for (const [value, shown] of cases) test(`find time ${value || '(empty)'}`, () => assert.equal(formatFindTime(value), shown));

  test('every text from data is escaped', () => {
    const html = findCardHtml({
      id: 'x"><script>', title: '<img src=x onerror=alert(1)>', description: '<b>fett</b>', categoryId: 'mine', ownerId: 'o',
      coinData: { title: '<i>Taler</i>', source: '"><svg onload=alert(1)>' },
    }, context);
    assert.ok(!/<(img|b|i|svg|script)[\s>]/.test(html.replace(/<\/?(article|header|h3|button|p|dl|div|dt|dd|details|summary|span)\b[^>]*>/g, '')));
    assert.ok(html.includes('&lt;img src=x onerror=alert(1)&gt;'));
    assert.ok(html.includes('Hof &lt;Meier&gt;'));
  });

  const links = [
    ['https://example.org/a?b=1', 'https://example.org/a?b=1'],
    ['http://example.org/', 'http://example.org/'],
    ['javascript:alert(1)', null],
    ['data:text/html,x', null],
    ['/relativ', null],
    ['', null],
  ];
  for (const [value, expected] of links) {
    test(`link from data ${value || '(empty)'}`, () => {
      assert.equal(safeWebAddress(value), expected);
      const html = findCardHtml({ id: 'l', title: 'L', externalUrl: value, coinData: { title: 'T', sourceUrl: value } }, context);
      assert.equal(html.includes('Externe Seite öffnen'), expected !== null);
      assert.equal(html.includes('Numista / Quelle öffnen'), expected !== null);
    });
  }

  test('coin summary, Numista marking, badges and actions', () => {
    assert.equal(isNumistaData({ source: 'NUMISTA' }), true);
    assert.equal(isNumistaData({ sourceUrl: 'https://en.numista.com/catalogue/pieces1.html' }), true);
    assert.equal(isNumistaData({ source: 'Eigene Sammlung', sourceUrl: 'https://numista.com.example.org/' }), false);
    const html = findCardHtml(FINDS[0], context);
    assert.ok(html.includes('€ Münzdaten / Numista anzeigen'));
    assert.ok(html.includes('Edelmetall · Billon'));
    assert.deepEqual(coinRows(FINDS[0]).map((row) => row.label), ['Bezeichnung', 'Wert / Nominal', 'Emittent', 'Material']);
    assert.match(html, /data-action="edit">/);
    assert.match(html, /data-action="map" disabled/);
    const shared = findCardHtml({ id: 'shared:1', title: 'S', source: 'shared' }, { ...context, actions: { edit: true, map: true } });
    assert.ok(!shared.includes('data-action="favorite"'));
    assert.match(shared, /data-action="edit" disabled/);
  });
});
