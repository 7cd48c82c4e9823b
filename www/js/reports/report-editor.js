// The find report editor's form: built from a report with the Site, the reporter and the Site's
// finds, and read back. Every text from data is set as a value or text content.
import { message } from '../i18n/index.js';
import { siteLabel } from '../sites/index.js';
import { REPORT_PERIODS, REPORT_STATUSES, reportOfFind } from './report-records.js';
import { germanDate } from './report-workbook.js';

// The stored German period → its catalogue key.
const PERIOD_KEYS = Object.freeze({
  Steinzeit: 'stoneAge', Bronzezeit: 'bronzeAge', Eisenzeit: 'ironAge', 'Römische Zeit': 'roman', Frühmittelalter: 'earlyMedieval',
  Hochmittelalter: 'highMedieval', Spätmittelalter: 'lateMedieval', 'Frühe Neuzeit': 'earlyModern', Neuzeit: 'modern',
  Moderne: 'contemporary', Unbestimmt: 'undetermined',
});

// Field name, label key, multi-line.
const FIELDS = Object.freeze([
  ['number', 'reports.field.number', false],
  ['activityNumber', 'reports.field.activityNumber', false],
  ['officialSiteNumber', 'reports.field.officialSiteNumber', false],
  ['mapSheet', 'reports.field.mapSheet', false],
  ['objectName', 'reports.field.objectName', true],
  ['findObjects', 'reports.field.findObjects', true],
  ['conditionNotes', 'reports.field.conditionNotes', true],
  ['terrainLocation', 'reports.field.terrainLocation', true],
  ['utmZone', 'reports.field.utmZone', false],
  ['utmEasting', 'reports.field.utmEasting', false],
  ['utmNorthing', 'reports.field.utmNorthing', false],
  ['findDateFrom', 'reports.field.findDateFrom', false, 'date'],
  ['findDateTo', 'reports.field.findDateTo', false, 'date'],
]);

function make(tag, properties = {}, children = []) {
  const node = document.createElement(tag);
  Object.assign(node, properties);
  node.append(...children);
  return node;
}

const labelled = (key, control) => make('label', {}, [make('span', { textContent: message(key) }), control]);
const button = (action, key) => {
  const control = make('button', { type: 'button', className: 'editor__button', textContent: message(key) });
  control.dataset.reportAction = action;
  return control;
};

function fieldControl([name, , multiline, type]) {
  const control = multiline ? make('textarea', { rows: 3 }) : make('input', { type: type ?? 'text' });
  control.name = name;
  control.id = `report-field-${name}`;
  return control;
}

function profileLines(profile) {
  const lines = [
    profile?.name, [profile?.street, profile?.houseNumber].filter(Boolean).join(' '), [profile?.postalCode, profile?.city].filter(Boolean).join(' '),
    profile?.phone, profile?.email,
  ].filter(Boolean);
  return lines.flatMap((line, index) => (index ? [make('br'), line] : [line]));
}

const byDay = (a, b) => `${a.fundDate ?? ''} ${a.fundTime ?? ''}`.localeCompare(`${b.fundDate ?? ''} ${b.fundTime ?? ''}`);

function findList(report, finds, reports) {
  const holders = reportOfFind(reports, report.id);
  const chosen = new Set(report.fundIds);
  const list = make('ul', { className: 'report-editor__finds', id: 'report-finds' });
  for (const find of [...finds].sort(byDay)) {
    const holder = holders.get(String(find.id));
    const box = make('input', { type: 'checkbox', checked: chosen.has(String(find.id)) && !holder, disabled: !!holder });
    box.dataset.findId = String(find.id);
    const title = String(find.title ?? '').trim() || message('reports.unknownFind');
    const day = germanDate(find.fundDate);
    const text = [title, day].filter(Boolean).join(', ') + (holder ? ` · ${message('reports.inOtherReport', { number: holder.number })}` : '');
    list.append(make('li', {}, [make('label', {}, [box, make('span', { textContent: text })])]));
  }
  return list;
}

export function showSelectedCount(form) {
  form.querySelector('#report-selected-count').textContent = message('reports.selectedCount', { count: editorFindIds(form).length });
}

// Draws the editor for a report. finds: the Site's finds; reports: every stored report.
export function drawReportEditor(form, { report, site, profile, finds, reports }) {
  const statusChoice = make('select', { name: 'status', id: 'report-field-status' },
    REPORT_STATUSES.map((value) => new Option(message(`reports.status.${value}`), value)));
  const periods = make('fieldset', { className: 'report-editor__periods' }, [
    make('legend', { textContent: message('reports.field.periods') }),
    ...REPORT_PERIODS.map((period) => {
      const box = make('input', { type: 'checkbox', name: 'periods', value: period, checked: report.periods.includes(period) });
      return make('label', {}, [box, make('span', { textContent: message(`reports.period.${PERIOD_KEYS[period]}`) })]);
    }),
  ]);
  const custom = fieldControl(['periodCustom', '', false]);
  form.replaceChildren(
    make('h4', { id: 'report-editor-title', textContent: message('reports.editorTitle', { number: report.number }) }),
    make('p', { className: 'report-editor__site', id: 'report-editor-site', textContent: site ? siteLabel(site) : message('reports.siteMissing') }),
    make('p', { className: 'report-editor__finder', id: 'report-editor-finder' }, [make('strong', { textContent: message('reports.finder') }), make('br'), ...profileLines(profile)]),
    make('div', { className: 'settings' }, [
      ...FIELDS.map((field) => labelled(field[1], fieldControl(field))),
      labelled('reports.field.status', statusChoice),
    ]),
    make('div', { className: 'settings__actions' }, [button('titles', 'reports.updateObject'), button('notes', 'reports.updateNotes')]),
    periods,
    labelled('reports.field.periodCustom', custom),
    make('h5', { textContent: message('reports.findsTitle') }),
    make('div', { className: 'settings__actions' }, [button('free', 'reports.selectFree'), button('none', 'reports.clearSelection')]),
    make('p', { id: 'report-selected-count' }),
    findList(report, finds, reports),
    make('div', { className: 'settings__actions' }, [button('save', 'reports.save'), button('export', 'reports.export'), button('delete', 'reports.delete')]),
  );
  for (const [name] of FIELDS) form.elements[name].value = report[name] ?? '';
  form.elements.periodCustom.value = report.periodCustom ?? '';
  statusChoice.value = report.status;
  showSelectedCount(form);
}

export function editorFindIds(form) {
  return [...form.querySelectorAll('input[data-find-id]:checked:not(:disabled)')].map((box) => box.dataset.findId);
}

// The form's values as report fields.
export function editorValues(form) {
  const values = Object.fromEntries(FIELDS.map(([name]) => [name, form.elements[name].value.trim()]));
  values.status = form.elements.status.value;
  values.periodCustom = form.elements.periodCustom.value.trim();
  values.periods = [...form.querySelectorAll('input[name="periods"]:checked')].map((box) => box.value);
  return values;
}
