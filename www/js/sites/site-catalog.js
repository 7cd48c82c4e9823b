// The central catalogue of Sites kept in the settings record: reading and writing it, which site
// records describe the same Site, labels and summaries, editing, the Sites made from the site data
// saved on finds, and what deleting a Site or releasing its finds changes. Pure: the caller reads
// and saves settings and finds.
import { message } from '../i18n/index.js';
import { coordinateNumber, isAbsent, isSharedContent, makeUUID, nowIso } from '../records/index.js';

// Every field of a stored Site, in the order of its record.
export const SITE_FIELDS = Object.freeze([
  'id', 'schemaVersion', 'name', 'country', 'countryCode', 'federalState', 'administrativeRegion', 'district',
  'municipality', 'cadastralDistrict', 'field', 'parcelNumerator', 'parcelDenominator', 'parcelReference',
  'officialAreaSquareMeters', 'officialDataDate', 'locationName', 'latitude', 'longitude', 'source', 'createdAt', 'updatedAt',
]);

// What the user may correct on a Site; country, reference and position stay as determined.
export const EDITABLE_SITE_FIELDS = Object.freeze([
  'name', 'locationName', 'federalState', 'administrativeRegion', 'district', 'municipality', 'cadastralDistrict',
  'field', 'parcelNumerator', 'parcelDenominator', 'officialAreaSquareMeters', 'officialDataDate',
]);

// Texts taken over from site data as they are (trimmed).
const DATA_TEXT_FIELDS = [
  'federalState', 'administrativeRegion', 'district', 'municipality', 'cadastralDistrict', 'field',
  'parcelNumerator', 'parcelDenominator', 'parcelReference', 'officialDataDate', 'locationName',
];

const text = (value) => (isAbsent(value) ? '' : String(value).trim());
const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// An area in square metres, or null: empty, zero and unreadable values mean "not known".
function areaValue(value) {
  const number = coordinateNumber(value);
  return number === null || number === 0 ? null : number;
}

// The stored Sites in creation order. Entries without an id are dropped, and of two entries with
// the same id the first is kept, so a damaged catalogue still lists every usable Site once.
export function readSiteCatalog(settings) {
  const sites = settings?.siteCatalog?.sites;
  if (!Array.isArray(sites)) return [];
  const seen = new Set();
  return sites.filter((site) => {
    if (!isRecord(site) || typeof site.id !== 'string' || !site.id.trim() || seen.has(site.id)) return false;
    seen.add(site.id);
    return true;
  });
}

export const catalogExists = (settings) => isRecord(settings?.siteCatalog);

export function withSiteCatalog(settings, sites) {
  return { ...(isRecord(settings) ? settings : {}), siteCatalog: { schemaVersion: 1, sites: [...sites] } };
}

export function newSiteId() {
  if (typeof globalThis.crypto?.randomUUID === 'function') return makeUUID();
  return `site_${Date.now()}_${Math.random().toString(36).slice(2)}`;
}

// The official parcel reference, the one identity a parcel has across lookups.
export const siteKey = (record) => text(record?.parcelReference).toUpperCase();

// Whether two site records (Sites or site data) describe the same Site. Without a reference on
// both, the parcel texts decide, but only with a parcel number: records that name no parcel at
// all cannot be told apart and are never taken for one another.
export function sameSite(a, b) {
  if (!isRecord(a) || !isRecord(b)) return false;
  const keyA = siteKey(a);
  const keyB = siteKey(b);
  if (keyA && keyB) return keyA === keyB;
  if (!text(a.parcelNumerator)) return false;
  return ['cadastralDistrict', 'field', 'parcelNumerator', 'parcelDenominator'].every((name) => text(a[name]) === text(b[name]));
}

// Whether site data can be recognised again at all (a reference or a parcel number).
const identifiable = (data) => Boolean(siteKey(data) || text(data?.parcelNumerator));

export function siteFromData(data, { id = newSiteId(), now = nowIso() } = {}) {
  const source = isRecord(data) ? data : {};
  const site = {
    id,
    schemaVersion: 1,
    name: text(source.locationName),
    country: text(source.country) || 'Deutschland',
    countryCode: text(source.countryCode) || 'DE',
  };
  for (const name of DATA_TEXT_FIELDS) site[name] = text(source[name]);
  return {
    ...site,
    officialAreaSquareMeters: areaValue(source.officialAreaSquareMeters),
    latitude: coordinateNumber(source.latitude),
    longitude: coordinateNumber(source.longitude),
    source: text(source.source) || 'geoportal-hessen',
    createdAt: text(source.createdAt) || text(source.determinedAt) || now,
    updatedAt: now,
  };
}

// A Site determined anew: everything as for a new Site (the own name too), the identity and the
// creation time kept.
export function refreshSiteFromData(site, data, now = nowIso()) {
  const fresh = siteFromData(data, { id: site.id, now });
  return { ...fresh, createdAt: text(site.createdAt) || fresh.createdAt };
}

const fieldText = (site) => (text(site?.field) ? message('sites.fieldLabel', { field: text(site.field) }) : '');

function parcelNumber(site) {
  const numerator = text(site?.parcelNumerator);
  if (!numerator) return '';
  const denominator = text(site?.parcelDenominator);
  return denominator ? `${numerator}/${denominator}` : numerator;
}

const joined = (parts) => parts.filter(Boolean).join(' · ');

// The one-line name of a Site in lists and reports.
export function siteLabel(site) {
  const number = parcelNumber(site);
  return joined([
    text(site?.name) || text(site?.locationName),
    text(site?.cadastralDistrict),
    fieldText(site),
    number ? message('sites.parcelShort', { number }) : '',
  ]);
}

// The summary under the Site list: the name, where the parcel lies, and how many finds are assigned.
export function siteSummary(site, assignedCount) {
  const number = parcelNumber(site);
  const place = joined([
    text(site?.municipality),
    text(site?.cadastralDistrict),
    fieldText(site),
    number ? message('sites.parcelLong', { number }) : '',
  ]);
  return [
    text(site?.name) || text(site?.locationName) || message('sites.site'),
    place,
    message('sites.assignedCount', { count: assignedCount }),
  ].filter(Boolean);
}

// The Site with the user's corrections: every text trimmed, an empty or zero area unknown.
export function editSite(site, values = {}, now = nowIso()) {
  const edited = { ...site };
  for (const name of EDITABLE_SITE_FIELDS) {
    const value = Object.prototype.hasOwnProperty.call(values, name) ? values[name] : site[name];
    edited[name] = name === 'officialAreaSquareMeters' ? areaValue(value) : text(value);
  }
  edited.updatedAt = now;
  return edited;
}

// The Site to select: the previous one while it exists, else the first, else none.
export function selectedSiteId(sites, previousId) {
  if (previousId && sites.some((site) => site.id === previousId)) return previousId;
  return sites[0]?.id ?? null;
}

export const assignedCount = (site, finds) => (site ? finds.filter((find) => find.siteId === site.id).length : 0);

// The first Site the site data describes: the one with its reference, else one with the same parcel.
function siteForData(sites, byKey, data) {
  const key = siteKey(data);
  return (key && byKey.get(key)) || sites.find((site) => sameSite(site, data)) || null;
}

const hasSiteData = (find) => isRecord(find?.siteData) && !isSharedContent(find);

function differsBeyondUpdate(a, b) {
  return SITE_FIELDS.some((name) => name !== 'updatedAt' && a[name] !== b[name]);
}

// Sites made from the site data on finds, and finds linked to them.
//
// A full pass runs when there is no catalogue yet or after site data was saved on preferredFindId
// (whose Site is then determined anew). Site data goes to the Site with its reference, else to the
// Site with the same parcel; only when none exists is a Site made, so data without a reference
// does not add a Site on every pass.
//
// With an existing catalogue and no preferred find, only site data that belongs to no Site and is
// on a find without a Site becomes a Site (or joins one made in the same pass). Such data came from
// a sync, a restore or the mobile edition; erasing it on loading would lose the determination for
// good, while a surplus Site is easy to delete. Finds whose data belongs to an existing Site but
// that carry no Site had their assignment released and are left alone, and so is data naming no
// parcel: nothing tells whether it once made a Site that was deleted since.
//
// Returns the new Site list, whether it changed, and the finds to save. A second pass over the
// result changes nothing.
export function migrateSites({ sites, finds, catalogExisted, preferredFindId = null, migrate = true, now = nowIso(), makeId = newSiteId }) {
  const result = [...sites];
  const unchanged = { sites: result, catalogChanged: false, findUpdates: [] };
  if (!migrate) return unchanged;
  const fullPass = !catalogExisted || Boolean(preferredFindId);
  const byKey = new Map();
  const index = (site) => {
    const key = siteKey(site);
    if (key && !byKey.has(key)) byKey.set(key, site);
  };
  result.forEach(index);
  let catalogChanged = false;
  const findUpdates = [];
  const made = new Set();
  const add = (data) => {
    const site = siteFromData(data, { id: makeId(), now });
    made.add(site.id);
    result.push(site);
    index(site);
    catalogChanged = true;
    return site;
  };
  for (const find of finds) {
    if (!hasSiteData(find)) continue;
    const data = find.siteData;
    const unlinked = isAbsent(find.siteId);
    let site = siteForData(result, byKey, data);
    if (!fullPass) {
      if (!unlinked || !identifiable(data) || (site && !made.has(site.id))) continue;
      site = site ?? add(data);
    } else if (!site) {
      // Data naming no parcel cannot be matched; the find's own Site stands for it once linked.
      const own = identifiable(data) ? null : result.find((entry) => entry.id === find.siteId);
      site = own ?? add(data);
    }
    if (fullPass && preferredFindId && find.id === preferredFindId) {
      const refreshed = refreshSiteFromData(site, data, now);
      if (differsBeyondUpdate(site, refreshed)) {
        result[result.indexOf(site)] = refreshed;
        byKey.clear();
        result.forEach(index);
        site = refreshed;
        catalogChanged = true;
      }
    }
    if (unlinked) findUpdates.push({ ...find, siteId: site.id, updatedAt: now });
  }
  return { sites: result, catalogChanged, findUpdates };
}

// Deleting a Site: refused while finds are assigned to it; otherwise the site data describing it
// is removed from every find, so it cannot bring the Site back.
export function deletionPlan(site, finds, now = nowIso()) {
  const refused = assignedCount(site, finds);
  if (refused) return { refused, findUpdates: [] };
  const findUpdates = finds
    .filter((find) => hasSiteData(find) && sameSite(find.siteData, site))
    .map((find) => ({ ...find, siteData: null, ...(find.siteId === site.id ? { siteId: null } : {}), updatedAt: now }));
  return { refused: 0, findUpdates };
}

// Releasing finds from a Site: those assigned to it (of chosenIds when given) lose their Site.
export function releasePlan(site, finds, chosenIds = null, now = nowIso()) {
  const chosen = chosenIds ? new Set(chosenIds) : null;
  return finds
    .filter((find) => site && find.siteId === site.id && (!chosen || chosen.has(find.id)))
    .map((find) => ({ ...find, siteId: null, updatedAt: now }));
}

// Assigning chosen finds to a Site: the finds to save, and how many of them another Site loses.
export function assignmentPlan(site, finds, chosenIds, now = nowIso()) {
  const chosen = new Set(chosenIds);
  const picked = finds.filter((find) => chosen.has(find.id));
  return {
    otherSite: picked.filter((find) => !isAbsent(find.siteId) && find.siteId !== site.id).length,
    findUpdates: picked.map((find) => ({ ...find, siteId: site.id, updatedAt: now })),
  };
}
