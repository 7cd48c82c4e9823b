// Step 4 of the find report wizard: the reports of the Sites, a new report's defaults, the report
// editor, saving, deleting and the export. Nothing of a report is stored before "Meldung speichern"
// or an export whose file was read back whole.
import { message } from '../i18n/index.js';
import { PAGE_EVENTS } from '../page-events.js';
import { categoryLabeller, logText, nowIso } from '../records/index.js';
import { readSiteCatalog, siteLabel } from '../sites/index.js';
import { setStatus } from '../ui/index.js';
import { GAUSS_KRUEGER_ZONE3, toGaussKrueger } from './gauss-krueger.js';
import { drawReportEditor, editorFindIds, editorValues, showSelectedCount } from './report-editor.js';
import { saveReportWorkbook } from './report-export.js';
import {
  conditionNotesFrom, exportMissing, groupedTitles, isNumberTaken, joinedPeriod, needsCoordinates, newReport,
} from './report-records.js';
import { wizardState } from './wizard.js';

const element = (id) => document.getElementById(id);
const status = (text, state = 'neutral') => setStatus(element('report-status'), text, state);
const failed = (error) => {
  console.error('[Fundmeldung]', logText(error));
  status(message('reports.actionFailed', { reason: error?.message || String(error) }), 'error');
};

// What the step shows, read when it is entered.
const state = { reports: [], sites: [], finds: [], categories: [], profile: null, settings: null, current: null };

const siteOf = (report) => state.sites.find((site) => site.id === report?.siteId) ?? null;
const siteFinds = (site) => (site ? state.finds.filter((find) => find.siteId === site.id) : []);
// The report's finds in the order the store lists them: the order that numbers them.
const reportFinds = (report) => {
  const ids = new Set(report.fundIds);
  return state.finds.filter((find) => ids.has(String(find.id)));
};

function option(value, text) {
  return new Option(text, value);
}

function drawLists() {
  const existing = element('report-existing');
  existing.replaceChildren(option('', ''), ...state.reports.map((report) => option(report.id, `${report.number} · ${siteOf(report)?.name || message('reports.siteFallback')}`)));
  existing.value = state.current && state.reports.some((report) => report.id === state.current.id) ? state.current.id : '';
  const sites = element('report-site');
  sites.replaceChildren(...state.sites.map((site) => option(site.id, siteLabel(site))));
  sites.value = state.sites.some((site) => site.id === wizardState.siteId) ? wizardState.siteId : (state.sites[0]?.id ?? '');
}

// The Site's Gauss–Krüger coordinates go into a report made for another system.
function withCoordinates(report) {
  const site = siteOf(report);
  if (!site || !needsCoordinates(report)) return report;
  const point = toGaussKrueger(Number(site.latitude), Number(site.longitude));
  if (!point) return report;
  return { ...report, utmZone: GAUSS_KRUEGER_ZONE3, utmEasting: point.easting.toFixed(1), utmNorthing: point.northing.toFixed(1) };
}

function openReport(report) {
  state.current = withCoordinates(report);
  const site = siteOf(state.current);
  drawReportEditor(element('report-editor'), {
    report: state.current, site, profile: state.profile, finds: siteFinds(site), reports: state.reports,
  });
  element('report-editor').hidden = false;
}

async function load() {
  const [settings, finds, categories, reports, profile] = await Promise.all([
    io.getSettings(), io.getFunds(), io.getCategories(), io.reports.readReports(), io.reports.readProfile(),
  ]);
  Object.assign(state, { settings, finds, categories, reports, profile, sites: readSiteCatalog(settings) });
  // A stored report is shown as stored now; a new one not saved yet stays as it is.
  if (state.current) state.current = state.reports.find((report) => report.id === state.current.id) ?? state.current;
  drawLists();
  if (state.current) openReport(state.current);
  else element('report-editor').hidden = true;
}

// The form copied into the current report.
function formReport() {
  const values = editorValues(element('report-editor'));
  return {
    ...state.current, ...values, fundIds: editorFindIds(element('report-editor')),
    period: joinedPeriod(values.periods, values.periodCustom), updatedAt: nowIso(),
  };
}

async function storeReport(report) {
  const list = state.reports.some((entry) => entry.id === report.id)
    ? state.reports.map((entry) => (entry.id === report.id ? report : entry))
    : [...state.reports, report];
  await io.reports.saveReports(list);
  state.reports = list;
  state.current = report;
}

async function save() {
  const report = formReport();
  if (isNumberTaken(state.reports, report.number, report.id)) {
    status(message('reports.numberTaken'), 'error');
    return;
  }
  await storeReport(report);
  drawLists();
  openReport(report);
  status(message('reports.saved'), 'ok');
}

async function remove() {
  if (!globalThis.confirm(message('reports.deleteConfirm'))) return;
  const list = state.reports.filter((report) => report.id !== state.current.id);
  await io.reports.saveReports(list);
  state.reports = list;
  state.current = null;
  element('report-editor').hidden = true;
  drawLists();
  status(message('reports.deleted'), 'ok');
}

// Checked at the click, so the save dialog opens with it; the file is made after the choice.
function exportReport() {
  const report = formReport();
  const missing = exportMissing({ report, profile: state.profile });
  if (missing.length) {
    status(message('reports.exportMissing', { list: missing.map((key) => message(`reports.missing.${key}`)).join(', ') }), 'error');
    return;
  }
  const site = siteOf(report);
  if (!site) {
    status(message('reports.siteNotFound'), 'error');
    return;
  }
  const labelOf = categoryLabeller(state.categories);
  const parts = { report, site, profile: state.profile, finds: reportFinds(report) };
  const media = {
    get: io.hessenHttpGet, geoportalBase: io.geoportalBase(), readImages: io.readImages, settings: state.settings,
    categoryName: (find) => labelOf(find.categoryId),
  };
  setButtons(true);
  saveReportWorkbook(parts, media, (text) => status(text))
    .then(async ({ saved, cut }) => {
      // A cancelled dialog wrote nothing and marks nothing.
      if (!saved) {
        status('', 'neutral');
        return;
      }
      const exported = { ...report, exportedAt: nowIso(), status: report.status === 'draft' ? 'exported' : report.status };
      await storeReport(exported);
      drawLists();
      openReport(exported);
      const done = message('reports.exported');
      status(cut.length ? `${done} ${message('reports.textsCut', { count: cut.length, cells: cut.join(', ') })}` : done, cut.length ? 'error' : 'ok');
    })
    .catch(failed)
    .finally(() => setButtons(false));
}

function setButtons(busy) {
  for (const button of element('report-editor').querySelectorAll('[data-report-action]')) button.disabled = busy;
  element('report-create').disabled = busy;
}

function create() {
  const site = state.sites.find((entry) => entry.id === element('report-site').value);
  if (!site) {
    status(message('reports.chooseSiteFirst'), 'error');
    return;
  }
  openReport(newReport({ site, siteFinds: siteFinds(site), reports: state.reports }));
  element('report-existing').value = '';
  status('', 'neutral');
}

function onEditorClick(event) {
  const action = event.target.closest('[data-report-action]')?.dataset.reportAction;
  if (!action) return;
  const form = element('report-editor');
  const chosen = () => state.finds.filter((find) => editorFindIds(form).includes(String(find.id)));
  if (action === 'titles') {
    const titles = groupedTitles(chosen());
    form.elements.objectName.value = titles;
    form.elements.findObjects.value = titles;
  } else if (action === 'notes') {
    form.elements.conditionNotes.value = conditionNotesFrom(chosen());
  } else if (action === 'free' || action === 'none') {
    for (const box of form.querySelectorAll('input[data-find-id]:not(:disabled)')) box.checked = action === 'free';
    showSelectedCount(form);
  } else if (action === 'save') {
    save().catch(failed);
  } else if (action === 'export') {
    exportReport();
  } else if (action === 'delete') {
    remove().catch(failed);
  }
}

// The page's reads and writes, given at install.
let io = null;

// pageIo: { reports (the report store), getSettings, getFunds, getCategories, readImages(findId),
// hessenHttpGet, geoportalBase() }.
export function installReportStep(pageIo) {
  io = pageIo;
  element('report-create').addEventListener('click', create);
  element('report-existing').addEventListener('change', (event) => {
    const report = state.reports.find((entry) => entry.id === event.target.value);
    if (report) openReport(report);
  });
  const form = element('report-editor');
  form.addEventListener('click', onEditorClick);
  form.addEventListener('change', (event) => {
    if (event.target.matches('input[data-find-id]')) showSelectedCount(form);
  });
  form.addEventListener('submit', (event) => event.preventDefault());
  globalThis.addEventListener(PAGE_EVENTS.wizardStepEnter, (event) => {
    if (Number(event.detail?.step) === 4) load().catch(failed);
  });
}
