// The parcel lookup card: a find with a position is chosen, the geoportal asked through the host,
// and the result fills a form that the user checks and saves as the find's site data. A lookup
// stores nothing; only the save button does.
import { hostConfig, hessenHttpGet } from '../host/index.js';
import { message, plural } from '../i18n/index.js';
import { coordinateNumber, findTitleLabel, formatCoordinate, fundDateTime, isAbsent, logText, nowIso } from '../records/index.js';
import { getFund, getFunds, saveFund } from '../store/index.js';
import { setStatus } from '../ui/index.js';
import { PAGE_EVENTS } from '../page-events.js';
import { geoportalBase, queryGeoportal } from './geoportal.js';
import { isValidPosition } from './geometry.js';
import { evaluateLookup, formValuesOf, lookupStatusKey, SITE_DATA_FORM_FIELDS, siteDataFromForm, suggestionText } from './site-data.js';

const element = (id) => document.getElementById(id);
const state = { suggestion: null };

function positionOf(find) {
  return { lat: coordinateNumber(find?.latitude), lng: coordinateNumber(find?.longitude) };
}

export function hasPosition(find) {
  const { lat, lng } = positionOf(find);
  return isValidPosition(lat, lng);
}

const whenOf = (find) => fundDateTime(find) || String(find?.fundDateTime ?? '');

// "2024-05-01 · Knopf · 50.123457, 8.654321"
export function findChoiceText(find) {
  const date = String(find.fundDate ?? '').trim() || String(find.fundDateTime ?? '').slice(0, 10) || '—';
  const title = isAbsent(find.title) || !String(find.title).trim() ? message('sites.unknownFind') : findTitleLabel(find);
  const { lat, lng } = positionOf(find);
  return `${date} · ${title} · ${formatCoordinate(lat)}, ${formatCoordinate(lng)}`;
}

// Finds with a valid position, newest first.
export function findsWithPosition(finds) {
  return finds.filter(hasPosition).sort((a, b) => (whenOf(a) < whenOf(b) ? 1 : whenOf(a) > whenOf(b) ? -1 : 0));
}

function statusLine(text, stateName = 'neutral') {
  setStatus(element('site-lookup-status'), text, stateName);
}

function clearResult() {
  const result = element('site-lookup-result');
  result.textContent = '';
  result.hidden = true;
  element('site-data-form').hidden = true;
  element('site-data-fields').replaceChildren();
  element('site-data-suggestion').hidden = true;
  setStatus(element('site-data-status'), '');
  state.suggestion = null;
}

function fieldControl({ key, label, kind }, value) {
  const wrapper = document.createElement('label');
  const caption = document.createElement('span');
  caption.textContent = message(label);
  const input = document.createElement('input');
  input.type = kind === 'number' ? 'number' : kind === 'date' ? 'date' : 'text';
  if (kind === 'number') input.step = 'any';
  input.name = key;
  input.id = `site-data-${key}`;
  input.value = value ?? '';
  wrapper.append(caption, input);
  return wrapper;
}

// Shows the form filled with site data; suggestion is the row of the nearest place name, if any.
function showForm(siteData, suggestion) {
  const values = formValuesOf(siteData);
  element('site-data-fields').replaceChildren(...SITE_DATA_FORM_FIELDS.map((field) => fieldControl(field, values[field.key])));
  const line = element('site-data-suggestion');
  line.textContent = suggestion ? suggestionText(suggestion) : '';
  line.hidden = !suggestion;
  element('site-data-form').hidden = false;
}

function readForm() {
  return Object.fromEntries(SITE_DATA_FORM_FIELDS.map(({ key }) => [key, element(`site-data-${key}`)?.value ?? '']));
}

export async function refreshFindList() {
  const select = element('site-lookup-find');
  try {
    const finds = findsWithPosition(await getFunds());
    const previous = select.value;
    const options = [new Option(message('sites.chooseFind'), '')];
    for (const find of finds) options.push(new Option(findChoiceText(find), find.id));
    select.replaceChildren(...options);
    select.value = finds.some((find) => find.id === previous) ? previous : '';
    statusLine(finds.length ? plural('sites.findsWithGps', finds.length) : message('sites.noFindsWithGps'), finds.length ? 'neutral' : 'error');
  } catch (error) {
    statusLine(message('sites.findListFailed', { error: error?.message || String(error) }), 'error');
  }
}

async function chooseFind() {
  clearResult();
  const id = element('site-lookup-find').value;
  if (!id) return;
  const find = await getFund(id);
  if (find?.siteData && typeof find.siteData === 'object') {
    state.suggestion = { siteData: find.siteData, row: null };
    showForm(find.siteData, null);
    statusLine(message('sites.dataLoaded'), 'ok');
  }
}

async function runLookup() {
  const button = element('site-lookup-run');
  const id = element('site-lookup-find').value;
  if (!id) return statusLine(message('sites.chooseFirst'), 'error');
  const find = await getFund(id);
  if (!find) return statusLine(message('sites.findMissing'), 'error');
  const { lat, lng } = positionOf(find);
  if (!isValidPosition(lat, lng)) return statusLine(message('sites.findWithoutGps'), 'error');
  button.disabled = true;
  clearResult();
  statusLine(message('sites.lookupRunning'));
  try {
    const reply = await queryGeoportal({ lat, lng, base: geoportalBase(hostConfig()), get: hessenHttpGet });
    const outcome = evaluateLookup({ lat, lng, features: reply.features, status: reply.status, now: nowIso() });
    state.suggestion = { siteData: outcome.siteData, row: outcome.suggestion };
    showForm(outcome.siteData, outcome.suggestion);
    const result = element('site-lookup-result');
    result.textContent = JSON.stringify(outcome.diagnosis, null, 2);
    result.hidden = false;
    statusLine(message(lookupStatusKey(outcome.outcome)), outcome.outcome === 'one' ? 'ok' : 'error');
  } catch (error) {
    statusLine(error?.message || String(error), 'error');
  } finally {
    button.disabled = false;
  }
  return undefined;
}

async function saveSiteData(event) {
  event.preventDefault();
  const button = element('site-data-save');
  const line = element('site-data-status');
  const id = element('site-lookup-find').value;
  button.disabled = true;
  try {
    const find = await getFund(id);
    if (!find) throw new Error(message('sites.findMissing'));
    let siteData;
    try {
      siteData = siteDataFromForm(readForm(), { find, suggestion: state.suggestion?.siteData ?? null, previous: find.siteData ?? null, now: nowIso() });
    } catch (error) {
      setStatus(line, error.message, 'error');
      return;
    }
    await saveFund({ ...find, siteData, updatedAt: nowIso() });
    state.suggestion = { siteData, row: state.suggestion?.row ?? null };
    setStatus(line, message('sites.dataSaved'), 'ok');
    globalThis.dispatchEvent(new CustomEvent(PAGE_EVENTS.siteDataSaved, { detail: { fundId: id } }));
  } catch (error) {
    console.error('[Fundstellen]', logText(error));
    setStatus(line, message('sites.dataSaveFailed', { error: error?.message || String(error) }), 'error');
  } finally {
    button.disabled = false;
  }
}

function onSiteDeleted() {
  element('site-lookup-find').value = '';
  clearResult();
  statusLine(message('sites.siteDeletedNotice'), 'ok');
}

export function installLookupCard() {
  element('site-lookup-refresh').addEventListener('click', () => refreshFindList());
  element('site-lookup-run').addEventListener('click', () => runLookup());
  element('site-lookup-find').addEventListener('change', () => chooseFind().catch((error) => console.error('[Fundstellen]', logText(error))));
  element('site-data-form').addEventListener('submit', saveSiteData);
  globalThis.addEventListener(PAGE_EVENTS.siteDeleted, onSiteDeleted);
  globalThis.addEventListener(PAGE_EVENTS.dbReady, () => refreshFindList());
  globalThis.addEventListener(PAGE_EVENTS.wizardStepEnter, (event) => {
    if (Number(event.detail?.step) === 2) refreshFindList();
  });
}
