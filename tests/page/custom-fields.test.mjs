// Custom find fields: reading definitions of any shape, the order written, names compared
// ignoring case, the choices typed for a list, the lines a find shows, and the settings section's
// operations against a store in memory (whole settings written, rollbacks, deleting values in
// chunks before the definition).
import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  customFieldLines, customFieldsOf, customValuesOf, nameTaken, newCustomField, normalizeCustomFields, splitOptions,
  visibleCustomFields, withOrderRewritten,
} from '../../www/js/records/index.js';
import {
  addNameProblem, createCustomFieldOperations, DELETE_CHUNK_SIZE, saveNameProblem,
} from '../../www/js/settings/custom-field-operations.js';

const CUSTOM_ID = /^custom_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe('normalising definitions', () => {
  const cases = [
    ['not a list', 'x', []],
    ['nothing stored', undefined, []],
    ['name and options trimmed, empty options dropped',
      [{ id: 'a', name: '  Zustand ', type: 'select', options: [' 1', '', '  ', '2 '], hidden: false, order: 0 }],
      [{ id: 'a', name: 'Zustand', type: 'select', options: ['1', '2'], hidden: false, order: 0 }]],
    ['any other type is text; hidden becomes a boolean',
      [{ id: 'a', name: 'A', type: 'number', hidden: 1, order: 0 }, { id: 'b', name: 'B', hidden: '', order: 1 }],
      [{ id: 'a', name: 'A', type: 'text', options: [], hidden: true, order: 0 }, { id: 'b', name: 'B', type: 'text', options: [], hidden: false, order: 1 }]],
    ['nameless and non-object entries dropped',
      [null, { id: 'x', name: '   ' }, 'text', { id: 'y' }, { id: 'z', name: 'Z', order: 4 }],
      [{ id: 'z', name: 'Z', type: 'text', options: [], hidden: false, order: 4 }]],
    ['sorted by order; a missing or non-numeric order is the position',
      [{ id: 'a', name: 'A', order: 5 }, { id: 'b', name: 'B' }, { id: 'c', name: 'C', order: '0' }, { id: 'd', name: 'D', order: 0.5 }],
      [{ id: 'd', name: 'D', type: 'text', options: [], hidden: false, order: 0.5 }, { id: 'b', name: 'B', type: 'text', options: [], hidden: false, order: 1 },
        { id: 'c', name: 'C', type: 'text', options: [], hidden: false, order: 2 }, { id: 'a', name: 'A', type: 'text', options: [], hidden: false, order: 5 }]],
    ['an older id of another form is kept',
      [{ id: 'feld-7', name: 'Alt', order: 0 }], [{ id: 'feld-7', name: 'Alt', type: 'text', options: [], hidden: false, order: 0 }]],
  ];
  for (const [name, list, expected] of cases) {
    test(name, () => assert.deepEqual(normalizeCustomFields(list), expected));
  }

  test('a missing id gets a new custom_ UUID, different for each entry', () => {
    const [a, b] = normalizeCustomFields([{ name: 'A' }, { id: '', name: 'B' }]);
    assert.match(a.id, CUSTOM_ID);
    assert.match(b.id, CUSTOM_ID);
    assert.notEqual(a.id, b.id);
  });

  test('the settings list is read through the same rules; other settings do not matter', () => {
    assert.deepEqual(customFieldsOf({ jpegQuality: 0.9, customFundFields: [{ id: 'a', name: ' A ' }] }),
      [{ id: 'a', name: 'A', type: 'text', options: [], hidden: false, order: 0 }]);
    assert.deepEqual(customFieldsOf(null), []);
    assert.deepEqual(customFieldsOf({}), []);
  });

  test('order is rewritten 0, 1, 2 … in the list sequence, without changing the list given', () => {
    const list = [{ id: 'a', order: 7 }, { id: 'b', order: -2 }, { id: 'c' }];
    assert.deepEqual(withOrderRewritten(list), [{ id: 'a', order: 0 }, { id: 'b', order: 1 }, { id: 'c', order: 2 }]);
    assert.equal(list[0].order, 7);
  });

  test('a new field: fresh id, trimmed name, no options, shown, at the end', () => {
    const field = newCustomField({ name: ' Zustand ', type: 'select', count: 3 });
    assert.match(field.id, CUSTOM_ID);
    assert.deepEqual({ ...field, id: 'x' }, { id: 'x', name: 'Zustand', type: 'select', options: [], hidden: false, order: 3 });
    assert.equal(newCustomField({ name: 'A', type: 'bogus', count: 0 }).type, 'text');
  });
});

describe('names', () => {
  const fields = [{ id: 'a', name: 'zustand' }, { id: 'b', name: 'Fundtiefe' }];
  const cases = [
    // [name, exceptId, taken]
    ['Zustand', undefined, true],
    ['  ZUSTAND ', undefined, true],
    ['Zustand', 'a', false],
    ['Zustand', 'b', true],
    ['Zustände', undefined, false],
    ['Fundtiefe (cm)', undefined, false],
    ['fundtiefe', 'a', true],
  ];
  for (const [name, exceptId, taken] of cases) {
    test(`"${name}" except ${exceptId ?? 'none'}: ${taken ? 'taken' : 'free'}`, () => assert.equal(nameTaken(name, fields, exceptId), taken));
  }

  test('accents count: "Zustande" is not "Zustände"', () => {
    assert.equal(nameTaken('Zustande', [{ id: 'a', name: 'Zustände' }]), false);
  });

  test('problems of a name to add or to save', () => {
    assert.equal(addNameProblem('  ', fields), 'customFields.nameMissing');
    assert.equal(addNameProblem('Zustand', fields), 'customFields.nameTaken');
    assert.equal(addNameProblem('Material', fields), null);
    assert.equal(saveNameProblem('', fields, 'a'), 'customFields.nameEmpty');
    assert.equal(saveNameProblem('Zustand', fields, 'a'), null);
    assert.equal(saveNameProblem('FUNDTIEFE', fields, 'a'), 'customFields.nameTaken');
  });
});

describe('choices typed for a list', () => {
  const cases = [
    ['semicolon, comma and line break', '1;2, 3\n4', ['1', '2', '3', '4']],
    ['Windows line breaks and blanks', ' sehr gut \r\n\r\n gut ;; ', ['sehr gut', 'gut']],
    ['one value', 'A', ['A']],
    ['nothing', '', []],
    ['only separators', ' , ;\n', []],
    ['no text', undefined, []],
  ];
  for (const [name, text, expected] of cases) {
    test(name, () => assert.deepEqual(splitOptions(text), expected));
  }
});

describe('values of a find', () => {
  const fields = normalizeCustomFields([
    { id: 'a', name: 'Zustand', type: 'select', options: ['1', '2'], order: 0 },
    { id: 'h', name: 'Versteckt', hidden: true, order: 1 },
    { id: 'b', name: 'Material', order: 2 },
    { id: 'c', name: 'Tiefe', order: 3 },
  ]);

  test('only non-empty texts, trimmed; other entries left out', () => {
    assert.deepEqual(customValuesOf({ customFields: { a: ' 2 ', b: '  ', c: 5, d: null, e: 'x' } }), { a: '2', e: 'x' });
    for (const find of [{}, null, { customFields: 'a' }, { customFields: ['a'] }]) assert.deepEqual(customValuesOf(find), {});
  });

  test('the lines: visible fields with a value, in order; a value no longer among the choices still shows', () => {
    const find = { customFields: { c: '30 cm', a: '7', h: 'geheim', b: ' ', gone: 'alt' } };
    assert.deepEqual(customFieldLines(find, fields).map(({ field, value }) => [field.name, value]), [['Zustand', '7'], ['Tiefe', '30 cm']]);
    assert.deepEqual(customFieldLines({}, fields), []);
    assert.deepEqual(customFieldLines(find, []), []);
  });

  test('visible fields leave out the hidden ones', () => {
    assert.deepEqual(visibleCustomFields(fields).map((field) => field.id), ['a', 'b', 'c']);
  });
});

// A store in memory that records every call; failing names the calls that throw.
function memoryStore({ settings = {}, finds = [], failing = {} } = {}) {
  const state = { settings: structuredClone(settings), finds: structuredClone(finds), calls: [] };
  const fail = (name) => {
    if (failing[name] && failing[name]()) throw new Error(`${name} geht nicht`);
  };
  state.store = {
    getSettings: async () => structuredClone(state.settings),
    saveSettings: async (record) => {
      state.calls.push(['saveSettings']);
      fail('saveSettings');
      state.settings = structuredClone(record);
      return structuredClone(record);
    },
    getFunds: async () => structuredClone(state.finds),
    saveFunds: async (rows) => {
      state.calls.push(['saveFunds', rows.length]);
      fail('saveFunds');
      for (const row of rows) state.finds = state.finds.map((find) => (find.id === row.id ? structuredClone(row) : find));
      return rows;
    },
  };
  return state;
}

const OTHER_SETTINGS = { jpegQuality: 0.8, numistaApiKey: 'k', pdfCategoryOrder: ['coins'] };
const otherSettingsOf = ({ customFundFields, ...rest }) => rest;

describe('settings operations', () => {
  test('add: whole settings kept, order rewritten, the shown list follows', async () => {
    const memory = memoryStore({ settings: { ...OTHER_SETTINGS, customFundFields: [{ id: 'a', name: 'A', order: 9 }] } });
    const operations = createCustomFieldOperations(memory.store);
    operations.useSettings(memory.settings);
    const { field } = await operations.add({ name: 'Zustand', type: 'select' });
    assert.deepEqual(otherSettingsOf(memory.settings), OTHER_SETTINGS);
    assert.deepEqual(memory.settings.customFundFields.map(({ id, order, name }) => [id, order, name]), [['a', 0, 'A'], [field.id, 1, 'Zustand']]);
    assert.deepEqual(operations.fields().map((entry) => entry.name), ['A', 'Zustand']);
  });

  test('a failed add takes the new definition out again', async () => {
    const memory = memoryStore({ settings: { customFundFields: [{ id: 'a', name: 'A' }] }, failing: { saveSettings: () => true } });
    const operations = createCustomFieldOperations(memory.store);
    operations.useSettings(memory.settings);
    await assert.rejects(operations.add({ name: 'Zustand', type: 'text' }), /saveSettings geht nicht/);
    assert.deepEqual(operations.fields().map((entry) => entry.id), ['a']);
    assert.deepEqual(memory.settings.customFundFields, [{ id: 'a', name: 'A' }]);
  });

  test('save: choices split from the typed text; a text field loses its choices', async () => {
    const memory = memoryStore({ settings: { ...OTHER_SETTINGS, customFundFields: [{ id: 'a', name: 'A', order: 0 }, { id: 'b', name: 'B', type: 'select', options: ['x'], order: 1 }] } });
    const operations = createCustomFieldOperations(memory.store);
    operations.useSettings(memory.settings);
    await operations.save('a', { name: ' Zustand ', type: 'select', valuesText: '1;2, 3\n4' });
    await operations.save('b', { name: 'B', type: 'text', valuesText: 'x, y' });
    assert.deepEqual(memory.settings.customFundFields, [
      { id: 'a', name: 'Zustand', type: 'select', options: ['1', '2', '3', '4'], hidden: false, order: 0 },
      { id: 'b', name: 'B', type: 'text', options: [], hidden: false, order: 1 },
    ]);
    assert.deepEqual(otherSettingsOf(memory.settings), OTHER_SETTINGS);
  });

  test('hide and show invert the flag; a failed save sets the flag back', async () => {
    let failNow = false;
    const memory = memoryStore({ settings: { customFundFields: [{ id: 'a', name: 'A' }] }, failing: { saveSettings: () => failNow } });
    const operations = createCustomFieldOperations(memory.store);
    operations.useSettings(memory.settings);
    assert.equal((await operations.toggleHidden('a')).hidden, true);
    assert.equal(memory.settings.customFundFields[0].hidden, true);
    failNow = true;
    await assert.rejects(operations.toggleHidden('a'));
    assert.equal(operations.fieldOf('a').hidden, true);
    assert.equal(memory.settings.customFundFields[0].hidden, true);
    failNow = false;
    assert.equal((await operations.toggleHidden('a')).hidden, false);
    assert.equal(memory.settings.customFundFields[0].hidden, false);
  });

  test('delete: values removed in chunks of 200, other values kept, the definition last', async () => {
    const total = 2 * DELETE_CHUNK_SIZE + 50;
    const finds = [
      ...Array.from({ length: total }, (_, i) => ({ id: `f${i}`, updatedAt: 'alt', customFields: { a: `${i}`, b: 'bleibt' } })),
      { id: 'ohne', updatedAt: 'alt', customFields: { b: 'bleibt' } },
      { id: 'leer', updatedAt: 'alt' },
      { id: 'shared:x:1', source: 'shared', customFields: { a: 'fremd' } },
    ];
    const memory = memoryStore({ settings: { ...OTHER_SETTINGS, customFundFields: [{ id: 'a', name: 'A' }, { id: 'b', name: 'B' }] }, finds });
    const operations = createCustomFieldOperations(memory.store, { now: () => 'jetzt' });
    operations.useSettings(memory.settings);
    const progress = [];
    await operations.remove('a', {
      onProgress: (done, count) => progress.push(`${done}/${count}`),
      onDefinition: () => progress.push('definition'),
    });
    assert.deepEqual(memory.calls, [['saveFunds', 200], ['saveFunds', 200], ['saveFunds', 50], ['saveSettings']]);
    assert.deepEqual(progress, ['200/450', '400/450', '450/450', 'definition']);
    const byId = new Map(memory.finds.map((find) => [find.id, find]));
    assert.deepEqual(byId.get('f7'), { id: 'f7', updatedAt: 'jetzt', customFields: { b: 'bleibt' } });
    assert.deepEqual(byId.get('ohne'), { id: 'ohne', updatedAt: 'alt', customFields: { b: 'bleibt' } });
    assert.deepEqual(byId.get('shared:x:1').customFields, { a: 'fremd' });
    assert.equal(memory.finds.filter((find) => find.customFields?.a !== undefined).length, 1);
    assert.deepEqual(memory.settings.customFundFields.map(({ id, order }) => [id, order]), [['b', 0]]);
    assert.deepEqual(otherSettingsOf(memory.settings), OTHER_SETTINGS);
  });

  test('a delete that fails halfway keeps the values removed so far and the definition', async () => {
    let calls = 0;
    const finds = Array.from({ length: DELETE_CHUNK_SIZE + 1 }, (_, i) => ({ id: `f${i}`, customFields: { a: 'x' } }));
    const memory = memoryStore({ settings: { customFundFields: [{ id: 'a', name: 'A' }] }, finds, failing: { saveFunds: () => (calls += 1) === 2 } });
    const operations = createCustomFieldOperations(memory.store);
    operations.useSettings(memory.settings);
    await assert.rejects(operations.remove('a'), /saveFunds geht nicht/);
    assert.equal(memory.finds.filter((find) => find.customFields.a).length, 1);
    assert.deepEqual(memory.settings.customFundFields, [{ id: 'a', name: 'A' }]);
    assert.deepEqual(operations.fields().map((field) => field.id), ['a']);
  });

  test('a delete without finds holding values writes no find', async () => {
    const memory = memoryStore({ settings: { customFundFields: [{ id: 'a', name: 'A' }] }, finds: [{ id: 'f', customFields: {} }] });
    const operations = createCustomFieldOperations(memory.store);
    await operations.remove('a');
    assert.deepEqual(memory.calls, [['saveSettings']]);
    assert.deepEqual(memory.settings.customFundFields, []);
  });
});
