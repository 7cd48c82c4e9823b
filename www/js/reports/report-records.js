// Find reports to the state monument office: the reporter's profile and the reports as the
// settings keep them, their numbers, the defaults of a new report and what an export needs. Pure:
// the callers read and store the settings.
import { isAbsent, makeUUID } from '../records/index.js';

export const PROFILE_SCHEMA = 1;
export const REPORTS_SCHEMA = 1;
const PROFILE_FIELDS = Object.freeze(['name', 'street', 'houseNumber', 'postalCode', 'city', 'phone', 'email']);
// What step 1 asks for before it goes on, and an export before it starts.
export const REQUIRED_PROFILE_FIELDS = Object.freeze(['name', 'street', 'postalCode', 'city']);

// Stored in German, shown translated: the office reads the German words.
export const REPORT_PERIODS = Object.freeze([
  'Steinzeit', 'Bronzezeit', 'Eisenzeit', 'Römische Zeit', 'Frühmittelalter', 'Hochmittelalter', 'Spätmittelalter',
  'Frühe Neuzeit', 'Neuzeit', 'Moderne', 'Unbestimmt',
]);
export const REPORT_STATUSES = Object.freeze(['draft', 'exported', 'submitted', 'completed']);

const TEXT_FIELDS = Object.freeze([
  'number', 'siteId', 'activityNumber', 'officialSiteNumber', 'mapSheet', 'objectName', 'periodCustom', 'period', 'findObjects',
  'conditionNotes', 'terrainLocation', 'utmZone', 'utmEasting', 'utmNorthing', 'findDateFrom', 'findDateTo',
]);

const text = (value) => (isAbsent(value) ? '' : String(value));
const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

export function normalizeProfile(value) {
  const source = isRecord(value) ? value : {};
  const profile = { schemaVersion: PROFILE_SCHEMA };
  for (const field of PROFILE_FIELDS) profile[field] = text(source[field]);
  return profile;
}

// The required fields the profile lacks, in the form's order.
export function missingProfileFields(profile) {
  return REQUIRED_PROFILE_FIELDS.filter((field) => !text(profile?.[field]).trim());
}

// A new report's id; the fallback where the engine has no random UUID.
export function newReportId(random = Math.random, now = Date.now) {
  try {
    return makeUUID();
  } catch {
    return `report_${now()}_${random().toString(36).slice(2, 10)}`;
  }
}

export function normalizeReport(value) {
  const source = isRecord(value) ? value : {};
  const report = { id: text(source.id), schemaVersion: REPORTS_SCHEMA };
  for (const field of TEXT_FIELDS) report[field] = text(source[field]);
  report.status = REPORT_STATUSES.includes(source.status) ? source.status : 'draft';
  report.fundIds = Array.isArray(source.fundIds) ? [...new Set(source.fundIds.filter((id) => !isAbsent(id)).map(String))] : [];
  report.periods = Array.isArray(source.periods) ? source.periods.filter((period) => REPORT_PERIODS.includes(period)) : [];
  for (const field of ['createdAt', 'updatedAt']) report[field] = text(source[field]);
  for (const field of ['exportedAt', 'submittedAt']) report[field] = isAbsent(source[field]) || source[field] === '' ? null : String(source[field]);
  return report;
}

// The setting as stored: reports without an id are dropped (nothing could refer to them).
export function normalizeReports(value) {
  const list = Array.isArray(value?.reports) ? value.reports : [];
  return { schemaVersion: REPORTS_SCHEMA, reports: list.map(normalizeReport).filter((report) => report.id) };
}

const sameNumber = (a, b) => text(a).trim().toLocaleLowerCase('de') === text(b).trim().toLocaleLowerCase('de');

// Whether another report already carries the number (compared without case).
export function isNumberTaken(reports, number, ownId = null) {
  return reports.some((report) => report.id !== ownId && sameNumber(report.number, number));
}

// The next number of a year: one more than the largest running number of that year, three digits.
export function nextReportNumber(reports, year) {
  const prefix = `${year}-`;
  let largest = 0;
  for (const report of reports) {
    const number = text(report.number).trim();
    if (!number.startsWith(prefix)) continue;
    const running = Number.parseInt(number.slice(prefix.length), 10);
    if (Number.isFinite(running) && running > largest) largest = running;
  }
  return `${prefix}${String(largest + 1).padStart(3, '0')}`;
}

const titleOf = (find) => (text(find?.title).trim() ? text(find.title).trim() : 'Unbekannter Fund');

// "2 × Münze, Schnalle": each title once in order of first appearance, counted when repeated.
export function groupedTitles(finds) {
  const counts = new Map();
  for (const find of finds) counts.set(titleOf(find), (counts.get(titleOf(find)) ?? 0) + 1);
  return [...counts].map(([title, count]) => (count > 1 ? `${count} × ${title}` : title)).join(', ');
}

// The descriptions of the finds, blank ones left out, an empty line between them.
export function conditionNotesFrom(finds) {
  return finds.map((find) => text(find?.description).trim()).filter(Boolean).join('\n\n');
}

// Earliest and latest find day (YYYY-MM-DD) of the finds that have one.
export function findDateRange(finds) {
  const days = finds.map((find) => text(find?.fundDate).slice(0, 10)).filter((day) => /^\d{4}-\d{2}-\d{2}$/.test(day)).sort();
  return { from: days[0] ?? '', to: days.at(-1) ?? '' };
}

export function joinedPeriod(periods, custom) {
  return [...periods, text(custom).trim()].filter(Boolean).join(', ');
}

// Find id → the report that holds it (other than ownId).
export function reportOfFind(reports, ownId = null) {
  const holders = new Map();
  for (const report of reports) {
    if (report.id === ownId) continue;
    for (const id of report.fundIds) if (!holders.has(id)) holders.set(id, report);
  }
  return holders;
}

// A new report for a Site, not yet stored: the Site's finds no other report holds, their titles
// and days. siteFinds: the Site's finds in the store's order.
export function newReport({ site, siteFinds, reports, now = new Date(), id = newReportId() }) {
  const taken = reportOfFind(reports);
  const free = siteFinds.filter((find) => !taken.has(String(find.id)));
  const titles = groupedTitles(free);
  const { from, to } = findDateRange(free);
  const stamp = now.toISOString();
  return normalizeReport({
    id, number: nextReportNumber(reports, now.getFullYear()), siteId: site?.id ?? '', status: 'draft',
    fundIds: free.map((find) => String(find.id)), objectName: titles, findObjects: titles, findDateFrom: from, findDateTo: to,
    createdAt: stamp, updatedAt: stamp, exportedAt: null, submittedAt: null,
  });
}

// What an export lacks, as keys in the order the message lists them.
export function exportMissing({ report, profile }) {
  const missing = [];
  if (!text(report?.number).trim()) missing.push('number');
  // A Site named but gone is its own failure ("not found"), not a missing field.
  if (!text(report?.siteId).trim()) missing.push('site');
  if (!report?.fundIds?.length) missing.push('finds');
  if (!text(report?.utmEasting).trim() || !text(report?.utmNorthing).trim()) missing.push('coordinates');
  if (missingProfileFields(profile).length) missing.push('profile');
  return missing;
}

// Whether the report's coordinates are to be filled from its Site (they are unless they were
// made for this coordinate system already).
export const needsCoordinates = (report) => !text(report?.utmZone).includes('31467');
