// A very small document for page modules that walk and watch the DOM in Node: elements with
// attributes, text nodes, closest() over simple selectors (tag, [name], [name="value"], lists),
// and a MutationObserver whose records are handed over when the test calls deliver().
class MiniNode {
  constructor(doc) {
    this.ownerDocument = doc;
    this.parentNode = null;
    this.childNodes = [];
  }

  get parentElement() {
    return this.parentNode?.nodeType === 1 ? this.parentNode : null;
  }

  get textContent() {
    return this.childNodes.map((child) => child.textContent).join('');
  }

  set textContent(value) {
    const removed = this.childNodes;
    for (const child of removed) child.parentNode = null;
    this.childNodes = [];
    const added = value === '' ? [] : [this.ownerDocument.createTextNode(String(value))];
    for (const child of added) this.#adopt(child);
    this.ownerDocument.record({ type: 'childList', target: this, addedNodes: added, removedNodes: removed });
  }

  #adopt(child) {
    child.parentNode?.childNodes.splice(child.parentNode.childNodes.indexOf(child), 1);
    child.parentNode = this;
    this.childNodes.push(child);
  }

  append(...nodes) {
    const added = nodes.map((node) => (typeof node === 'string' ? this.ownerDocument.createTextNode(node) : node));
    for (const child of added) this.#adopt(child);
    this.ownerDocument.record({ type: 'childList', target: this, addedNodes: added, removedNodes: [] });
  }
}

class MiniText extends MiniNode {
  nodeType = 3;
  #value;

  constructor(doc, value) {
    super(doc);
    this.#value = value;
  }

  get nodeValue() {
    return this.#value;
  }

  set nodeValue(value) {
    this.#value = String(value);
    this.ownerDocument.record({ type: 'characterData', target: this });
  }

  get textContent() {
    return this.#value;
  }
}

function matchesOne(element, selector) {
  const attribute = /^\[([\w-]+)(?:="([^"]*)")?\]$/.exec(selector);
  if (attribute) {
    const [, name, value] = attribute;
    return element.hasAttribute(name) && (value === undefined || element.getAttribute(name) === value);
  }
  return element.tagName.toLowerCase() === selector.toLowerCase();
}

class MiniElement extends MiniNode {
  nodeType = 1;
  #attributes = new Map();

  constructor(doc, tag) {
    super(doc);
    this.tagName = tag.toUpperCase();
  }

  hasAttribute(name) {
    return this.#attributes.has(name);
  }

  getAttribute(name) {
    return this.#attributes.has(name) ? this.#attributes.get(name) : null;
  }

  setAttribute(name, value) {
    this.#attributes.set(name, String(value));
    this.ownerDocument.record({ type: 'attributes', target: this, attributeName: name });
  }

  set innerHTML(markup) {
    this.textContent = markup;
  }

  matches(selectors) {
    return selectors.split(',').some((selector) => matchesOne(this, selector.trim()));
  }

  closest(selectors) {
    for (let element = this; element; element = element.parentElement) if (element.matches(selectors)) return element;
    return null;
  }
}

class MiniObserver {
  constructor(callback) {
    this.callback = callback;
    this.queue = [];
    this.options = null;
  }

  observe(target, options) {
    this.options = options;
    target.ownerDocument.observers.add(this);
  }

  takeRecords() {
    const records = this.queue;
    this.queue = [];
    return records;
  }
}

class MiniDocument extends MiniNode {
  nodeType = 9;
  observers = new Set();

  constructor() {
    super(null);
    this.ownerDocument = this;
    this.documentElement = this.createElement('html');
    this.childNodes = [this.documentElement];
    this.documentElement.parentNode = this;
    this.shown = [];
    const show = (kind) => (text) => {
      this.shown.push([kind, text]);
      return kind === 'confirm' ? true : kind === 'prompt' ? '' : undefined;
    };
    this.defaultView = { alert: show('alert'), confirm: show('confirm'), prompt: show('prompt') };
  }

  createElement(tag) {
    return new MiniElement(this, tag);
  }

  createTextNode(text) {
    return new MiniText(this, text);
  }

  record(entry) {
    for (const observer of this.observers) {
      const filter = observer.options?.attributeFilter;
      if (entry.type === 'attributes' && filter && !filter.includes(entry.attributeName)) continue;
      observer.queue.push(entry);
    }
  }

  // Hands the waiting records to each observer, as the engine does after a task.
  deliver() {
    for (const observer of this.observers) {
      const records = observer.takeRecords();
      if (records.length) observer.callback(records, observer);
    }
  }
}

// h('p', {title: 'x'}, 'text', h('b', {}, '…')): an element of the given document.
export function builder(doc) {
  return function h(tag, attributes = {}, ...children) {
    const element = doc.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
    element.append(...children);
    return element;
  };
}

// A fresh document; MutationObserver is put on the global object for the module under test.
export function createMiniDocument() {
  globalThis.MutationObserver = MiniObserver;
  return new MiniDocument();
}
