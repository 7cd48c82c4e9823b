// The timeline's content: which finds are dated, their grouping by year and decade with issuers,
// the research question, the day of an event in its year, the events a year keeps, and the print
// view's sections.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { message } from '../../www/js/i18n/index.js';
import {
  dayOfYear, eventsOfYear, findLabel, findYear, groupByYear, printSections, researchPlace, researchQuestion, usesWikipedia,
} from '../../www/js/history/timeline-model.js';

const types = new Map([
  ['t-fr', { id: 't-fr', years: '1763', issuer: 'Preußen' }],
  ['t-range', { id: 't-range', years: '1700-1800', issuer: 'Habsburg' }],
  ['t-none', { id: 't-none', years: '1790' }],
]);

describe('the year of a find', () => {
  const cases = [
    [{ yearText: '1763' }, 1763],
    [{ yearText: ' 1763 ' }, 1763],
    [{ yearText: '0' }, null],
    [{ yearText: '2101' }, null],
    [{ yearText: '2100' }, 2100],
    [{ yearText: '1763?' }, null],
    [{ yearText: '1700-1800' }, null],
    [{ yearText: '12345' }, null],
    [{ yearText: 'um 1763' }, null],
    [{ yearText: '' }, null],
    [{ yearText: '', coinTypeId: 't-fr' }, 1763],
    [{ yearText: '  ', coinTypeId: 't-fr' }, 1763],
    [{ coinTypeId: 't-range' }, null],
    [{ yearText: '1700-1800', coinTypeId: 't-fr' }, null],
    [{ yearText: '1801', coinTypeId: 't-fr' }, 1801],
    [{ coinTypeId: 'unknown' }, null],
  ];
  for (const [find, year] of cases) {
    test(`${JSON.stringify(find)} → ${year}`, () => assert.equal(findYear(find, types), year));
  }

  test('a plain object of Coin types serves as well as a Map', () => {
    assert.equal(findYear({ coinTypeId: 't-fr' }, Object.fromEntries(types)), 1763);
  });
});

describe('finds grouped by year', () => {
  test('years ascend within decades, issuers come once in first-seen order, the undated are counted', () => {
    const finds = [
      { id: 'a', yearText: '1763', coinTypeId: 't-fr' },
      { id: 'b', yearText: '1763', coinData: { issuer: 'Sachsen' } },
      { id: 'c', yearText: '1763', coinData: { issuer: 'PREUSSEN' } },
      { id: 'd', yearText: '1763', coinData: { issuer: 'preußen' } },
      { id: 'e', yearText: '1790', coinTypeId: 't-none', numista: { issuer: 'Bayern' } },
      { id: 'f', yearText: '1769' },
      { id: 'g', yearText: '1700-1800' },
      { id: 'h' },
      { id: 'i', yearText: '5' },
    ];
    const { years, decades, undatedCount } = groupByYear(finds, types);
    assert.deepEqual(years.map((group) => [group.year, group.finds.map((find) => find.id), group.issuers]), [
      [5, ['i'], []],
      [1763, ['a', 'b', 'c', 'd'], ['Preußen', 'Sachsen', 'PREUSSEN']],
      [1769, ['f'], []],
      [1790, ['e'], ['Bayern']],
    ]);
    assert.deepEqual(decades.map((decade) => [decade.decade, decade.years.map((group) => group.year)]), [[0, [5]], [1760, [1763, 1769]], [1790, [1790]]]);
    assert.equal(decades[1].years[0], years[1]);
    assert.equal(undatedCount, 2);
  });

  test('no finds give no years', () => {
    assert.deepEqual(groupByYear([], types), { years: [], decades: [], undatedCount: 0 });
  });
});

describe('the research question', () => {
  const vienna = { latitude: 48.2082, longitude: 16.3738 };

  test('the place is the region centre unless exact coordinates are asked for; each place once', () => {
    const finds = [vienna, { latitude: 48.3, longitude: 16.4 }, { latitude: 50.1, longitude: '8,68' }, { latitude: null, longitude: 8 }];
    assert.equal(researchPlace(finds), '48.25, 16.25 / 50.25, 8.75');
    assert.equal(researchPlace(finds, { exact: true }), '48.2082, 16.3738 / 48.3, 16.4 / 50.1, 8.68');
    assert.equal(researchPlace([{ latitude: 95, longitude: 8 }, {}]), message('history.placeMissing'));
  });

  const questions = [
    ['without options', { year: 1763, finds: [vienna], issuers: [] }, { v0: 1763, v1: '48.25, 16.25', v2: '', v3: '' }],
    ['with issuers', { year: 1763, finds: [vienna], issuers: ['Preußen', 'Sachsen'] },
      { v0: 1763, v1: '48.25, 16.25', v2: message('history.promptIssuers', { v0: 'Preußen; Sachsen' }), v3: '' }],
    ['with ± 10 years at the year 5', { year: 5, finds: [], issuers: [], withSpan: true },
      { v0: 5, v1: message('history.placeMissing'), v2: '', v3: message('history.promptSpan', { v0: 1, v1: 15, v2: 5 }) }],
    ['with ± 10 years at the year 2095 and exact coordinates', { year: 2095, finds: [vienna], issuers: [], withSpan: true, exact: true },
      { v0: 2095, v1: '48.2082, 16.3738', v2: '', v3: message('history.promptSpan', { v0: 2085, v1: 2100, v2: 2095 }) }],
  ];
  for (const [name, input, values] of questions) {
    test(name, () => assert.equal(researchQuestion(input), message('history.prompt', values)));
  }

  test('the German question names the period 1–15 for the year 5', () => {
    const question = researchQuestion({ year: 5, finds: [vienna], issuers: ['Rom'], withSpan: true });
    assert.match(question, /im Jahr 5 in der Umgebung von 48\.25, 16\.25 und im historischen Herrschaftsgebiet Rom statt\?/);
    assert.match(question, /im Zeitraum 1–15 und trenne diese klar vom Jahr 5\./);
  });
});

describe('the day of an event in its year', () => {
  const cases = [
    [{ date: '+1763-02-15T00:00:00Z', precision: 11 }, 2 * 32 + 15],
    [{ date: '1763-02-15', precision: 14, title: '3. März' }, 2 * 32 + 15],
    [{ date: '+1763-02-15T00:00:00Z', precision: 10, title: 'Frieden' }, 999],
    [{ date: '+1763-00-00T00:00:00Z', precision: 11, title: '3. März: Frieden' }, 3 * 32 + 3],
    [{ title: '3. März 1763: Frieden' }, 3 * 32 + 3],
    [{ title: '3.März' }, 3 * 32 + 3],
    [{ title: '3. maerz' }, 3 * 32 + 3],
    [{ title: '  15. Februar' }, 2 * 32 + 15],
    [{ title: 'March 3rd, peace' }, 3 * 32 + 3],
    [{ title: 'March 3 peace' }, 3 * 32 + 3],
    [{ title: 'August 21st' }, 8 * 32 + 21],
    [{ title: 'Mai 1' }, 5 * 32 + 1],
    [{ title: '3 March 1763' }, 3 * 32 + 3],
    [{ title: '31 Dezember' }, 12 * 32 + 31],
    [{ title: '1. MAI' }, 5 * 32 + 1],
    [{ title: '32. März' }, 999],
    [{ title: '0 March' }, 999],
    [{ title: 'March 123' }, 999],
    [{ title: 'Mainz 5' }, 999],
    [{ title: 'Frieden am 3. März' }, 999],
    [{ title: '1763 March' }, 999],
    [{}, 999],
  ];
  for (const [event, day] of cases) {
    test(`${JSON.stringify(event)} → ${day}`, () => assert.equal(dayOfYear(event), day));
  }
});

describe('the events of a year', () => {
  const group = { year: 1763, finds: [{ latitude: 48.2082, longitude: 16.3738 }, { latitude: null, longitude: null }], issuers: [' Preußen '] };
  const events = [
    { id: 'Q1', year: 1763, title: 'Weltweit', scopes: ['global'] },
    { id: 'Q2', year: 1760, title: 'Weltweit früher', scopes: ['global'] },
    { id: 'Q3', year: 1763, title: 'Wien', regions: ['48.25,16.25'] },
    { id: 'Q4', year: 1763, title: 'Anderswo', regions: ['50.25,8.75'] },
    { id: 'Q5', year: 1758, title: 'Preußen früher', issuers: ['preußen'] },
    { id: 'Q6', year: 1763, title: '3. März: Preußen', issuers: ['preußen'] },
    { id: 'Q7', year: 1763, title: 'Verborgen', scopes: ['global'], hidden: true },
    { id: 'Q8', year: 1774, title: 'Wien später', regions: ['48.25,16.25'] },
    { id: 'Q9', year: 1763, title: 'Aachen', regions: ['48.25,16.25'], date: '+1763-01-02', precision: 11 },
    { id: 'Q10', year: 1763, title: 'Ohne Bezug' },
  ];
  const ids = (list) => list.map((event) => event.id);

  test('without span: only the year itself, ordered by day then title; hidden and unrelated ones left out', () => {
    assert.deepEqual(ids(eventsOfYear(events, group)), ['Q9', 'Q6', 'Q1', 'Q3']);
  });

  test('with ± 10 years: neighbouring years by region or issuer, but global ones only of the year itself', () => {
    assert.deepEqual(ids(eventsOfYear(events, group, { span: 10 })), ['Q5', 'Q9', 'Q6', 'Q1', 'Q3']);
    assert.deepEqual(ids(eventsOfYear(events, group, { span: 11 })), ['Q5', 'Q9', 'Q6', 'Q1', 'Q3', 'Q8']);
  });

  test('the print view lists each event under the first year claiming it, with answer and find names', () => {
    const groups = [
      { year: 1758, finds: [{ title: 'Taler', latitude: 48.3, longitude: 16.3 }], issuers: [] },
      group,
    ];
    const research = { 1763: { prompt: 'Frage', answer: 'Zeile 1\nZeile 2' }, 1758: { prompt: 'Frage' } };
    const sections = printSections(groups, events, research, { span: 10 });
    assert.deepEqual(sections.map((section) => [section.year, section.count, section.titles, section.answer, ids(section.events)]), [
      [1758, 1, ['Taler'], '', ['Q9', 'Q3']],
      [1763, 2, [message('history.findFallback'), message('history.findFallback')], 'Zeile 1\nZeile 2', ['Q5', 'Q6', 'Q1']],
    ]);
  });

  test('find labels and the Wikipedia note', () => {
    assert.equal(findLabel({ title: ' Denar ' }), 'Denar');
    assert.equal(findLabel({ title: '' }), message('history.findFallback'));
    assert.equal(usesWikipedia(events), false);
    assert.equal(usesWikipedia([...events, { id: 'wiki:de:1:00000000', source: 'Wikipedia' }]), true);
  });
});
