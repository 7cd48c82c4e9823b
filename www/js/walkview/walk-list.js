// The walks view: one card per Walk and day group of the logical walk list, newest first, with
// its search time, finds and search stops, Owner, duration and distance, and buttons to the track
// lab, the walk map and the Walk's finds in the overview.
import { message, pageI18n } from '../i18n/index.js';
import { showFundgangFinds } from '../overview/index.js';
import { logicalWalkList, logText } from '../records/index.js';
import { appState } from '../shell/index.js';
import { inParallel } from '../storage/in-parallel.js';
import { setStatus } from '../ui/index.js';
import * as walks from '../walks/index.js';
import { walkCard } from './walk-format.js';
import { openWalkMap } from './walk-map.js';

const SUMMARY_LOADS = 4;

// Counts the renderings; one overtaken by a newer one draws nothing.
let renders = 0;

const element = (id) => document.getElementById(id);

// The lab summary of a Walk, from the track lab; null for day groups, when the lab has none or
// could not make one (then logged: the Walk is shown without it).
async function labSummary(entry) {
  if (entry.dayGroup) return null;
  const lab = walks.trackLab;
  if (typeof lab?.labSummary !== 'function') return null;
  try {
    return (await lab.labSummary(entry.id)) ?? null;
  } catch (error) {
    console.warn(`[Fundgänge] Track-Labor-Zusammenfassung für ${entry.id} fehlt:`, logText(error));
    return null;
  }
}

function button(action, label) {
  const control = document.createElement('button');
  control.type = 'button';
  control.className = 'walk-card__action';
  control.dataset.action = action;
  control.textContent = message(label);
  return control;
}

function cardElement(card) {
  const article = document.createElement('article');
  article.className = 'walk-card';
  article.dataset.walkId = card.id;
  article.dataset.title = card.title;
  const title = document.createElement('h3');
  title.className = 'walk-card__title';
  title.textContent = card.title;
  const counts = document.createElement('p');
  counts.className = 'walk-card__counts';
  counts.textContent = card.counts;
  const details = document.createElement('p');
  details.className = 'walk-card__details';
  details.textContent = card.details;
  const actions = document.createElement('div');
  actions.className = 'walk-card__actions';
  if (!card.dayGroup) actions.append(button('lab', 'walks.openLab'));
  actions.append(button('map', 'card.map'), button('finds', 'walks.showFinds'));
  article.append(title, counts, details, actions);
  return article;
}

async function readWalks() {
  try {
    return { list: await walks.getFundgaenge(), failed: false };
  } catch (error) {
    console.warn('[Fundgänge] Fundgänge konnten nicht gelesen werden:', logText(error));
    return { list: [], failed: true };
  }
}

// Draws the list anew: loading text, the logical list, the lab summaries four at a time, then the
// cards, unless a newer rendering started meanwhile.
export async function renderWalkList() {
  renders += 1;
  const mine = renders;
  const status = element('walks-status');
  setStatus(status, message('walks.loading'));
  const stored = await readWalks();
  if (mine !== renders) return false;
  const list = logicalWalkList(stored.list, appState.funds);
  const summaries = await inParallel(list, SUMMARY_LOADS, labSummary);
  if (mine !== renders) return false;
  const owners = new Map(appState.owners.map((owner) => [String(owner.id), owner]));
  const locale = pageI18n().currentLanguage();
  const cards = list.map((entry, index) => cardElement(walkCard(entry, summaries[index], { owners, locale })));
  element('walk-list').replaceChildren(...cards);
  if (stored.failed) setStatus(status, message('walks.loadFailed'), 'error');
  else setStatus(status, cards.length ? '' : message('walks.empty'));
  return true;
}

async function openLab(id) {
  const { openTrackLab } = await import('../tracklab/index.js');
  if (typeof openTrackLab !== 'function') throw new Error('openTrackLab');
  await openTrackLab(id);
}

function act(action, card) {
  const id = card.dataset.walkId;
  if (action === 'map') return openWalkMap(id);
  if (action === 'finds') return showFundgangFinds(id, card.dataset.title);
  return openLab(id).catch((error) => {
    console.warn('[Fundgänge] Track-Labor:', logText(error));
    setStatus(element('walks-status'), `${message('walks.labFailed')}: ${error?.message || String(error)}`, 'error');
  });
}

export function installWalkList() {
  element('walk-list').addEventListener('click', (event) => {
    const control = event.target.closest('.walk-card__action');
    const card = control?.closest('.walk-card');
    if (!card) return;
    Promise.resolve(act(control.dataset.action, card)).catch((error) => console.error('[Fundgänge]', logText(error)));
  });
}
