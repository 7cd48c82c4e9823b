// Which finds the assignment list of a Site shows, in which order and with which row text; the
// filters as stored in the settings record. Pure.
import { message } from '../i18n/index.js';
import { coordinateNumber, findTitleLabel, isAbsent } from '../records/index.js';
import { haversineMeters, isValidPosition } from './geometry.js';
import { siteKey } from './site-catalog.js';

// The distances offered, in metres as stored; the empty text is "off".
export const RADIUS_CHOICES = Object.freeze(['', '50', '100', '250', '500', '1000']);
const DEFAULT_RADIUS = '1000';

export const DEFAULT_FILTERS = Object.freeze({
  schemaVersion: 1, from: '', to: '', categoryId: '', ownerId: '', unassigned: false, radius: DEFAULT_RADIUS, parcelOnly: false,
});

const text = (value) => (isAbsent(value) ? '' : String(value).trim());
const flag = (value) => value === true || value === 'true';

// A stored radius as one of the choices; anything unknown (75, null, words) reads as the default.
function radiusText(value) {
  if (value === '') return '';
  const candidate = typeof value === 'number' || typeof value === 'string' ? String(value).trim() : null;
  return candidate && RADIUS_CHOICES.includes(candidate) ? candidate : DEFAULT_RADIUS;
}

export function normalizeFilters(stored) {
  if (stored === null || typeof stored !== 'object') return { ...DEFAULT_FILTERS };
  return {
    schemaVersion: 1,
    from: text(stored.from),
    to: text(stored.to),
    categoryId: text(stored.categoryId),
    ownerId: text(stored.ownerId),
    unassigned: flag(stored.unassigned),
    radius: Object.prototype.hasOwnProperty.call(stored, 'radius') ? radiusText(stored.radius) : DEFAULT_RADIUS,
    parcelOnly: flag(stored.parcelOnly),
  };
}

// "Reset" starts from the defaults but without the distance limit.
export const resetFilters = () => ({ ...DEFAULT_FILTERS, radius: '' });

// A record's position as numbers when it is a usable one, else null.
export function positionOf(record) {
  if (!isValidPosition(record?.latitude, record?.longitude)) return null;
  return { lat: coordinateNumber(record.latitude), lng: coordinateNumber(record.longitude) };
}

const findDate = (find) => (text(find?.fundDate) || text(find?.fundDateTime)).slice(0, 10);
const sortText = (find) => text(find?.fundDateTime) || text(find?.fundDate);
const resultOf = (checkResults, id) => (checkResults instanceof Map ? checkResults.get(id) : checkResults?.[id]);

// checkResults: the last parcel check for this Site (a Map or an object from find id to result).
export function isVisible(find, { site, filters, checkResults = null }) {
  const current = normalizeFilters(filters);
  const date = findDate(find);
  if (current.from && date < current.from) return false;
  if (current.to && date > current.to) return false;
  if (current.categoryId && text(find.categoryId) !== current.categoryId) return false;
  if (current.ownerId && text(find.ownerId) !== current.ownerId) return false;
  if (current.unassigned && !isAbsent(find.siteId)) return false;
  if (current.radius) {
    const from = positionOf(site);
    const to = positionOf(find);
    if (!from || !to || haversineMeters(from.lat, from.lng, to.lat, to.lng) > Number(current.radius)) return false;
  }
  if (current.parcelOnly) {
    const checked = resultOf(checkResults, find.id);
    const key = siteKey(site);
    const onParcel = checked === 'inside' || checked === 'boundary'
      || (site && find.siteId === site.id)
      || (key !== '' && siteKey(find.siteData) === key);
    if (!onParcel) return false;
  }
  return true;
}

// The visible finds, newest first.
export function visibleFinds(finds, context) {
  return finds
    .filter((find) => isVisible(find, context))
    .sort((a, b) => {
      const left = sortText(a);
      const right = sortText(b);
      return left === right ? 0 : left < right ? 1 : -1;
    });
}

// A row of the list (after its check box): title · date, what the parcel check found, and whose Site it is.
export function findRowText(find, { site, check = null }) {
  const parts = [isAbsent(find?.title) ? message('sites.unknownFind') : findTitleLabel(find), text(find?.fundDate) || '—'];
  if (check === 'inside') parts.push(message('sites.rowInside'));
  else if (check === 'boundary') parts.push(message('sites.rowBoundary'));
  if (!isAbsent(find?.siteId)) parts.push(find.siteId === site?.id ? message('sites.rowAssigned') : message('sites.rowOtherSite'));
  return parts.join(' · ');
}
