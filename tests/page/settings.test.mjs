// Rules of the settings view: the picture size to save, the size estimate, category symbols and
// unique names. Tables of cases.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  compatibleCategorySymbol, edgeToSave, formatBytes, nameTaken, savedMessage, sizeChoiceOf, sizeEstimate,
} from '../../www/js/settings/settings-rules.js';

describe('picture size', () => {
  const cases = [
    // [choice, custom field, saved edge, adjusted]
    ['2000', '', 2000, false],
    ['0', '', 0, false],
    ['custom', '', 2000, false],
    ['custom', 'abc', 2000, false],
    ['custom', '-5', 2000, false],
    ['custom', '1800', 1800, false],
    ['custom', '5', 400, true],
    ['custom', '99999', 8000, true],
    ['custom', '1850', 1900, true],
    ['custom', '1249', 1200, true],
  ];
  for (const [choice, custom, edge, adjusted] of cases) {
    test(`${choice} ${custom || '(empty)'}`, () => assert.deepEqual(edgeToSave(choice, custom), { edge, adjusted }));
  }
  test('a stored edge opens as its entry or as the custom size', () => {
    assert.deepEqual(sizeChoiceOf(1800), { choice: 'custom', custom: '1800' });
    assert.deepEqual(sizeChoiceOf(2560), { choice: '2560', custom: '' });
    assert.deepEqual(sizeChoiceOf(0), { choice: '0', custom: '' });
  });
  test('the saved status names the size new pictures get', () => {
    assert.equal(savedMessage(0), 'Gespeichert. Neue Bilder werden in Originalgröße.');
    assert.equal(savedMessage(1600), 'Gespeichert. Neue Bilder werden auf maximal 1600 px verkleinert.');
  });
});

describe('size estimate', () => {
  const cases = [
    [2000, 0.88, { low: '514 KB', high: '1.12 MB', typical: '791 KB', thousand: '772 MB' }],
    [0, 0.88, null],
    [-3, 0.88, null],
    [1200, 0.8, { low: '137 KB', high: '306 KB', typical: '211 KB', thousand: '206 MB' }],
    [2000, 'x', { low: '514 KB', high: '1.12 MB', typical: '791 KB', thousand: '772 MB' }],
    [2000, 0.99, sizeEstimate(2000, 0.96)],
    [2000, 0.1, sizeEstimate(2000, 0.8)],
  ];
  for (const [edge, quality, expected] of cases) test(`${edge} px at ${quality}`, () => assert.deepEqual(sizeEstimate(edge, quality), expected));
  const sizes = [[0, '0 B'], [1023, '1023 B'], [1024, '1.00 KB'], [10 * 1024, '10.0 KB'], [100 * 1024, '100 KB'], [1024 ** 3 * 2.5, '2.50 GB'], [1024 ** 4 * 300, '300 TB']];
  for (const [bytes, text] of sizes) test(`${bytes} bytes`, () => assert.equal(formatBytes(bytes), text));
});

describe('category symbols and names', () => {
  const symbols = [
    ['', true], ['  ', true], ['$', true], ['Ω', true], ['✝', true], [' ★ ', true],
    ['ab', false], ['😀', false], ['\u0007', false], ['\u0085', false], ['\ud800', false],
  ];
  for (const [text, valid] of symbols) test(`symbol ${JSON.stringify(text)}`, () => assert.equal(compatibleCategorySymbol(text).valid, valid));
  const records = [{ id: 'coins', name: 'Münzen' }, { id: 'x', name: 'Fibeln' }];
  const names = [['münzen', true], ['MÜNZEN ', true], ['Munzen', false], ['fibeln', true], ['Fibel', false]];
  for (const [name, taken] of names) test(`name ${name}`, () => assert.equal(nameTaken(name, records), taken));
});
