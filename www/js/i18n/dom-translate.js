// Translates the page as it is shown: static markup, texts added later, watched attributes, and
// the page's alert, confirmation and input prompts. User data is never translated.
const WATCHED_ATTRIBUTES = ['title', 'aria-label', 'placeholder', 'alt'];
// Elements whose text is data or code; later modules mark user data with data-i18n-skip.
const SKIPPED = 'script, style, code, pre, textarea, [data-i18n-skip], [contenteditable="true"]';

export function createDomTranslator(i18n, doc = document) {
  let busy = false;
  // What this translator wrote, with the German it came from, so that a language switch starts
  // from the German again: text node → {source, shown}; element → attribute name → {source, shown}.
  const texts = new WeakMap();
  const attributes = new WeakMap();
  let translatedAny = false;
  const german = () => i18n.currentLanguage() === 'de';

  // The German behind a value: the value itself, unless it is what this translator wrote last
  // (then the page has not changed it since).
  const sourceOf = (memo, value) => (memo && memo.shown === value ? memo.source : value);

  // German needs no translation, only the return of what was translated before a switch.
  function translated(source) {
    return german() ? source : i18n.t(source);
  }

  // Keeps (or forgets) the German behind what is shown.
  function remember(memos, owner, source, shown) {
    if (shown === source) {
      memos.delete(owner);
      return;
    }
    memos.set(owner, { source, shown });
    translatedAny = true;
  }

  function skipped(node) {
    const element = node.nodeType === 1 ? node : node.parentElement;
    return !!element?.closest(SKIPPED);
  }

  function translateAttributes(element) {
    if (german() && !translatedAny) return;
    for (const name of WATCHED_ATTRIBUTES) {
      const value = element.getAttribute(name);
      if (!value) continue;
      if (!attributes.has(element)) attributes.set(element, new Map());
      const memos = attributes.get(element);
      const source = sourceOf(memos.get(name), value);
      const shown = translated(source);
      if (shown !== value) element.setAttribute(name, shown);
      remember(memos, name, source, shown);
    }
  }

  function translateElement(element) {
    if (element.hasAttribute('data-i18n-html')) {
      element.innerHTML = i18n.t(element.getAttribute('data-i18n-html'));
      return;
    }
    if (element.hasAttribute('data-i18n')) element.textContent = i18n.t(element.getAttribute('data-i18n'));
    if (element.hasAttribute('data-category-id')) {
      element.textContent = i18n.categoryLabel(element.getAttribute('data-category-id'), element.textContent);
    }
    translateAttributes(element);
  }

  function translateText(node) {
    if ((german() && !translatedAny) || skipped(node)) return;
    const value = node.nodeValue;
    if (!value || !value.trim()) return;
    const source = sourceOf(texts.get(node), value);
    const shown = translated(source);
    if (shown !== value) node.nodeValue = shown;
    remember(texts, node, source, shown);
  }

  function translate(node) {
    if (node.nodeType === 3) {
      translateText(node);
      return;
    }
    if (node.nodeType !== 1 && node.nodeType !== 9 && node.nodeType !== 11) return;
    if (node.nodeType === 1) {
      if (skipped(node)) return;
      translateElement(node);
      if (node.hasAttribute('data-i18n') || node.hasAttribute('data-i18n-html')) return;
    }
    for (const child of [...node.childNodes]) translate(child);
  }

  function guarded(work) {
    busy = true;
    try {
      work();
    } finally {
      busy = false;
    }
  }

  function translateNow(root = doc.documentElement) {
    guarded(() => translate(root));
  }

  const observer = new MutationObserver((records) => {
    if (busy) return;
    guarded(() => {
      for (const record of records) {
        if (record.type === 'childList') record.addedNodes.forEach(translate);
        else if (record.type === 'characterData') translateText(record.target);
        else if (record.type === 'attributes' && record.target.nodeType === 1 && !skipped(record.target)) translateElement(record.target);
      }
    });
    observer.takeRecords();
  });

  function start() {
    doc.documentElement.lang = i18n.currentLanguage();
    translateNow();
    observer.observe(doc.documentElement, {
      subtree: true,
      childList: true,
      characterData: true,
      attributes: true,
      attributeFilter: [...WATCHED_ATTRIBUTES, 'data-i18n', 'data-i18n-html'],
    });
    const view = doc.defaultView;
    if (view) {
      for (const name of ['alert', 'confirm', 'prompt']) {
        const original = view[name].bind(view);
        view[name] = (text, ...rest) => original(i18n.t(String(text ?? '')), ...rest);
      }
    }
  }

  return { start, translateNow };
}
