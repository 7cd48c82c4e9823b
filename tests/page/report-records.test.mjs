// Find reports as the settings keep them: normalising, numbering per year, the defaults of a new
// report (free finds, grouped titles, days), the notes from descriptions and what an export lacks.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  conditionNotesFrom, exportMissing, groupedTitles, isNumberTaken, joinedPeriod, missingProfileFields, needsCoordinates, newReport,
  nextReportNumber, normalizeProfile, normalizeReports,
} from '../../www/js/reports/report-records.js';

const numbered = (...numbers) => numbers.map((number, i) => ({ id: `r${i}`, number, fundIds: [] }));

describe('report numbers', () => {
  const cases = [
    ['one more than the year\'s largest', numbered('2026-001', '2026-007'), 2026, '2026-008'],
    ['a new year starts at 001', numbered('2025-014'), 2026, '2026-001'],
    ['no report yet', [], 2026, '2026-001'],
    ['numbers of other forms are skipped', numbered('2026-x', 'A-2026-009', '2026-010b'), 2026, '2026-011'],
    ['beyond 999 the number grows', numbered('2026-999'), 2026, '2026-1000'],
  ];
  for (const [name, reports, year, expected] of cases) {
    test(name, () => assert.equal(nextReportNumber(reports, year), expected));
  }
  test('a number is taken by another report whatever its case, not by the report itself', () => {
    const reports = [{ id: 'a', number: '2026-00A' }];
    assert.deepEqual([isNumberTaken(reports, '2026-00a'), isNumberTaken(reports, ' 2026-00A ', 'a'), isNumberTaken(reports, '2026-001')], [true, false, false]);
  });
});

describe('texts from the finds', () => {
  const cases = [
    ['repeated titles counted, in order of first appearance', [{ title: 'Münze' }, { title: 'Münze' }, { title: 'Schnalle' }], '2 × Münze, Schnalle'],
    ['a missing title is an unknown find', [{ title: '' }, {}, { title: 'Fibel' }], '2 × Unbekannter Fund, Fibel'],
    ['none', [], ''],
  ];
  for (const [name, finds, expected] of cases) test(name, () => assert.equal(groupedTitles(finds), expected));

  test('condition notes: descriptions without blank ones, an empty line between', () => {
    assert.equal(conditionNotesFrom([{ description: 'verbogen' }, { description: '  ' }, {}, { description: 'korrodiert\nstark' }]), 'verbogen\n\nkorrodiert\nstark');
  });
  test('periods and the custom period', () => {
    assert.deepEqual([joinedPeriod(['Bronzezeit', 'Eisenzeit'], ' Latène '), joinedPeriod([], ''), joinedPeriod([], 'x')], ['Bronzezeit, Eisenzeit, Latène', '', 'x']);
  });
});

describe('a new report', () => {
  test('takes the Site\'s free finds, their titles and first and last day; another report\'s finds stay out', () => {
    const reports = [{ id: 'old', number: '2026-003', fundIds: ['f2'] }];
    const siteFinds = [
      { id: 'f1', title: 'Münze', fundDate: '2026-05-04' }, { id: 'f2', title: 'Ring', fundDate: '2026-01-01' },
      { id: 'f3', title: 'Münze', fundDate: '2026-03-02T10:00' }, { id: 'f4', title: 'Schnalle', fundDate: '' },
    ];
    const report = newReport({ site: { id: 's1' }, siteFinds, reports, now: new Date('2026-06-01T08:00:00Z'), id: 'new' });
    assert.deepEqual(
      [report.number, report.siteId, report.status, report.fundIds, report.objectName, report.findObjects, report.findDateFrom, report.findDateTo, report.exportedAt],
      ['2026-004', 's1', 'draft', ['f1', 'f3', 'f4'], '2 × Münze, Schnalle', '2 × Münze, Schnalle', '2026-03-02', '2026-05-04', null],
    );
  });
});

describe('stored forms', () => {
  test('profile: every field as text, the schema version; the required ones named when empty', () => {
    const profile = normalizeProfile({ name: 'Anna', street: ' ', postalCode: 35037, extra: 'x' });
    assert.deepEqual(profile, { schemaVersion: 1, name: 'Anna', street: '', houseNumber: '', postalCode: '35037', city: '', phone: '', email: '' });
    assert.deepEqual(missingProfileFields(profile), ['street', 'city']);
  });
  test('reports: unknown statuses and periods fall away, ids become text, reports without id are dropped', () => {
    const { schemaVersion, reports } = normalizeReports({ reports: [
      { id: 'a', status: 'archived', periods: ['Bronzezeit', 'Jura'], fundIds: [1, '2', 2, null], exportedAt: '' },
      { number: '2026-001' }, null,
    ] });
    assert.equal(schemaVersion, 1);
    assert.deepEqual(reports.map((r) => [r.id, r.status, r.periods, r.fundIds, r.exportedAt, r.number]), [['a', 'draft', ['Bronzezeit'], ['1', '2'], null, '']]);
    assert.deepEqual(normalizeReports(undefined), { schemaVersion: 1, reports: [] });
  });
});

describe('before an export', () => {
  const profile = { name: 'Anna', street: 'Weg', postalCode: '35037', city: 'Marburg' };
  const ready = { number: '2026-001', siteId: 's1', fundIds: ['f1'], utmEasting: '3484000.0', utmNorthing: '5630000.0' };
  const cases = [
    ['nothing missing', ready, profile, []],
    ['every piece missing', {}, {}, ['number', 'site', 'finds', 'coordinates', 'profile']],
    ['one coordinate is not enough', { ...ready, utmNorthing: '' }, profile, ['coordinates']],
    ['the profile without a city', ready, { ...profile, city: ' ' }, ['profile']],
  ];
  for (const [name, report, reporter, expected] of cases) test(name, () => assert.deepEqual(exportMissing({ report, profile: reporter }), expected));
  test('coordinates are refilled unless made for EPSG:31467', () => {
    assert.deepEqual([needsCoordinates({ utmZone: 'Gauß-Krüger Zone 3 (EPSG:31467)' }), needsCoordinates({ utmZone: 'UTM 32N' }), needsCoordinates({})], [false, true, true]);
  });
});
