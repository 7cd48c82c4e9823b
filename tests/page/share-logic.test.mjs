import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  ageText, legendYears, shareYear, shareYearColor, yearExtent, yearValueText,
} from '../../www/js/share/share-years.js';
import {
  ownerUncategorizedCount, pdfCategoryOrderOf, periodLabel, periodMatcher, selectShareFinds, sortShareFinds,
} from '../../www/js/share/share-selection.js';
import { shareSummary } from '../../www/js/share/share-summary.js';
import {
  PDF_FILE_TYPES, asciiNamePart, shareFileName, suggestedPdfName,
} from '../../www/js/share/share-file-names.js';

test('representative year: first filled source, numbers of 1–4 digits up to 2099, first and last averaged', () => {
  const cases = [
    [{ yearText: '1763' }, null, 1763],
    [{ yearText: '1618-1648' }, null, 1633],
    [{ yearText: '1601–1602' }, null, 1602],
    [{ yearText: '1900?' }, null, 1900],
    [{ yearText: 'um 1520/1530' }, null, 1525],
    [{ yearText: '1700, 1750, 1900' }, null, 1800],
    [{ yearText: 'AD1750' }, null, 1750],
    [{ yearText: '0' }, null, 0],
    [{ yearText: '2099' }, null, 2099],
    [{ yearText: '2100' }, null, null],
    [{ yearText: '12345 und 1800' }, null, 1800],
    [{ yearText: 'unbekannt' }, { years: '1700' }, null],
    [{ yearText: ' ' }, { years: '1762-1780' }, 1771],
    [{}, { years: '', year: 1648 }, 1648],
    [{ coinData: { years: '1500-1510' } }, {}, 1505],
    [{ numista: { year: '1871' } }, undefined, 1871],
    [{}, undefined, null],
  ];
  for (const [find, type, year] of cases) assert.equal(shareYear(find, type), year, JSON.stringify([find, type]));
});

test('year colour: stops, clamping, one year and no year', () => {
  const extent = { min: 1000, max: 2000 };
  const cases = [
    [1000, extent, '#6f0000'],
    [1340, extent, '#e67e22'],
    [1670, extent, '#f1c40f'],
    [2000, extent, '#2e9d3f'],
    [1500, extent, '#eba019'],
    [1170, extent, '#ab3f11'],
    [500, extent, '#6f0000'],
    [2500, extent, '#2e9d3f'],
    [1800, { min: 1800, max: 1800 }, '#f1c40f'],
    [null, extent, '#888888'],
    [1500, null, '#888888'],
  ];
  for (const [year, range, colour] of cases) assert.equal(shareYearColor(year, range), colour, `${year}`);
  assert.deepEqual(yearExtent([1800, null, 1650, 1900, undefined]), { min: 1650, max: 1900 });
  assert.equal(yearExtent([null]), null);
  assert.deepEqual(legendYears({ min: 1000, max: 2000 }), [1000, 1250, 1500, 1750, 2000]);
  assert.deepEqual(legendYears({ min: 1900, max: 1902 }), [1900, 1901, 1902]);
  assert.deepEqual(legendYears({ min: 1850, max: 1850 }), [1850]);
  assert.deepEqual(legendYears(null), []);
});

test('year and age texts of a card', () => {
  const values = [
    ['1900?', 'um 1900'],
    ['1900 ?', 'um 1900'],
    ['1618-1648', '1618–1648'],
    ['1618 — 1648', '1618–1648'],
    ['1618–1648', '1618–1648'],
    ['17. Jh.', '17. Jh.'],
    ['  ', '–'],
    [undefined, '–'],
  ];
  for (const [text, shown] of values) assert.equal(yearValueText(text), shown, String(text));
  const ages = [
    ['1763', 1763, '263 Jahre alt'],
    ['1900?', 1900, 'ca. 126 Jahre alt'],
    ['1618-1648', 1633, 'ca. 393 Jahre alt'],
    ['um 1800', 1800, '226 Jahre alt'],
    ['2030', 2030, '0 Jahre alt'],
    ['', null, '–'],
  ];
  for (const [text, year, age] of ages) assert.equal(ageText(text, year, 2026), age, text);
});

// Local calendar days, as the form's "current year/month" means the user's day.
const TODAY = new Date(2026, 4, 15, 12);

test('period: current year, current month, custom bounds as text; undated only without bounds', () => {
  const finds = [
    { id: 'may', fundDate: '2026-05-01' },
    { id: 'april', fundDate: '2026-04-30' },
    { id: 'last-year', fundDate: '2025-05-20' },
    { id: 'blank', fundDate: '' },
    { id: 'none' },
  ];
  const cases = [
    [{ period: 'all' }, ['may', 'april', 'last-year', 'blank', 'none']],
    [{ period: 'year' }, ['may', 'april']],
    [{ period: 'month' }, ['may']],
    [{ period: 'custom', from: '2026-04-30', to: '2026-05-01' }, ['may', 'april']],
    [{ period: 'custom', from: '2026-05-01' }, ['may']],
    [{ period: 'custom', to: '2025-12-31' }, ['last-year']],
    [{ period: 'custom', from: '', to: '' }, ['may', 'april', 'last-year', 'blank', 'none']],
  ];
  for (const [choice, ids] of cases) {
    const matches = periodMatcher({ ...choice, today: TODAY });
    assert.deepEqual(finds.filter(matches).map((find) => find.id), ids, JSON.stringify(choice));
  }
});

test('selection: Owner required and existing, categorised finds of the Owner, nothing left', () => {
  const owners = [{ id: 'o1', name: 'Hof Meier' }, { id: 'o2', name: 'Anna' }];
  const finds = [
    { id: 'a', ownerId: ' o1 ', categoryId: 'buttons', fundDate: '2026-05-02' },
    { id: 'b', ownerId: 'o1', categoryId: 'uncategorized', fundDate: '2026-05-03' },
    { id: 'c', ownerId: 'o1', fundDate: '2026-05-04' },
    { id: 'd', ownerId: 'o2', categoryId: 'coins', fundDate: '2026-05-05' },
    { id: 'e', ownerId: 'o1', categoryId: 'coins', fundDate: '2025-01-01' },
  ];
  const select = (choice) => selectShareFinds({ finds, owners, today: TODAY, ...choice }).map((find) => find.id);
  assert.deepEqual(select({ mode: 'owner', ownerId: 'o1', period: 'all' }), ['a', 'e']);
  assert.deepEqual(select({ mode: 'owner', ownerId: 'o1', period: 'year' }), ['a']);
  assert.deepEqual(select({ mode: 'stats', period: 'year' }), ['a', 'b', 'c', 'd']);
  assert.throws(() => select({ mode: 'owner', ownerId: ' ', period: 'all' }), { message: 'Bitte einen Pächter / Besitzer auswählen.' });
  assert.throws(() => select({ mode: 'owner', ownerId: 'o9', period: 'all' }),
    { message: 'Der ausgewählte Pächter / Besitzer wurde nicht gefunden.' });
  assert.throws(() => select({ mode: 'owner', ownerId: 'o2', period: 'custom', to: '2026-01-01' }),
    { message: 'Für diese Auswahl gibt es keine Funde.' });
  assert.equal(ownerUncategorizedCount(finds, 'o1'), 2);
  assert.equal(ownerUncategorizedCount(finds, 'o1', { period: 'custom', from: '2026-05-04', today: TODAY }), 1);
  assert.equal(ownerUncategorizedCount(finds, ''), 0);
});

test('sort by category: listed place, unlisted by name, unknown ids last; then year, time, title', () => {
  const categories = [
    { id: 'uncategorized', name: 'Unkategorisiert' }, { id: 'coins', name: 'Münzen' }, { id: 'buttons', name: 'Knöpfe' },
    { id: 'bells', name: 'Glocken' }, { id: 'seals', name: 'Plomben' }, { id: 'item10', name: 'Fund 10' },
    { id: 'item9', name: 'fund 9' },
  ];
  const categoryOrder = ['buttons', 'coins', 'deleted'];
  const finds = [
    { id: 'unknown', categoryId: 'deleted', yearText: '1000' },
    { id: 'bells', categoryId: 'bells' },
    { id: 'no-category', yearText: '1500' },
    { id: 'coin-no-year', categoryId: 'coins', fundDate: '2020-01-01' },
    { id: 'coin-1700-late', categoryId: 'coins', yearText: '1700', fundDate: '2026-05-01', fundTime: '09:00' },
    { id: 'coin-1700-day', categoryId: 'coins', yearText: '1700', fundDate: '2026-05-01' },
    { id: 'coin-1700-early', categoryId: 'coins', yearText: '1700', fundDate: '2026-05-01', fundTime: '08:00' },
    { id: 'coin-type-1500', categoryId: 'coins', coinTypeId: 't1', fundDate: '2027-01-01' },
    { id: 'seals', categoryId: 'seals' },
    { id: 'item10', categoryId: 'item10' },
    { id: 'item9', categoryId: 'item9' },
    { id: 'button-10', categoryId: 'buttons', yearText: '1800', title: 'Knopf 10' },
    { id: 'button-2', categoryId: 'buttons', yearText: '1800', title: 'knopf 2' },
    { id: 'button-untitled', categoryId: 'buttons', yearText: '1800' },
  ];
  // Titles compare numerically and case-insensitively; a missing title reads "Ohne Titel".
  const expected = [
    'button-2', 'button-10', 'button-untitled', 'coin-type-1500', 'coin-1700-day', 'coin-1700-early', 'coin-1700-late',
    'coin-no-year', 'item9', 'item10', 'bells', 'seals', 'no-category', 'unknown',
  ];
  for (const coinTypesById of [new Map([['t1', { years: '1500' }]]), { t1: { years: '1500' } }]) {
    const sorted = sortShareFinds(finds, 'category', { categories, categoryOrder, coinTypesById });
    assert.deepEqual(sorted.map((find) => find.id), expected);
  }
  assert.deepEqual(finds[0].id, 'unknown', 'the input stays as it was');
});

test('chronological sort: date and time as text, date alone before that day\'s times, ties stay', () => {
  const finds = [
    { id: 'late', fundDate: '2026-05-01', fundTime: '18:30' },
    { id: 'first', fundDate: '2026-05-01', fundTime: '08:00' },
    { id: 'day-only', fundDate: '2026-05-01' },
    { id: 'earlier-day', fundDate: '2026-04-30', fundTime: '23:59' },
    { id: 'first-again', fundDate: '2026-05-01', fundTime: '08:00' },
  ];
  assert.deepEqual(sortShareFinds(finds, 'chronological').map((find) => find.id),
    ['earlier-day', 'day-only', 'first', 'first-again', 'late']);
});

test('period label and the stored category order', () => {
  const cases = [
    [{ period: 'all' }, 'Alle Funde'],
    [{ period: 'year' }, 'Aktuelles Jahr'],
    [{ period: 'month' }, 'Aktueller Monat'],
    [{ period: 'custom', from: '2026-03-01', to: '2026-03-31' }, '01.03.2026 – 31.03.2026'],
    [{ period: 'custom', from: '2026-03-01' }, 'ab 01.03.2026'],
    [{ period: 'custom', to: '2026-03-31' }, 'bis 31.03.2026'],
    [{ period: 'custom' }, 'Alle Funde'],
  ];
  for (const [choice, label] of cases) assert.equal(periodLabel(choice), label, JSON.stringify(choice));
  assert.deepEqual(pdfCategoryOrderOf({ pdfCategoryOrder: ['a'], ownerPdfCategoryOrder: ['b'] }), ['a']);
  assert.deepEqual(pdfCategoryOrderOf({ pdfCategoryOrder: [], ownerPdfCategoryOrder: ['b'] }), []);
  assert.deepEqual(pdfCategoryOrderOf({ ownerPdfCategoryOrder: ['b', 'c'] }), ['b', 'c']);
  assert.deepEqual(pdfCategoryOrderOf({}), []);
  assert.deepEqual(pdfCategoryOrderOf(null), []);
});

test('summary line: stats and Owner, counts, GPS, pictures, coin data, uncategorised finds', () => {
  const coin = { coinData: { currency: 'Taler' } };
  const linked = { coinTypeId: 't1' };
  const plain = { coinData: { years: ' ' } };
  const owner = { id: 'o1', name: 'Hof Meier' };
  const cases = [
    [{ mode: 'stats', selected: [plain], imageCount: 2 },
      ['Eigene Statistik: 1 Fund, GPS exakt, Satellitenkarte, 2 Bilder pro Fund.']],
    [{ mode: 'stats', selected: [coin, linked, plain], imageCount: 'all', numista: true },
      ['Eigene Statistik: 3 Funde, GPS exakt, Satellitenkarte, alle Bilder pro Fund. 2 Funde enthalten Münzdaten und werden mitexportiert.']],
    [{ mode: 'stats', selected: [coin, plain], images: false },
      ['Eigene Statistik: 2 Funde, GPS exakt, Satellitenkarte, ohne Fundbilder. 1 Fund enthält Münzdaten.']],
    [{ mode: 'owner', owner, selected: [linked], gps: 'exact', imageCount: 1, uncategorizedCount: 0 },
      ['Hof Meier: 1 freigabefähiger Fund. Exakte Position mit Satelliten-Übersichtskarte. 1 Bild pro Fund. 1 Fund enthält Münzdaten.']],
    [{ mode: 'owner', owner, selected: [plain, plain], gps: 'none', images: false, uncategorizedCount: 1 },
      ['Hof Meier: 2 freigabefähige Funde. Keine Position. ohne Fundbilder.',
        '1 „Unkategorisiert“-Fund wird nicht berücksichtigt.']],
    [{ mode: 'owner', owner, selected: [], imageCount: 3, uncategorizedCount: 3 },
      ['Hof Meier: 0 freigabefähige Funde. Keine Position. 3 Bilder pro Fund.',
        '3 „Unkategorisiert“-Funde werden nicht berücksichtigt.']],
    [{ mode: 'owner', owner, selected: [plain], imageCount: 4,
      finds: [{ ownerId: 'o1' }, { ownerId: 'o1', categoryId: 'uncategorized' }, { ownerId: 'o2' }] },
    ['Hof Meier: 1 freigabefähiger Fund. Keine Position. 4 Bilder pro Fund.',
      '2 „Unkategorisiert“-Funde werden nicht berücksichtigt.']],
    [{ mode: 'owner', owner: null, selected: [plain] }, ['Bitte zuerst einen Pächter / Besitzer auswählen.']],
  ];
  for (const [choice, lines] of cases) assert.deepEqual(shareSummary(choice), lines, JSON.stringify(choice));
});

test('file name parts: ASCII only, accents dropped, other runs one "_", at most 70 characters', () => {
  const cases = [
    ['Hof Müller', 'Hof_Muller'],
    ['Straße 5', 'Strasse_5'],
    ['Łukasz Wójcik', 'Lukasz_Wojcik'],
    ['Dvořák & Syn', 'Dvorak_Syn'],
    ['Ægir Øster', 'AEgir_Oster'],
    ['Παπαδόπουλος', ''],
    ['山田 太郎', ''],
    ['Hof 山田', 'Hof'],
    ['Hof  Meier / Nord', 'Hof_Meier_Nord'],
    ['  (Hof)  ', 'Hof'],
    ['x-y_z', 'x-y_z'],
    ['A'.repeat(80), 'A'.repeat(70)],
    [`${'A'.repeat(69)} B`, 'A'.repeat(69)],
    [null, ''],
  ];
  for (const [text, part] of cases) assert.equal(asciiNamePart(text), part, String(text));
});

test('suggested and final PDF file names', () => {
  // Just after midnight in UTC+2 is still the previous day in UTC.
  const night = new Date('2027-01-01T00:30:00+02:00');
  assert.equal(suggestedPdfName('share', night), 'Quarnel_PDF_2026-12-31.pdf');
  assert.equal(suggestedPdfName('coinLabels', night), 'quarnel-muenzetiketten-2026-12-31.pdf');
  assert.equal(suggestedPdfName('findComplex', night), 'Quarnel_Fundkomplex_2026-12-31.pdf');
  assert.throws(() => suggestedPdfName('other', night));
  const today = new Date(Date.UTC(2026, 5, 15, 12));
  const cases = [
    [{ ownerName: 'Hof Müller', period: 'year' }, 'Quarnel_Paechter_Hof_Muller_2026_2026-06-15.pdf'],
    [{ ownerName: 'Hof Müller', period: 'month' }, 'Quarnel_Paechter_Hof_Muller_2026-06_2026-06-15.pdf'],
    [{ ownerName: 'Anna', period: 'custom', from: '2026-01-01' }, 'Quarnel_Paechter_Anna_2026-01-01_bis_Heute_2026-06-15.pdf'],
    [{ ownerName: 'Anna', period: 'custom', to: '2026-03-31' }, 'Quarnel_Paechter_Anna_Start_bis_2026-03-31_2026-06-15.pdf'],
    [{ ownerName: 'Anna', period: 'custom', from: '2026-01-01', to: '2026-03-31' },
      'Quarnel_Paechter_Anna_2026-01-01_bis_2026-03-31_2026-06-15.pdf'],
    [{ ownerName: 'Anna', period: 'custom' }, 'Quarnel_Paechter_Anna_Alle_Funde_2026-06-15.pdf'],
    [{ ownerName: 'Παπαδόπουλος', period: 'all' }, 'Quarnel_Paechter_Alle_Funde_2026-06-15.pdf'],
    [{ mode: 'stats', ownerName: 'Anna', period: 'all' }, 'Quarnel_Statistik_Alle_Funde_2026-06-15.pdf'],
  ];
  for (const [choice, name] of cases) assert.equal(shareFileName({ ...choice, today }), name, JSON.stringify(choice));
  assert.deepEqual(JSON.parse(JSON.stringify(PDF_FILE_TYPES)),
    [{ description: 'Quarnel PDF', accept: { 'application/pdf': ['.pdf'] } }]);
});

test('the coins sentence ends in the interface language: a Japanese full stop in Japanese', async () => {
  const { createI18n } = await import('../../www/js/i18n/engine.js');
  const { CATALOG } = await import('../../www/js/locales/catalog.js');
  const store = new Map([['quarnel.language', 'ja']]);
  const storage = { getItem: (key) => store.get(key) ?? null, setItem: (key, value) => store.set(key, value) };
  const previous = globalThis.QuarnelI18n;
  globalThis.QuarnelI18n = createI18n(CATALOG, { storage, preferredLanguages: () => [], reload: () => {} });
  try {
    const [line] = shareSummary({ mode: 'stats', selected: [{ id: 'm', coinTypeId: 'numista:1' }], images: true, imageCount: 2, numista: false });
    assert.ok(line.endsWith('。'), line);
    assert.ok(!line.endsWith('.'), line);
  } finally {
    globalThis.QuarnelI18n = previous;
  }
});
