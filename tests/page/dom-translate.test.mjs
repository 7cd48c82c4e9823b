// The page's automatic translation over a small document: what is translated, what is user data
// and stays, what the observer catches, and a language switch back and forth.
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { builder, createMiniDocument } from '../support/mini-dom.mjs';
import { createI18n } from '../../www/js/i18n/engine.js';
import { createDomTranslator } from '../../www/js/i18n/dom-translate.js';

const LEGACY = {
  Speichern: ['ui.legacy_1', 'Save', 'Enregistrer'],
  'Kartenebene auswählen': ['ui.legacy_2', 'Select map layer', 'Choisir le fond de carte'],
  Fundbild: ['ui.legacy_3', 'Photo of the find', 'Photo de la trouvaille'],
  'Titel eingeben': ['ui.legacy_4', 'Enter a title', 'Saisir un titre'],
};
const messages = (index, named) => ({ ...named, ...Object.fromEntries(Object.values(LEGACY).map((entry) => [entry[0], entry[index]])) });
const CATALOG = {
  languages: {
    de: { label: 'Deutsch', messages: { ...messages(0, { 'nav.finds': 'Funde', 'help.text': '<b>Hilfe</b>' }), ...Object.fromEntries(Object.entries(LEGACY).map(([german, [key]]) => [key, german])) } },
    en: { label: 'English', messages: messages(1, { 'nav.finds': 'Finds', 'help.text': '<b>Help</b>' }) },
    fr: { label: 'Français', messages: messages(2, { 'nav.finds': 'Trouvailles', 'help.text': '<b>Aide</b>' }) },
  },
  platforms: { windows: { legacyKeys: Object.keys(LEGACY) } },
  legacyAliases: Object.fromEntries(Object.entries(LEGACY).map(([german, [key]]) => [german, key])),
  categories: { coins: { de: 'Münzen', en: 'Coins', fr: 'Monnaies' } },
};

let doc;
let h;
let language;
let i18n;

beforeEach(() => {
  doc = createMiniDocument();
  h = builder(doc);
  language = 'de';
  const storage = { getItem: () => language, setItem: () => {} };
  i18n = createI18n(CATALOG, { storage, preferredLanguages: () => [], reload: () => {} });
});

// A page with interface texts and user data side by side.
function page() {
  const body = h('body', {},
    h('button', { id: 'save', title: 'Speichern' }, 'Speichern'),
    h('button', { id: 'layers', 'aria-label': 'Kartenebene auswählen' }, '▤'),
    h('input', { id: 'title', placeholder: 'Titel eingeben' }),
    h('span', { id: 'nav', 'data-i18n': 'nav.finds' }, 'Funde'),
    h('div', { id: 'help', 'data-i18n-html': 'help.text' }),
    h('span', { id: 'coins', 'data-category-id': 'coins' }, 'Münzen'),
    // A find titled like an interface text, and its picture: user data.
    h('article', { id: 'card', 'data-i18n-skip': '' }, h('h3', { title: 'Speichern' }, 'Speichern'), h('img', { alt: 'Fundbild' })),
    h('textarea', { id: 'notes' }, 'Speichern'),
    h('code', { id: 'code' }, 'Speichern'),
    h('p', { id: 'typed', contenteditable: 'true' }, 'Speichern'));
  doc.documentElement.append(body);
  return (id) => {
    const find = (node) => (node.nodeType === 1 && node.getAttribute('id') === id ? node : node.childNodes.map(find).find(Boolean));
    return find(doc.documentElement);
  };
}

const shown = (get) => ({
  save: [get('save').textContent, get('save').getAttribute('title')],
  layers: get('layers').getAttribute('aria-label'),
  placeholder: get('title').getAttribute('placeholder'),
  nav: get('nav').textContent,
  help: get('help').textContent,
  coins: get('coins').textContent,
});

describe('translating the page', () => {
  test('German stays as written; another language translates texts, keys and watched attributes', () => {
    const get = page();
    const translator = createDomTranslator(i18n, doc);
    translator.start();
    const german = { save: ['Speichern', 'Speichern'], layers: 'Kartenebene auswählen', placeholder: 'Titel eingeben', nav: 'Funde', help: '<b>Hilfe</b>', coins: 'Münzen' };
    assert.deepEqual(shown(get), german);
    language = 'en';
    translator.translateNow();
    assert.deepEqual(shown(get), {
      save: ['Save', 'Save'], layers: 'Select map layer', placeholder: 'Enter a title', nav: 'Finds', help: '<b>Help</b>', coins: 'Coins',
    });
    assert.equal(doc.documentElement.lang, 'de', 'the document language is set when the translation starts');
  });

  test('user data is never translated, even when it reads like an interface text', () => {
    const get = page();
    language = 'en';
    createDomTranslator(i18n, doc).start();
    const card = get('card');
    assert.deepEqual([card.textContent, card.childNodes[0].getAttribute('title'), card.childNodes[1].getAttribute('alt')], ['Speichern', 'Speichern', 'Fundbild']);
    for (const id of ['notes', 'code', 'typed']) assert.equal(get(id).textContent, 'Speichern', id);
    // Later changes inside user data stay too.
    card.append(h('p', { title: 'Speichern' }, 'Speichern'));
    card.childNodes[0].setAttribute('title', 'Fundbild');
    card.childNodes[0].childNodes[0].nodeValue = 'Fundbild';
    doc.deliver();
    assert.equal(card.textContent, 'FundbildSpeichern');
    assert.deepEqual([card.childNodes[0].getAttribute('title'), card.childNodes[2].getAttribute('title')], ['Fundbild', 'Speichern']);
  });

  test('the observer translates what is added or changed later, and not its own changes again', () => {
    const get = page();
    language = 'fr';
    createDomTranslator(i18n, doc).start();
    const line = h('p', { title: 'Fundbild' }, 'Speichern');
    get('save').parentNode.append(line);
    get('layers').setAttribute('aria-label', 'Speichern');
    get('save').childNodes[0].nodeValue = 'Fundbild';
    doc.deliver();
    assert.deepEqual([line.textContent, line.getAttribute('title')], ['Enregistrer', 'Photo de la trouvaille']);
    assert.equal(get('layers').getAttribute('aria-label'), 'Enregistrer');
    assert.equal(get('save').textContent, 'Photo de la trouvaille');
    assert.equal([...doc.observers][0].queue.length, 0, 'its own changes are not handed back to it');
  });

  test('a language switch turns texts and attributes back to German, or on to the next language', () => {
    const get = page();
    language = 'en';
    const translator = createDomTranslator(i18n, doc);
    translator.start();
    const added = h('p', { title: 'Fundbild' }, 'Speichern');
    get('save').parentNode.append(added);
    doc.deliver();
    language = 'fr';
    translator.translateNow();
    assert.deepEqual(shown(get), {
      save: ['Enregistrer', 'Enregistrer'], layers: 'Choisir le fond de carte', placeholder: 'Saisir un titre', nav: 'Trouvailles', help: '<b>Aide</b>', coins: 'Monnaies',
    });
    language = 'de';
    translator.translateNow();
    assert.deepEqual(shown(get), { save: ['Speichern', 'Speichern'], layers: 'Kartenebene auswählen', placeholder: 'Titel eingeben', nav: 'Funde', help: '<b>Hilfe</b>', coins: 'Münzen' });
    assert.deepEqual([added.textContent, added.getAttribute('title')], ['Speichern', 'Fundbild']);
    // A text the page writes afterwards is its own again, not the one translated before.
    get('save').setAttribute('title', 'Titel eingeben');
    language = 'en';
    translator.translateNow();
    assert.equal(get('save').getAttribute('title'), 'Enter a title');
  });

  test('message boxes show their text in the current language', () => {
    language = 'en';
    createDomTranslator(i18n, doc).start();
    doc.defaultView.alert('Speichern');
    doc.defaultView.confirm('Fundbild');
    doc.defaultView.prompt('Kartenebene auswählen', '');
    assert.deepEqual(doc.shown, [['alert', 'Save'], ['confirm', 'Photo of the find'], ['prompt', 'Select map layer']]);
  });
});
