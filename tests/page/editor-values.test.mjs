// What the find editor and the manual form write back: values the controls cannot show survive
// an unrelated edit, unknown categories and Owners stay, the fallback title is stored in German
// whatever the interface language, and a retried manual creation keeps its find id.
import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';
import { CATALOG } from '../../www/js/locales/catalog.js';
import { createI18n } from '../../www/js/i18n/engine.js';
import {
  createDraftId, editorFormValues, findWithEditorValues, manualFind, withUnknownChoice,
} from '../../www/js/editor/find-form.js';

// The editor opened on a stored find, one control changed, saved.
function saveAfterEdit(stored, change) {
  const shown = editorFormValues(stored);
  return findWithEditorValues(stored, { ...shown, ...change }, 'T', shown);
}

describe('an edit writes back only what the user changed', () => {
  const stored = {
    id: 'f', title: 'Schnalle', categoryId: 'gelöschte-kategorie', ownerId: 'gelöschter-pächter',
    latitude: '50.1234', longitude: '8,5', fundDate: '27.08.2026', fundTime: '14.57 Uhr', yearText: '1700',
    favorite: 'ja', mobileField: { a: 1 }, coinData: { title: 'Taler', weight: 28 },
  };
  const cases = [
    // [name, change, expected fields, change to the stored find]
    ['an unrelated edit keeps a category and an Owner that are not in the lists',
      { description: 'neu' }, { description: 'neu', categoryId: 'gelöschte-kategorie', ownerId: 'gelöschter-pächter' }],
    ['numeric text coordinates are read as numbers, not blanked',
      { description: 'neu' }, { latitude: 50.1234, longitude: 8.5 }],
    ['a date and a time the controls cannot show stay as stored',
      { yearText: '1800' }, { yearText: '1800', fundDate: '27.08.2026', fundTime: '14.57 Uhr' }],
    ['fields the editor does not know, and values of other types, are kept',
      { title: 'Gürtelschnalle' }, { title: 'Gürtelschnalle', favorite: 'ja', mobileField: { a: 1 }, coinData: { title: 'Taler', weight: 28 } }],
    ['a category picked by the user replaces the unknown one',
      { categoryId: 'buckles', ownerId: '' }, { categoryId: 'buckles', ownerId: null }],
    ['cleared coordinates are written',
      { latitude: '', longitude: '' }, { latitude: null, longitude: null }],
    ['a cleared date is written',
      { fundDate: '' }, { fundDate: '' }, { fundDate: '2026-08-27' }],
    ['a date typed into the control replaces the old text',
      { fundDate: '2026-08-27', fundTime: '14:57' }, { fundDate: '2026-08-27', fundTime: '14:57' }],
    ['a changed coin measurement is laid over the coin data, the rest keeps its type',
      { coin: { ...editorFormValues(stored).coin, diameter: '40' } }, { coinData: { title: 'Taler', weight: 28, diameter: '40' } }],
  ];
  for (const [name, change, expected, storedChange = {}] of cases) {
    test(name, () => {
      const find = saveAfterEdit({ ...stored, ...storedChange }, change);
      for (const [key, value] of Object.entries(expected)) assert.deepEqual(find[key], value, key);
      assert.equal(find.updatedAt, 'T');
    });
  }

  test('the controls show numeric text coordinates and leave out what they cannot hold', () => {
    const shown = editorFormValues(stored);
    assert.deepEqual([shown.latitude, shown.longitude, shown.fundDate, shown.fundTime, shown.categoryId, shown.ownerId],
      ['50.1234', '8.5', '', '', 'gelöschte-kategorie', 'gelöschter-pächter']);
    assert.deepEqual(editorFormValues({ id: 'g', fundDate: '2026-08-27', fundTime: '14:57:09', latitude: 48.2 }),
      { ...editorFormValues({ id: 'g' }), fundDate: '2026-08-27', fundTime: '14:57:09', latitude: '48.2' });
  });

  test('an id missing from a choice list is offered under its own entry', () => {
    const options = [['buckles', 'Schnallen'], ['coins', 'Münzen']];
    assert.deepEqual(withUnknownChoice(options, 'weg', 'Unbekannt (weg)'), [...options, ['weg', 'Unbekannt (weg)']]);
    assert.deepEqual(withUnknownChoice(options, 'coins', 'x'), options);
    assert.deepEqual(withUnknownChoice(options, '', 'x'), options);
  });
});

describe('the fallback title is stored in German', () => {
  afterEach(() => {
    delete globalThis.QuarnelI18n;
  });
  const english = () => {
    const items = new Map([['quarnel.language', 'en']]);
    globalThis.QuarnelI18n = createI18n(CATALOG, { storage: { getItem: (key) => items.get(key) ?? null, setItem: () => {} }, reload: () => {} });
  };
  const cases = [
    ['the editor, title cleared', () => saveAfterEdit({ id: 'f', title: 'Alt' }, { title: '  ' })],
    ['the editor, a find stored without title', () => saveAfterEdit({ id: 'f', title: '' }, { description: 'x' })],
    ['the manual form', () => manualFind({ title: '', latitude: '48.2', longitude: '13.55' }, 'id', 'T').find],
  ];
  for (const [name, make] of cases) {
    test(name, () => {
      english();
      assert.equal(globalThis.QuarnelI18n.t('card.untitled'), 'Untitled');
      assert.equal(make().title, 'Ohne Titel');
    });
  }
});

describe('the manual form keeps its find id until a creation has completed', () => {
  test('a retry after a failure reuses the id; a completed creation starts a new one', () => {
    let made = 0;
    const draft = createDraftId(() => `id-${(made += 1)}`);
    const first = draft.current();
    assert.equal(draft.current(), first);
    draft.finish();
    const second = draft.current();
    assert.notEqual(second, first);
    assert.equal(made, 2);
  });
});
