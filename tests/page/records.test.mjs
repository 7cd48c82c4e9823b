import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  ageText, assertOwnData, canonicalCoinImageId, categoryLabel, coinImageRole, coinTypeFromCoinData, coinTypeSourceKey,
  effectiveFundgangId, findTitleLabel, fundDateTime, getCoinData, hasCoinData, isPreciousFund, makeUUID, preciousReason,
  representativeYear, simpleHash, yearDisplay, yearRange,
} from '../../www/js/records/index.js';

test('dating: range and representative year', () => {
  const cases = [
    ['1763', [1763, 1763], 1763],
    ['1700-1800', [1700, 1800], 1750],
    ['1900?', [1900, 1900], 1900],
    ['um 1520/1530', [1520, 1530], 1525],
    ['-50', [-50, -50], -50],
    ['−101 – −100', [-101, -100], -100],
    ['1750 — 1751', [1750, 1751], 1751],
    ['Jahr 800?', [800, 800], 800],
    ['ca. 1700? - 1720, Fund 1650', [1650, 1720], 1685],
    ['12345', null, null],
    ['AD1750', null, null],
    ['1750er', null, null],
    ['unbekannt', null, null],
    ['', null, null],
  ];
  for (const [yearText, range, year] of cases) {
    const find = { yearText };
    assert.deepEqual(yearRange(find), range && { from: range[0], to: range[1] }, yearText);
    assert.equal(representativeYear(find), year, yearText);
  }
  assert.equal(representativeYear({ yearText: ' ', coinData: { years: '1762-1780' } }), 1771);
  assert.equal(representativeYear({ numista: { year: '1648' } }), 1648);
});

test('age text and approximate years', () => {
  const cases = [
    ['1763', '263 Jahre alt'],
    ['1900?', 'ca. 126 Jahre'],
    ['1700-1800', '226-326 Jahre'],
    [' 1763 ', '263 Jahre alt'],
    ['1700 - 1800', ''],
    ['um 1763', ''],
    ['763', ''],
  ];
  for (const [text, expected] of cases) assert.equal(ageText(text, 2026), expected, text);
  assert.equal(yearDisplay('1900?'), 'um 1900');
  assert.equal(yearDisplay('1700-1800'), '1700-1800');
});

test('precious metal and its reason', () => {
  const cases = [
    [{ title: 'Weißgold-Ring' }, true, 'gold'],
    [{ title: 'Rotgold' }, false, ''],
    [{ description: 'kleine Silbermünze' }, true, 'Silbermünze'],
    [{ title: 'Denar', coinData: { material: 'Billon' } }, true, 'Billon'],
    [{ title: 'Gold? nein', coinData: { material: 'Silber 925' } }, true, 'Silber 925'],
    [{ title: 'ELEKTRUM Stater' }, true, 'ELEKTRUM'],
    [{ title: 'Platinring', description: 'billon' }, true, 'Billon'],
    [{ title: 'Knopf', preciousMetal: true }, true, 'manuell markiert'],
    [{ title: 'Bleiplombe' }, false, ''],
  ];
  for (const [find, precious, reason] of cases) {
    assert.equal(isPreciousFund(find), precious, JSON.stringify(find));
    assert.equal(preciousReason(find), reason, JSON.stringify(find));
  }
});

test('hashes, coin keys, coin picture ids and roles', () => {
  assert.equal(simpleHash(''), 'ztntfp');
  assert.equal(simpleHash('abc'), '7aigaz');
  assert.equal(simpleHash('😀'), simpleHash('\ud83d'), 'one code point, its first code unit');

  const keys = [
    [{ source: 'Numista', numistaId: 95420 }, 'numista:95420'],
    [{ sourceId: ' 7 ' }, 'numista:7'],
    [{ sourceUrl: 'https://de.numista.com/catalogue/95420/?tab=2' }, 'numista:95420'],
    [{ sourceUrl: 'https://de.numista.com/catalogue/pieces95420.html' }, ''],
    [{ quelle: 'KHM', quelle_url: 'https://khm.example/objekt/123#bild' }, 'khm:123'],
    [{ source: 'ÜBER', sourceId: 'x1' }, 'über:x1'],
    [{}, ''],
  ];
  for (const [description, key] of keys) assert.equal(coinTypeSourceKey(description), key, JSON.stringify(description));

  const legacy = coinTypeFromCoinData({ title: ' Pfennig ', value: '1', years: '1750', material: 'Kupfer', weight: 1.2 }, 'f1');
  assert.equal(legacy.id, `legacy:${simpleHash('Pfennig|1||||1750|Kupfer')}`);
  assert.equal(legacy.sourceKey, legacy.id);
  assert.deepEqual([legacy.title, legacy.denomination, legacy.referenceWeight, legacy.referenceDiameter], ['Pfennig', '1', 1.2, null]);
  assert.equal(coinTypeFromCoinData({ source: '' }, 'f9').id, `legacy:${simpleHash('f9')}`);
  assert.equal(coinTypeFromCoinData({ numistaId: 12, title: 'x' }).id, 'numista:12');

  assert.equal(coinImageRole({ order: 1 }), 'reverse');
  assert.equal(coinImageRole({ order: 0 }), 'obverse');
  assert.equal(coinImageRole({ role: 'reverse', order: 0 }), 'reverse');
  assert.equal(canonicalCoinImageId('numista:95420', 'ob verse/ä'), `coin-type-${simpleHash('numista:95420')}-ob_verse_`);
});

test('find helpers', () => {
  assert.equal(fundDateTime({ fundDate: '2026-08-27' }), '2026-08-27');
  assert.equal(fundDateTime({ fundDate: '2026-08-27', fundTime: '14:57:27' }), '2026-08-27T14:57:27');
  assert.equal(fundDateTime({ fundTime: '14:57' }), '');
  const walks = [
    [{ fundgangId: 'w1', gpsCamSessionId: 's1', fundDate: '2026-01-02' }, 'w1'],
    [{ fundgangId: ' ', gpsCamSessionId: 's1' }, 's1'],
    [{ fundDate: '2026-01-02' }, 'legacy-day:2026-01-02'],
    [{}, null],
  ];
  for (const [find, walk] of walks) assert.equal(effectiveFundgangId(find), walk);
  assert.deepEqual(getCoinData({ coinData: 'kaputt', numista: { title: 'x' } }), { title: 'x' });
  assert.equal(hasCoinData({ coinData: { title: ' ', years: null } }), false);
  assert.equal(hasCoinData({ coinData: { numistaId: 5 } }), true);
  assert.match(makeUUID(), /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
});

test('shared content is refused, own content passes', () => {
  const refused = [{ source: 'shared', id: 'x' }, { id: 'shared:%5B%5D' }, { id: 'i', fundId: 'shared:1' }, { coinTypeId: 'shared:t' }, 'shared:abc'];
  for (const value of refused) assert.throws(() => assertOwnData(value), { message: 'Freigegebene Inhalte sind schreibgeschützt.' });
  for (const value of [{ id: 'f1', source: 'tracklab-stop' }, 'f1', null]) assert.doesNotThrow(() => assertOwnData(value));
});

test('category labels', () => {
  const cases = [
    ['coins', 'Münzen', 'Münzen'],
    ['coins', 'Coins', 'Münzen'],
    ['coins', '', 'Münzen'],
    ['coins', 'Römische Münzen', 'Römische Münzen'],
    ['seals', 'Plomben', 'Plomben'],
    ['gibt-es-nicht', undefined, 'Unbekannt'],
  ];
  for (const [id, name, label] of cases) assert.equal(categoryLabel(id, name), label, `${id} ${name}`);
});

test('a find without title is shown as untitled in the current language', async () => {
  const { createI18n } = await import('../../www/js/i18n/engine.js');
  const { CATALOG } = await import('../../www/js/locales/catalog.js');
  const items = new Map([['quarnel.language', 'en']]);
  globalThis.QuarnelI18n = createI18n(CATALOG, { storage: { getItem: (k) => items.get(k) ?? null, setItem: (k, v) => items.set(k, v) }, preferredLanguages: () => ['en'], reload: () => {} });
  try {
    const cases = [[undefined, 'Untitled'], ['', 'Untitled'], ['Ohne Titel', 'Untitled'], ['Sans titre', 'Untitled'], ['Denar', 'Denar']];
    for (const [title, shown] of cases) assert.equal(findTitleLabel({ title }), shown, String(title));
  } finally {
    delete globalThis.QuarnelI18n;
  }
});
