// The timeline's print view: a page over the whole window listing the years with their finds,
// the saved answers and the matching historical events, printed by the web view's print dialog
// (the style sheet prints only this page). Answers are pasted from outside and events come from
// restored documents: both only ever reach the page as text content, links only as https.
import { message } from '../i18n/index.js';
import { logText } from '../records/index.js';
import { errorText } from '../shell/index.js';
import { getCoinTypes, getFunds } from '../store/index.js';
import { setStatus } from '../ui/index.js';
import { readHistory } from './history-store.js';
import { groupByYear, printSections, usesWikipedia } from './timeline-model.js';

const LICENCE_URL = 'https://creativecommons.org/licenses/by-sa/4.0/';
const PRINTING_CLASS = 'is-printing-history';
const EVENT_SPAN = 10;

let openView = null;

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

export function httpsAddress(text) {
  try {
    const url = new URL(String(text ?? ''));
    return url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}

function link(address, text = address) {
  const anchor = element('a', 'history-print__link', text);
  anchor.href = address;
  anchor.rel = 'noopener noreferrer';
  return anchor;
}

// "1763 · Title — https://… · licence": the link only when it is a valid https address.
function eventItem(event) {
  const item = element('li', 'history-print__event');
  item.append(`${event.year} · ${event.title}`);
  const address = httpsAddress(event.sourceUrl);
  if (address) item.append(' — ', link(address));
  if (event.license) item.append(` · ${event.license}`);
  return item;
}

function yearSection(section) {
  const part = element('section', 'history-print__year');
  part.dataset.year = String(section.year);
  part.append(element('h2', 'history-print__year-title', message('history.yearHeading', { year: section.year, count: section.count })));
  part.append(element('p', 'history-print__finds', section.titles.join(' · ')));
  if (section.answer) part.append(element('p', 'history-print__answer', message('history.printAnswer', { answer: section.answer })));
  if (section.events.length) {
    const list = element('ul', 'history-print__events');
    list.append(...section.events.map(eventItem));
    part.append(list);
  }
  return part;
}

function drawPage(page, { sections, events }) {
  const parts = [
    element('h1', 'history-print__title', message('history.title')),
    element('p', 'history-print__note', message('history.printNote')),
    ...sections.map(yearSection),
  ];
  if (usesWikipedia(events)) {
    const note = element('p', 'history-print__wikipedia', message('history.wikipediaNote'));
    note.append(' ', link(LICENCE_URL, 'CC BY-SA 4.0'));
    parts.push(note);
  }
  page.replaceChildren(...parts);
}

async function printContent({ withSpan }) {
  const [finds, coinTypes, history] = await Promise.all([getFunds(), getCoinTypes(), readHistory()]);
  const grouped = groupByYear(finds, new Map(coinTypes.map((type) => [type.id, type])));
  const events = history.events ?? [];
  const sections = printSections(grouped.years, events, history.settings?.research ?? {}, { span: withSpan ? EVENT_SPAN : 0 });
  return { sections, events };
}

function printNow(status) {
  try {
    if (typeof window.print !== 'function') throw new Error('window.print');
    setStatus(status, '');
    window.print();
  } catch (error) {
    setStatus(status, message('history.printFailed', { reason: errorText(error) }), 'error');
  }
}

export function closePrintView() {
  openView?.remove();
  openView = null;
  document.body.classList.remove(PRINTING_CLASS);
}

// options: { withSpan } of the timeline.
export async function openPrintView(options) {
  closePrintView();
  const view = element('div', 'history-print');
  view.id = 'history-print';
  view.dataset.i18nSkip = '';
  const bar = element('div', 'history-print__bar');
  const back = element('button', 'walk-map__back', message('history.back'));
  back.type = 'button';
  back.id = 'history-print-back';
  const print = element('button', 'editor__button editor__button--main', message('history.print'));
  print.type = 'button';
  print.id = 'history-print-run';
  print.disabled = true;
  const status = element('p', 'status-line history-print__status');
  status.id = 'history-print-status';
  status.setAttribute('aria-live', 'polite');
  bar.append(back, print, status);
  const page = element('article', 'history-print__page');
  view.append(bar, page);
  back.addEventListener('click', closePrintView);
  print.addEventListener('click', () => printNow(status));
  openView = view;
  document.body.append(view);
  document.body.classList.add(PRINTING_CLASS);
  try {
    const content = await printContent(options);
    if (openView !== view) return;
    drawPage(page, content);
    print.disabled = false;
    view.dataset.ready = 'true';
  } catch (error) {
    if (openView !== view) return;
    console.error('[Zeitleiste] Druckansicht:', logText(error));
    setStatus(status, message('history.loadFailed', { reason: errorText(error) }), 'error');
  }
}
