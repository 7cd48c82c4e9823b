// The editor's custom find fields: which controls a find gets and what they show, and what a
// save makes of the stored values (cleared ones removed, hidden and unknown ones kept, a choice
// no longer among the options kept).
import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { customFieldControls, findWithCustomValues, mergedCustomValues } from '../../www/js/editor/custom-field-values.js';
import { normalizeCustomFields } from '../../www/js/records/index.js';

const FIELDS = normalizeCustomFields([
  { id: 'custom_zustand', name: 'Zustand', type: 'select', options: ['1', '2', '3'], order: 1 },
  { id: 'custom_notiz', name: 'Notiz', type: 'text', order: 0 },
  { id: 'custom_alt', name: 'Altes Feld', type: 'text', hidden: true, order: 2 },
]);

describe('the controls of a find', () => {
  test('visible fields only, in order, each with its stored value', () => {
    const find = { customFields: { custom_notiz: '  am Bach  ', custom_zustand: '2', custom_alt: 'bleibt' } };
    const controls = customFieldControls(find, FIELDS);
    assert.deepEqual(controls.map(({ field, value }) => [field.id, value]), [['custom_notiz', 'am Bach'], ['custom_zustand', '2']]);
    assert.equal(controls[0].options, undefined);
    assert.deepEqual(controls[1].options, [['', 'Nicht angegeben'], ['1', '1'], ['2', '2'], ['3', '3']]);
  });

  const cases = [
    // [name, stored value of the choice, shown value, options after the field's own]
    ['no value shows "Nicht angegeben"', undefined, '', []],
    ['a blank value counts as none', '   ', '', []],
    ['a value among the options', '3', '3', []],
    ['a value no longer among the options is offered, marked', '5', '5', [['5', '5 (nicht mehr in der Liste)']]],
    ['a stale value with markup stays text', '<b>x</b>', '<b>x</b>', [['<b>x</b>', '<b>x</b> (nicht mehr in der Liste)']]],
  ];
  for (const [name, stored, shown, extra] of cases) {
    test(name, () => {
      const [, choice] = customFieldControls({ customFields: stored === undefined ? {} : { custom_zustand: stored } }, FIELDS);
      assert.equal(choice.value, shown);
      assert.deepEqual(choice.options.slice(4), extra);
    });
  }

  test('no definitions, or only hidden ones, give no controls', () => {
    assert.deepEqual(customFieldControls({ customFields: { custom_alt: 'x' } }, []), []);
    assert.deepEqual(customFieldControls({}, FIELDS.filter((field) => field.hidden)), []);
  });
});

describe('a save of the controls', () => {
  const stored = { custom_notiz: 'alt', custom_zustand: '5', custom_alt: 'versteckt', custom_geloescht: 'unbekannt', custom_zahl: 7 };
  const cases = [
    // [name, control values, expected values]
    ['a trimmed text is stored', { custom_notiz: '  neu  ' }, { ...stored, custom_notiz: 'neu' }],
    ['a cleared text removes the value', { custom_notiz: '' }, (({ custom_notiz: _gone, ...rest }) => rest)(stored)],
    ['a blank text removes the value', { custom_notiz: '   ' }, (({ custom_notiz: _gone, ...rest }) => rest)(stored)],
    ['"Nicht angegeben" removes the choice', { custom_zustand: '' }, (({ custom_zustand: _gone, ...rest }) => rest)(stored)],
    ['a stale choice left as shown is kept', { custom_notiz: 'alt', custom_zustand: '5' }, stored],
    ['a stale choice replaced by an option', { custom_zustand: '2' }, { ...stored, custom_zustand: '2' }],
    ['a value for a field the find had none of is added', { custom_neu: 'x' }, { ...stored, custom_neu: 'x' }],
  ];
  for (const [name, controls, expected] of cases) {
    test(`${name}; hidden, unknown and non-text values stay as they are`, () => {
      assert.deepEqual(mergedCustomValues(stored, controls), expected);
    });
  }

  test('the stored values are not changed in place', () => {
    const before = { custom_notiz: 'alt' };
    mergedCustomValues(before, { custom_notiz: '' });
    assert.deepEqual(before, { custom_notiz: 'alt' });
  });

  test('a find without values, or with something else stored, starts from none', () => {
    for (const customFields of [undefined, null, 'kaputt', ['a']]) {
      assert.deepEqual(mergedCustomValues(customFields, { custom_notiz: ' a ', custom_zustand: '' }), { custom_notiz: 'a' });
    }
  });

  test('the find gets the values and the time; unchanged values are reported as such', () => {
    const find = { id: 'f', title: 'Schnalle', customFields: { custom_notiz: 'alt', custom_alt: 'versteckt' }, updatedAt: 'A' };
    const changed = findWithCustomValues(find, { custom_notiz: '' }, 'B');
    assert.deepEqual(changed, { find: { id: 'f', title: 'Schnalle', customFields: { custom_alt: 'versteckt' }, updatedAt: 'B' }, changed: true });
    assert.equal(findWithCustomValues(find, { custom_notiz: ' alt ' }, 'B').changed, false);
    assert.equal(findWithCustomValues({ id: 'g' }, { custom_notiz: '' }, 'B').changed, false);
    assert.equal(findWithCustomValues({ id: 'g' }, { custom_notiz: 'x' }, 'B').changed, true);
  });
});
