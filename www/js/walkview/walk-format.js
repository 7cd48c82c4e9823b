// What the walk list and the walk maps show of a Walk, computed: track distances, the search time
// a Walk's lab result or trims leave, durations, the count line, the width of a track drawn two
// metres wide, the years of its finds, and which background the walk map starts on. Pure.
import { message, plural } from '../i18n/index.js';
import { isInAustria, pointOf } from '../maps/regions.js';
import { yearExtent } from '../maps/year-colors.js';
import {
  effectiveFundgangId, getCoinData, isAbsent, isDayGroupId, isSharedContent, ownerDisplayName, walkTimeInstant, walkTitle,
} from '../records/index.js';

export const EARTH_RADIUS_METERS = 6_371_000;
const EQUATOR_METERS = 40_075_016.686;
export const TRACK_METERS = 2;
export const TRACK_COLOR = '#ffd400';

const isNumber = (value) => typeof value === 'number' && Number.isFinite(value);
const toRadians = (degrees) => (degrees * Math.PI) / 180;

// Great-circle distance in metres between two [latitude, longitude] pairs.
export function haversineMeters([lat1, lon1], [lat2, lon2]) {
  const dLat = toRadians(lat2 - lat1);
  const dLon = toRadians(lon2 - lon1);
  const a = Math.sin(dLat / 2) ** 2 + Math.cos(toRadians(lat1)) * Math.cos(toRadians(lat2)) * Math.sin(dLon / 2) ** 2;
  return 2 * EARTH_RADIUS_METERS * Math.atan2(Math.sqrt(a), Math.sqrt(1 - a));
}

// A track point as [latitude, longitude, time], or null when one of them is not a number.
function timedPoint(point) {
  const latitude = point?.latitude ?? point?.lat;
  const longitude = point?.longitude ?? point?.lng;
  const time = point?.time ?? point?.timestamp;
  return isNumber(latitude) && isNumber(longitude) && isNumber(time) ? [latitude, longitude, time] : null;
}

// The length of a track in metres: its timed points in time order, neighbour to neighbour.
export function trackDistance(points) {
  const timed = (points ?? []).map(timedPoint).filter(Boolean).sort((a, b) => a[2] - b[2]);
  let meters = 0;
  for (let i = 1; i < timed.length; i += 1) meters += haversineMeters(timed[i - 1], timed[i]);
  return meters;
}

// The distance the walk list shows: the lab's optimized distance, else the length of the lab's
// track when it has two points or more; null without either.
export function walkListDistance(summary) {
  const optimized = summary?.stats?.optimizedDistanceMeters;
  if (isNumber(optimized)) return optimized;
  const track = summary?.track;
  return Array.isArray(track) && track.length >= 2 ? trackDistance(track) : null;
}

const numberFormats = new Map();
function wholeNumber(value, locale) {
  if (!numberFormats.has(locale)) numberFormats.set(locale, new Intl.NumberFormat(locale, { maximumFractionDigits: 0 }));
  return numberFormats.get(locale).format(value);
}

// "1.234 m" in the locale's digit grouping; '' without a distance.
export function formatMeters(meters, { locale = 'de' } = {}) {
  return isNumber(meters) ? `${wholeNumber(Math.round(meters), locale)} m` : '';
}

// "1:05 h" from an hour on, "59 min" below, in whole minutes; '' when a bound is missing or the
// end lies before the start.
export function formatDuration(start, end) {
  if (!isNumber(start) || !isNumber(end) || end < start) return '';
  const minutes = Math.round((end - start) / 60_000);
  if (minutes < 60) return `${minutes} min`;
  return `${Math.floor(minutes / 60)}:${String(minutes % 60).padStart(2, '0')} h`;
}

// A lab time (milliseconds or a date text) as milliseconds, or null.
function instant(value) {
  if (isNumber(value)) return value;
  if (typeof value === 'string' && value.trim()) return walkTimeInstant(value);
  return null;
}

const seconds = (value) => (isNumber(Number(value)) && Number(value) > 0 ? Number(value) : 0);

// The search time of a Walk: the lab's trim times, else the Walk's start and end moved in by its
// trims. { start, end } in milliseconds, each null when unknown; null when the end lies before
// the start.
export function timeBounds(walk, summary = null) {
  const started = walkTimeInstant(walk?.startedAt);
  const ended = walkTimeInstant(walk?.endedAt);
  const start = instant(summary?.stats?.trimStartTime) ?? (started === null ? null : started + seconds(walk?.trimStartSec) * 1000);
  const end = instant(summary?.stats?.trimEndTime) ?? (ended === null ? null : ended - seconds(walk?.trimEndSec) * 1000);
  if (start !== null && end !== null && end < start) return null;
  return { start, end };
}

const isoOf = (ms) => (ms === null ? null : new Date(ms).toISOString());

// The walk list's title: the search time's start and end; without bounds the Walk's own times.
export function boundsTitle(entry, bounds, { locale = 'de' } = {}) {
  if (!bounds || isDayGroupId(entry?.id)) return walkTitle(entry, { locale });
  return walkTitle({ ...entry, startedAt: isoOf(bounds.start), endedAt: isoOf(bounds.end) }, { locale });
}

// The number of search stops in the lab's track; null without a lab result.
export function searchStopCount(summary) {
  if (!summary || !Array.isArray(summary.track)) return null;
  return summary.track.filter((point) => point?.kind === 'motion-stop').length;
}

// "3 Funde + 2 weitere Suchstopps"; an unknown stop count reads "—".
export function countLine(findCount, stopCount) {
  const stops = isNumber(stopCount) ? plural('walks.stopCount', stopCount) : message('walks.stopCount.other', { count: '—' });
  return `${plural('walks.findCount', findCount ?? 0)} + ${stops}`;
}

// The mean latitude of a track's points, or null without any.
export function meanLatitude(points) {
  const latitudes = (points ?? []).map(pointOf).filter(Boolean).map(([latitude]) => latitude);
  return latitudes.length ? latitudes.reduce((sum, value) => sum + value, 0) / latitudes.length : null;
}

// Pixels for a line `meters` wide on the ground at a latitude and zoom (Web Mercator, 256-px
// tiles); never thinner than 2 px, and far north counted as at most 0.15 of the equator's scale.
export function trackWidthPixels(latitude, zoom, meters = TRACK_METERS) {
  const scale = Math.max(0.15, Math.cos(toRadians(isNumber(latitude) ? latitude : 0)));
  const metersPerPixel = (EQUATOR_METERS * scale) / (256 * 2 ** zoom);
  return Math.max(2, meters / metersPerPixel);
}

const WALK_YEAR = /(?<![\p{L}\p{N}_])(1\d{3}|20\d{2})(?![\p{L}\p{N}_])/gu;

function yearsIn(text) {
  return [...String(text ?? '').matchAll(WALK_YEAR)].map((match) => Number(match[1]));
}

// The years 1000–2099 a find's dating names as words: its year text, else its coin data's years.
export function walkYearRange(find) {
  let years = isAbsent(find?.yearText) ? [] : yearsIn(find.yearText);
  if (!years.length) {
    const coin = getCoinData(find);
    const stated = coin?.years ?? coin?.year;
    years = isAbsent(stated) ? [] : yearsIn(stated);
  }
  return years.length ? { from: Math.min(...years), to: Math.max(...years) } : null;
}

// The rounded middle of a find's years, or null.
export function walkRepresentativeYear(find) {
  const range = walkYearRange(find);
  return range ? Math.round((range.from + range.to) / 2) : null;
}

export function walkYearExtent(finds) {
  return yearExtent((finds ?? []).map(walkRepresentativeYear));
}

// The background the walk map shows for a choice: "auto" (or empty) the orthophoto when every
// point lies in Austria, else the imagery, else OpenStreetMap; a missing imagery layer becomes
// OpenStreetMap, any other unknown name the orthophoto.
export function walkMapLayer(choice, points, available) {
  const has = (name) => available.includes(name);
  if (!choice || choice === 'auto') {
    const valid = (points ?? []).map(pointOf).filter(Boolean);
    if (valid.length && valid.every(([latitude, longitude]) => isInAustria(latitude, longitude))) return 'ortho';
    return has('esri') ? 'esri' : 'osm';
  }
  if (has(choice)) return choice;
  return choice === 'esri' ? 'osm' : 'ortho';
}

const recordingOff = (walk) => walk?.trackingEnabled === false || walk?.trackingEnabled === 'false' || walk?.trackingEnabled === 0;
const hasEnded = (walk) => !isAbsent(walk?.endedAt) && String(walk.endedAt).trim() !== '';
const importedNone = (walk) => !(Number(walk?.importedCount) > 0);

// The Walks whose tracks the map view draws: those of the shown finds (not day groups; finds
// received from other users are left out: their tracks come with the shares), then every
// stored Walk that has ended, recorded its track and took over no finds, and that no shown find
// belongs to.
export function mapTrackWalkIds(finds, walks) {
  const ids = new Set();
  const shown = new Set();
  for (const find of finds ?? []) {
    const id = effectiveFundgangId(find);
    if (!id) continue;
    shown.add(id);
    if (!isSharedContent(find) && !isDayGroupId(id)) ids.add(id);
  }
  for (const walk of walks ?? []) {
    const id = String(walk?.id ?? '').trim();
    if (!id || shown.has(id) || isDayGroupId(id)) continue;
    if (hasEnded(walk) && !recordingOff(walk) && importedNone(walk)) ids.add(id);
  }
  return [...ids];
}

// What a walk card shows: { id, dayGroup, title, counts, details } for an entry of the logical
// walk list and its lab summary (null without one). owners: Map of id → Owner record.
export function walkCard(entry, summary, { owners = new Map(), locale = 'de' } = {}) {
  const dayGroup = isDayGroupId(entry?.id);
  const bounds = timeBounds(entry, dayGroup ? null : summary);
  const owner = isAbsent(entry?.ownerId) ? null : owners.get(String(entry.ownerId));
  const details = [
    owner ? ownerDisplayName(owner) : message('walks.noOwner'),
    bounds ? formatDuration(bounds.start, bounds.end) : '',
    formatMeters(dayGroup ? null : walkListDistance(summary), { locale }),
  ];
  return {
    id: String(entry?.id ?? ''),
    dayGroup,
    title: boundsTitle(entry, bounds, { locale }),
    counts: countLine(entry?.findCount ?? 0, dayGroup ? null : searchStopCount(summary)),
    details: details.filter(Boolean).join(' · '),
  };
}
