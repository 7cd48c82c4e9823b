// The central site management: the catalogue loaded (Sites made from saved site data on the way),
// the Site list and summary, editing, deleting and releasing every assignment of a Site. The
// assignment of finds is drawn by assignment-panel.js for the selected Site.
import { message, plural } from '../i18n/index.js';
import { logText, nowIso } from '../records/index.js';
import { setStatus } from '../ui/index.js';
import { PAGE_EVENTS } from '../page-events.js';
import { normalizeFilters } from './assignment-filters.js';
import { drawAssignmentPanel, hideAssignmentPanel } from './assignment-panel.js';
import { catalogExists, deletionPlan, editSite, migrateSites, newSiteId, readSiteCatalog, siteLabel, siteSummary } from './site-catalog.js';
import { assignedFinds, errorsText, selectedSite, siteState } from './site-state.js';
import { readSiteState, saveFindsEach, saveFindsTogether, saveSiteCatalog } from './site-store.js';

const element = (id) => document.getElementById(id);

const status = (text, state = 'neutral') => setStatus(element('site-management-status'), text, state);
const send = (name, detail) => globalThis.dispatchEvent(new CustomEvent(name, { detail }));

function button(labelKey, action, values) {
  const control = document.createElement('button');
  control.type = 'button';
  control.className = 'editor__button';
  control.dataset.action = action;
  control.textContent = message(labelKey, values);
  return control;
}

function drawSummary(body, site) {
  const summary = document.createElement('p');
  summary.className = 'sites__summary';
  summary.id = 'site-summary';
  const lines = siteSummary(site, assignedFinds(site).length);
  summary.replaceChildren(...(Array.isArray(lines) ? lines : [lines]).flatMap((line, index) => (index ? [document.createElement('br'), line] : [line])));
  body.append(summary);
}

export function drawSiteList() {
  const body = element('site-management-body');
  body.replaceChildren();
  if (!siteState.sites.length) {
    const empty = document.createElement('p');
    empty.className = 'view__placeholder';
    empty.textContent = message('sites.empty');
    body.append(empty);
    hideAssignmentPanel();
    return;
  }
  const label = document.createElement('label');
  const caption = document.createElement('span');
  caption.textContent = message('sites.site');
  const select = document.createElement('select');
  select.id = 'site-select';
  select.replaceChildren(...siteState.sites.map((site) => new Option(siteLabel(site), site.id)));
  select.value = siteState.selectedId;
  select.addEventListener('change', () => chooseSite(select.value));
  label.append(caption, select);
  const form = document.createElement('div');
  form.className = 'settings';
  form.append(label);
  body.append(form);
  const site = selectedSite();
  drawSummary(body, site);
  const actions = document.createElement('div');
  actions.className = 'settings__actions';
  actions.append(button('sites.edit', 'edit'), button('sites.takeOver', 'take-over'));
  const assigned = assignedFinds(site).length;
  // Releasing every assignment belongs to the report wizard's site step.
  if (siteState.wizardStep === 2 && assigned) actions.append(button('sites.releaseAll', 'release-all', { count: assigned }));
  actions.append(button('sites.delete', 'delete'));
  body.append(actions);
  const editor = document.createElement('div');
  editor.id = 'site-editor';
  body.append(editor);
}

function chooseSite(id) {
  siteState.selectedId = id;
  siteState.chosen = new Set();
  hideAssignmentPanel();
  drawSiteList();
  send(PAGE_EVENTS.siteSelectionChanged, { siteId: id });
}

// Reads everything again. With migration, saved site data becomes Sites and finds get their
// link; preferredFindId names a find whose site data was just saved (its Site is refreshed).
export async function loadSites({ migrate = true, preferredFindId = null } = {}) {
  try {
    const { settings, finds, categories, owners } = await readSiteState();
    let sites = readSiteCatalog(settings);
    let current = finds;
    if (migrate) {
      const result = migrateSites({ sites, finds, catalogExisted: catalogExists(settings), preferredFindId, now: nowIso(), makeId: newSiteId });
      // The catalogue first: a find never points at a Site that is not stored.
      if (result.catalogChanged) await saveSiteCatalog(result.sites);
      if (result.findUpdates.length) {
        await saveFindsTogether(result.findUpdates);
        const updated = new Map(result.findUpdates.map((find) => [find.id, find]));
        current = finds.map((find) => updated.get(find.id) ?? find);
      }
      sites = result.sites;
    }
    Object.assign(siteState, { sites, finds: current, categories, owners, filters: normalizeFilters(settings.findReportAssignmentFilters) });
    if (!sites.some((site) => site.id === siteState.selectedId)) siteState.selectedId = sites[0]?.id ?? null;
    drawSiteList();
    return true;
  } catch (error) {
    console.error('[Fundstellen]', logText(error));
    status(message('sites.loadFailed', { error: error?.message || String(error) }), 'error');
    return false;
  }
}

const EDIT_FIELDS = [
  ['name', 'sites.fieldName', 'text'], ['locationName', 'sites.fieldLocationName', 'text'], ['federalState', 'sites.fieldFederalState', 'text'],
  ['administrativeRegion', 'sites.fieldRegion', 'text'], ['district', 'sites.fieldDistrict', 'text'], ['municipality', 'sites.fieldMunicipality', 'text'],
  ['cadastralDistrict', 'sites.fieldCadastralDistrict', 'text'], ['field', 'sites.fieldField', 'text'], ['parcelNumerator', 'sites.fieldNumerator', 'text'],
  ['parcelDenominator', 'sites.fieldDenominator', 'text'], ['officialAreaSquareMeters', 'sites.fieldArea', 'number'], ['officialDataDate', 'sites.fieldDataDate', 'date'],
];

function showEditor(site) {
  const form = document.createElement('form');
  form.className = 'sites__form';
  form.id = 'site-edit-form';
  form.noValidate = true;
  const heading = document.createElement('h4');
  heading.textContent = message('sites.editTitle');
  const fields = document.createElement('div');
  fields.className = 'settings';
  for (const [key, label, kind] of EDIT_FIELDS) {
    const wrapper = document.createElement('label');
    const caption = document.createElement('span');
    caption.textContent = message(label);
    const input = document.createElement('input');
    input.type = kind;
    if (kind === 'number') input.step = 'any';
    input.name = key;
    input.value = site[key] ?? '';
    wrapper.append(caption, input);
    fields.append(wrapper);
  }
  const actions = document.createElement('div');
  actions.className = 'settings__actions';
  const save = button('sites.saveSite', 'save-site');
  save.type = 'submit';
  save.classList.add('editor__button--main');
  const cancel = button('sites.cancel', 'cancel-edit');
  cancel.addEventListener('click', () => form.remove());
  actions.append(save, cancel);
  form.append(heading, fields, actions);
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    const values = Object.fromEntries(EDIT_FIELDS.map(([key]) => [key, form.elements[key].value]));
    try {
      const edited = editSite(site, values, nowIso());
      await saveSiteCatalog(siteState.sites.map((entry) => (entry.id === site.id ? edited : entry)));
      siteState.sites = siteState.sites.map((entry) => (entry.id === site.id ? edited : entry));
      drawSiteList();
      status(message('sites.siteSaved'), 'ok');
    } catch (error) {
      status(error?.message || String(error), 'error');
    }
  });
  element('site-editor').replaceChildren(form);
}

async function deleteSite(site) {
  const assigned = assignedFinds(site).length;
  if (assigned) {
    status(message('sites.deleteRefused', { count: assigned }), 'error');
    return;
  }
  if (!globalThis.confirm(message('sites.deleteConfirm'))) return;
  try {
    const plan = deletionPlan(site, siteState.finds);
    // The finds first: an interruption leaves at worst a Site without finds.
    await saveFindsTogether(plan.findUpdates ?? []);
    const remaining = siteState.sites.filter((entry) => entry.id !== site.id);
    await saveSiteCatalog(remaining);
    siteState.selectedId = remaining[0]?.id ?? null;
    await loadSites({ migrate: false });
    status(message('sites.deleted'), 'ok');
    send(PAGE_EVENTS.siteDeleted, { siteId: site.id });
  } catch (error) {
    console.error('[Fundstellen]', logText(error));
    status(error?.message || String(error), 'error');
  }
}

// Every find of the selected Site released from it; the finds themselves stay.
export async function releaseAllAssignments() {
  const site = selectedSite();
  const finds = assignedFinds(site);
  if (!site || !finds.length) return;
  if (!globalThis.confirm(plural('sites.releaseAllConfirm', finds.length))) return;
  const errors = await saveFindsEach(finds, (find) => ({ ...find, siteId: null }));
  await loadSites({ migrate: false });
  status(plural('sites.releasedAll', finds.length - errors.length) + errorsText(errors), errors.length ? 'error' : 'ok');
  send(PAGE_EVENTS.siteAssignmentChanged, { siteId: site.id, removed: finds.length - errors.length });
}

function takeOver() {
  const site = selectedSite();
  if (!site) return;
  drawAssignmentPanel();
  send(PAGE_EVENTS.wizardSiteSelected, { siteId: site.id });
  send(PAGE_EVENTS.wizardStep, { step: 3 });
}

export function installSiteManager() {
  element('site-management-body').addEventListener('click', (event) => {
    const action = event.target.closest('button[data-action]')?.dataset.action;
    const site = selectedSite();
    if (!action || !site) return;
    if (action === 'edit') showEditor(site);
    else if (action === 'take-over') takeOver();
    else if (action === 'delete') deleteSite(site);
    else if (action === 'release-all') releaseAllAssignments();
  });
  globalThis.addEventListener(PAGE_EVENTS.siteDataSaved, async (event) => {
    await loadSites({ preferredFindId: event.detail?.fundId ?? null });
    const site = selectedSite();
    if (site) {
      send(PAGE_EVENTS.wizardSiteSelected, { siteId: site.id });
      send(PAGE_EVENTS.wizardStep, { step: 3 });
    }
  });
  globalThis.addEventListener(PAGE_EVENTS.wizardStepEnter, (event) => {
    const step = Number(event.detail?.step);
    siteState.wizardStep = step;
    if (step === 2 || step === 3) loadSites();
  });
}

