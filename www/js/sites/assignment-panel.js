// Assigning finds to the selected Site: filters (stored with the settings), the official parcel
// check against the geoportal, the list with its choice, and saving or releasing the choice.
import { hessenHttpGet, hostConfig } from '../host/index.js';
import { message, plural } from '../i18n/index.js';
import { categoryLabel, coordinateNumber, logText, ownerDisplayName, sortedOwners } from '../records/index.js';
import { setStatus } from '../ui/index.js';
import { PAGE_EVENTS } from '../page-events.js';
import { normalizeFilters, RADIUS_CHOICES, resetFilters, visibleFinds, findRowText } from './assignment-filters.js';
import { GEOPORTAL_REQUESTS, geoportalBase, geoportalUrl, parcelCheckFeatures } from './geoportal.js';
import { isValidPosition } from './geometry.js';
import { checkReport, chooseParcelFeature, classifyFinds } from './parcel-check.js';
import { assignedFinds, errorsText, selectedSite, siteState } from './site-state.js';
import { readSiteState, saveAssignmentFilters, saveFindsEach } from './site-store.js';

const element = (id) => document.getElementById(id);
const send = (name, detail) => globalThis.dispatchEvent(new CustomEvent(name, { detail }));
const managementStatus = (text, state) => setStatus(element('site-management-status'), text, state);

export function hideAssignmentPanel() {
  const panel = element('site-assignment');
  panel.replaceChildren();
  panel.hidden = true;
}

function labelled(labelKey, control) {
  const label = document.createElement('label');
  const caption = document.createElement('span');
  caption.textContent = message(labelKey);
  label.append(caption, control);
  return label;
}

function checkbox(id, labelKey, checked) {
  const label = document.createElement('label');
  label.className = 'share__check';
  const line = document.createElement('span');
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.id = id;
  box.checked = checked;
  const text = document.createElement('span');
  text.textContent = ` ${message(labelKey)}`;
  line.append(box, text);
  label.append(line);
  return label;
}

function select(id, options, value) {
  const control = document.createElement('select');
  control.id = id;
  control.replaceChildren(...options.map(([optionValue, text]) => new Option(text, optionValue)));
  control.value = options.some(([optionValue]) => optionValue === value) ? value : options[0][0];
  return control;
}

function input(id, type, value) {
  const control = document.createElement('input');
  control.id = id;
  control.type = type;
  control.value = value ?? '';
  return control;
}

function button(id, labelKey, main = false) {
  const control = document.createElement('button');
  control.type = 'button';
  control.id = id;
  control.className = main ? 'editor__button editor__button--main' : 'editor__button';
  control.textContent = message(labelKey);
  return control;
}

function filterControls(filters) {
  const all = message('sites.filterAll');
  const categories = [['', all], ...siteState.categories.map((category) => [category.id, categoryLabel(category.id, category.name)])];
  const owners = [['', all], ...sortedOwners(siteState.owners).map((owner) => [owner.id, ownerDisplayName(owner)])];
  const radius = RADIUS_CHOICES.map((value) => [value, value ? message('sites.radiusMeters', { meters: value }) : message('sites.radiusOff')]);
  const grid = document.createElement('div');
  grid.className = 'settings';
  grid.id = 'site-filters';
  grid.append(
    labelled('sites.filterFrom', input('site-filter-from', 'date', filters.from)),
    labelled('sites.filterTo', input('site-filter-to', 'date', filters.to)),
    labelled('sites.filterCategory', select('site-filter-category', categories, filters.categoryId)),
    labelled('sites.filterOwner', select('site-filter-owner', owners, filters.ownerId)),
    checkbox('site-filter-unassigned', 'sites.filterUnassigned', filters.unassigned),
    labelled('sites.filterRadius', select('site-filter-radius', radius, filters.radius)),
    checkbox('site-filter-parcel', 'sites.filterParcelOnly', filters.parcelOnly),
  );
  return grid;
}

function readFilters() {
  return normalizeFilters({
    schemaVersion: 1,
    from: element('site-filter-from').value,
    to: element('site-filter-to').value,
    categoryId: element('site-filter-category').value,
    ownerId: element('site-filter-owner').value,
    unassigned: element('site-filter-unassigned').checked,
    radius: element('site-filter-radius').value,
    parcelOnly: element('site-filter-parcel').checked,
  });
}

const checkOf = (site) => (siteState.check?.siteId === site.id ? siteState.check.results : null);

function drawRows() {
  const site = selectedSite();
  const list = element('site-find-list');
  if (!site || !list) return;
  const results = checkOf(site);
  const visible = visibleFinds(siteState.finds, { site, filters: siteState.filters, checkResults: results });
  if (!visible.length) {
    const empty = document.createElement('li');
    empty.className = 'settings__empty';
    empty.textContent = message('sites.noVisibleFinds');
    list.replaceChildren(empty);
  } else {
    list.replaceChildren(...visible.map((find) => {
      const row = document.createElement('li');
      row.className = 'sites__find';
      const label = document.createElement('label');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.dataset.findId = find.id;
      box.checked = siteState.chosen.has(find.id);
      const text = document.createElement('span');
      text.textContent = ` ${findRowText(find, { site, check: results?.get(find.id) ?? null })}`;
      label.append(box, text);
      row.append(label);
      return row;
    }));
  }
  element('site-count-line').textContent = message('sites.countLine', { visible: visible.length, chosen: siteState.chosen.size });
  return visible;
}

function filtersChanged() {
  siteState.filters = readFilters();
  drawRows();
  saveAssignmentFilters(siteState.filters).catch((error) => console.error('[Fundstellen] Filter:', logText(error)));
}

// The official parcel of the Site, and every find classified against it.
async function checkParcel() {
  const site = selectedSite();
  const line = element('site-check-status');
  const control = element('site-check-parcel');
  setStatus(line, message('sites.checkLoading'));
  control.disabled = true;
  try {
    const lat = coordinateNumber(site.latitude);
    const lng = coordinateNumber(site.longitude);
    if (!isValidPosition(lat, lng)) throw new Error(message('sites.noSitePosition'));
    const reply = await hessenHttpGet(geoportalUrl(geoportalBase(hostConfig()), GEOPORTAL_REQUESTS.parcels, lat, lng));
    const parcel = chooseParcelFeature(parcelCheckFeatures(reply), site);
    const { results, counts } = classifyFinds(siteState.finds, parcel.geometry);
    siteState.check = { siteId: site.id, results };
    drawRows();
    setStatus(line, checkReport(counts), 'ok');
  } catch (error) {
    setStatus(line, message('sites.checkFailed', { error: error?.message || String(error) }), 'error');
  } finally {
    control.disabled = false;
  }
}

async function rereadFinds() {
  siteState.finds = (await readSiteState()).finds;
}

async function assignChosen() {
  const site = selectedSite();
  const chosen = siteState.finds.filter((find) => siteState.chosen.has(find.id));
  if (!chosen.length) {
    if (assignedFinds(site).length) send(PAGE_EVENTS.wizardStep, { step: 4 });
    else managementStatus(message('sites.chooseAtLeastOne'), 'error');
    return;
  }
  const elsewhere = chosen.filter((find) => find.siteId && find.siteId !== site.id).length;
  if (elsewhere && !globalThis.confirm(plural('sites.replaceConfirm', elsewhere))) return;
  const errors = await saveFindsEach(chosen, (find) => ({ ...find, siteId: site.id }));
  await rereadFinds();
  const ids = new Set(chosen.map((find) => find.id));
  const assigned = siteState.finds.filter((find) => ids.has(find.id) && find.siteId === site.id).length;
  siteState.chosen = new Set();
  redraw();
  managementStatus(message('sites.assigned', { assigned, requested: chosen.length }) + errorsText(errors), errors.length ? 'error' : 'ok');
  send(PAGE_EVENTS.siteAssignmentChanged, { siteId: site.id, assigned, requested: chosen.length });
  if (!errors.length && assigned === chosen.length) send(PAGE_EVENTS.wizardStep, { step: 4 });
}

async function releaseChosen() {
  const site = selectedSite();
  const chosen = siteState.finds.filter((find) => siteState.chosen.has(find.id) && find.siteId === site.id);
  if (!chosen.length) return;
  if (!globalThis.confirm(plural('sites.releaseConfirm', chosen.length))) return;
  const errors = await saveFindsEach(chosen, (find) => ({ ...find, siteId: null }));
  await rereadFinds();
  siteState.chosen = new Set();
  redraw();
  managementStatus(plural('sites.released', chosen.length - errors.length) + errorsText(errors), errors.length ? 'error' : 'ok');
  send(PAGE_EVENTS.siteAssignmentChanged, { siteId: site.id, removed: chosen.length - errors.length });
}

// Told when assignments changed, so the Site's summary follows (set by the site management).
let onAssignmentsChanged = () => {};

function redraw() {
  onAssignmentsChanged();
  drawRows();
}

function renderPanel() {
  const panel = element('site-assignment');
  const heading = document.createElement('h4');
  heading.textContent = message('sites.assignTitle');
  const tools = document.createElement('div');
  tools.className = 'settings__actions';
  tools.append(button('site-check-parcel', 'sites.checkParcel'), button('site-filter-reset', 'sites.resetFilters'),
    button('site-select-visible', 'sites.selectVisible'), button('site-select-none', 'sites.clearSelection'));
  const checkLine = document.createElement('p');
  checkLine.className = 'status-line';
  checkLine.id = 'site-check-status';
  const count = document.createElement('p');
  count.id = 'site-count-line';
  const list = document.createElement('ul');
  list.className = 'settings__list';
  list.id = 'site-find-list';
  const actions = document.createElement('div');
  actions.className = 'settings__actions';
  actions.append(button('site-assign', 'sites.assignAndContinue', true), button('site-release', 'sites.releaseChosen'));
  panel.replaceChildren(heading, filterControls(siteState.filters), tools, checkLine, count, list, actions);
  panel.hidden = false;
  drawRows();
}

// The panel for the selected Site; the finds already assigned to it start out chosen.
export function drawAssignmentPanel() {
  const site = selectedSite();
  if (!site) return hideAssignmentPanel();
  siteState.chosen = new Set(assignedFinds(site).map((find) => find.id));
  return renderPanel();
}

export function installAssignmentPanel({ onChanged = () => {} } = {}) {
  onAssignmentsChanged = onChanged;
  const panel = element('site-assignment');
  panel.addEventListener('change', (event) => {
    if (event.target.dataset.findId) {
      if (event.target.checked) siteState.chosen.add(event.target.dataset.findId);
      else siteState.chosen.delete(event.target.dataset.findId);
      element('site-count-line').textContent = message('sites.countLine', { visible: element('site-find-list').querySelectorAll('input[data-find-id]').length, chosen: siteState.chosen.size });
    } else if (event.target.closest('#site-filters')) {
      filtersChanged();
    }
  });
  panel.addEventListener('click', (event) => {
    const id = event.target.closest('button')?.id;
    if (id === 'site-check-parcel') checkParcel();
    else if (id === 'site-filter-reset') {
      siteState.filters = resetFilters();
      siteState.chosen = new Set();
      renderPanel();
      saveAssignmentFilters(siteState.filters).catch((error) => console.error('[Fundstellen] Filter:', logText(error)));
    } else if (id === 'site-select-visible') {
      for (const find of drawRows() ?? []) siteState.chosen.add(find.id);
      drawRows();
    } else if (id === 'site-select-none') {
      siteState.chosen = new Set();
      drawRows();
    } else if (id === 'site-assign') {
      assignChosen().catch((error) => managementStatus(error?.message || String(error), 'error'));
    } else if (id === 'site-release') {
      releaseChosen().catch((error) => managementStatus(error?.message || String(error), 'error'));
    }
  });
}
