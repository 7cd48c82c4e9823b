// The historical timeline view: the finds placed on their years, grouped in decades, each year
// with its finds and its research panel. Finds' titles and everything from the history document
// only ever reach the page as text content.
import { message, plural } from '../i18n/index.js';
import { logText } from '../records/index.js';
import { errorText, findAction } from '../shell/index.js';
import { getCoinTypes, getFunds } from '../store/index.js';
import { setStatus } from '../ui/index.js';
import { historyAvailable, readHistory } from './history-store.js';
import { discardEditedQuestions, researchPanel } from './research-panel.js';
import { findLabel, groupByYear } from './timeline-model.js';

export const HISTORY_VIEW = `
<section class="view view--history" id="view-history" data-view="history" hidden>
  <h2 class="view__title" data-i18n="history.title">Historische Zeitleiste</h2>
  <div id="history-body" data-i18n-skip>
    <p class="editor__note" data-label="history.note"></p>
    <div class="history__options">
      <label class="history__option"><input type="checkbox" id="history-option-events"> <span data-label="history.optionEvents"></span></label>
      <label class="history__option"><input type="checkbox" id="history-option-exact"> <span data-label="history.optionExact"></span></label>
    </div>
    <div class="settings__actions"><button type="button" class="editor__button" id="history-print-open" data-label="history.printView"></button></div>
  </div>
  <p class="status-line" id="history-status" aria-live="polite" data-i18n-skip></p>
  <div class="history__timeline" id="history-timeline" data-i18n-skip></div>
</section>
`;

// Counts the rebuilds: one that finds a later one started drops its result.
let generation = 0;
// The years whose folding parts the user opened, kept open across rebuilds.
const openParts = { finds: new Set(), research: new Set() };

export function timelineOptions() {
  return {
    withSpan: document.getElementById('history-option-events').checked,
    exact: document.getElementById('history-option-exact').checked,
  };
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function rememberOpen(details, set, year) {
  details.open = set.has(year);
  details.addEventListener('toggle', () => {
    if (details.open) set.add(year);
    else set.delete(year);
  });
}

function findButton(find) {
  const button = element('button', 'history__find', findLabel(find));
  button.type = 'button';
  button.addEventListener('click', () => findAction('edit')?.(find));
  return button;
}

export function yearHeading(group) {
  return message('history.yearHeading', { year: group.year, count: group.finds.length });
}

function yearSection(group, research, options) {
  const section = element('section', 'history__year');
  section.dataset.year = String(group.year);
  section.append(element('h4', 'history__year-title', yearHeading(group)));
  if (group.issuers.length) section.append(element('p', 'history__issuers', message('history.issuers', { issuers: group.issuers.join(' · ') })));
  const finds = element('details', 'history__finds');
  finds.append(element('summary', '', message('history.showFinds')));
  const list = element('div', 'history__find-list');
  list.append(...group.finds.map(findButton));
  finds.append(list);
  rememberOpen(finds, openParts.finds, group.year);
  const panel = researchPanel(group, research[String(group.year)] ?? null, options);
  rememberOpen(panel, openParts.research, group.year);
  section.append(finds, panel);
  return section;
}

function decadeSection(decade, research, options) {
  const details = element('details', 'history__decade');
  details.open = true;
  details.dataset.decade = String(decade.decade);
  details.append(element('summary', 'history__decade-title', `${decade.decade}–${decade.decade + 9}`));
  details.append(...decade.years.map((group) => yearSection(group, research, options)));
  return details;
}

function drawTimeline(container, grouped, research, options) {
  const parts = grouped.decades.map((decade) => decadeSection(decade, research, options));
  if (!grouped.years.length) parts.push(element('p', 'history__empty', message('history.noDatedFinds')));
  if (grouped.undatedCount > 0) parts.push(element('p', 'history__undated', plural('history.undated', grouped.undatedCount)));
  container.replaceChildren(...parts);
}

function showAvailable(available) {
  document.getElementById('history-body').hidden = !available;
}

// Reads the finds, their Coin types and the history document and draws the timeline anew.
export async function rebuildTimeline() {
  generation += 1;
  const mine = generation;
  const container = document.getElementById('history-timeline');
  const status = document.getElementById('history-status');
  try {
    if (!(await historyAvailable())) {
      if (mine !== generation) return;
      showAvailable(false);
      container.replaceChildren();
      setStatus(status, message('history.driveUnavailable'), 'neutral');
      return;
    }
    const [finds, coinTypes, history] = await Promise.all([getFunds(), getCoinTypes(), readHistory()]);
    if (mine !== generation) return;
    showAvailable(true);
    const grouped = groupByYear(finds, new Map(coinTypes.map((type) => [type.id, type])));
    drawTimeline(container, grouped, history?.settings?.research ?? {}, timelineOptions());
    setStatus(status, '');
  } catch (error) {
    if (mine !== generation) return;
    console.error('[Zeitleiste]', logText(error));
    container.replaceChildren();
    setStatus(status, message('history.loadFailed', { reason: errorText(error) }), 'error');
  }
}

// Other options make other questions: edited ones are discarded before the timeline is redrawn.
export function installTimelineOptions(onChange) {
  for (const id of ['history-option-events', 'history-option-exact']) {
    document.getElementById(id).addEventListener('change', () => {
      discardEditedQuestions();
      onChange();
    });
  }
}
