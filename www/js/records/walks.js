// Walks ("Fundgänge"): the record every store and the workbook carry, its track points, the Walk a
// find belongs to, the logical walk list in which finds without a Walk form day groups, and a
// Walk's title. Pure.
import { message } from '../i18n/index.js';

// The fourteen fields in the column order of every store and of the workbook's tab.
export const WALK_FIELDS = Object.freeze(['id', 'startedAt', 'endedAt', 'ownerId', 'trackingEnabled', 'startLatitude',
  'startLongitude', 'endLatitude', 'endLongitude', 'importedCount', 'source', 'updatedAt', 'trimStartSec', 'trimEndSec']);

export const DAY_GROUP_PREFIX = 'legacy-day:';
const DAY_GROUP_MINUTES = 15;

const trimmed = (value) => (value === undefined || value === null ? '' : String(value).trim());

// The Walk a find is grouped under: its Walk, else its camera session, else the day group of its
// date; null when it has none of them.
export function effectiveFundgangId(find) {
  const walk = trimmed(find?.fundgangId);
  if (walk) return walk;
  const session = trimmed(find?.gpsCamSessionId);
  if (session) return session;
  const date = trimmed(find?.fundDate);
  return date ? `${DAY_GROUP_PREFIX}${date}` : null;
}

export const isDayGroupId = (id) => String(id ?? '').startsWith(DAY_GROUP_PREFIX);

// The date of a day group's id (YYYY-MM-DD), else null.
export function legacyFundgangDate(id) {
  return isDayGroupId(id) ? String(id).slice(DAY_GROUP_PREFIX.length) : null;
}

const nonNegative = (value) => {
  const number = Number(value);
  return Number.isFinite(number) && number >= 0 ? number : 0;
};

// A Walk as it is stored: id as text, the trims never negative; updatedAt given by the caller.
export function normalizeWalk(walk, { updatedAt } = {}) {
  const record = { ...walk, id: trimmed(walk?.id), trimStartSec: nonNegative(walk?.trimStartSec), trimEndSec: nonNegative(walk?.trimEndSec) };
  if (updatedAt !== undefined) record.updatedAt = updatedAt;
  return record;
}

// A track point's id: the Walk's id, ":" and its position in six digits.
export function trackPointId(walkId, sequence) {
  return `${walkId}:${String(sequence).padStart(6, '0')}`;
}

const numberOrNull = (value) => {
  if (value === undefined || value === null || value === '') return null;
  const number = Number(value);
  return Number.isFinite(number) ? number : null;
};

// Track points as stored, numbered from 0; lat/lng/timestamp are taken for their long names.
export function trackPointRecords(walkId, points) {
  const id = String(walkId);
  return (points ?? []).map((point, sequence) => ({
    id: trackPointId(id, sequence),
    fundgangId: id,
    sequence,
    time: numberOrNull(point?.time ?? point?.timestamp),
    latitude: numberOrNull(point?.latitude ?? point?.lat),
    longitude: numberOrNull(point?.longitude ?? point?.lng),
    accuracy: numberOrNull(point?.accuracy),
    altitude: numberOrNull(point?.altitude),
  }));
}

const pad = (number) => String(number).padStart(2, '0');

// A local time as the day groups carry it: YYYY-MM-DDTHH:MM:SS without a zone.
export function localDateTime(ms) {
  const at = new Date(ms);
  return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}T${pad(at.getHours())}:${pad(at.getMinutes())}:${pad(at.getSeconds())}`;
}

// The moment a find was made, read as local time (a text without a zone is local), or null.
function findInstant(find, date) {
  const stored = trimmed(find?.fundDateTime);
  const text = stored || `${trimmed(find?.fundDate) || date}T${trimmed(find?.fundTime) || '00:00:00'}`;
  const ms = Date.parse(text);
  return Number.isFinite(ms) ? ms : null;
}

// The instant of a start: UTC texts and local texts alike; null when there is none.
export function walkInstant(startedAt) {
  if (!trimmed(startedAt)) return null;
  const ms = Date.parse(String(startedAt));
  return Number.isFinite(ms) ? ms : null;
}

// The logical walk list: every stored Walk with its find count (0 when it has none), and an entry
// for every other Walk id the finds name, day groups with their first and last find's time (+15
// minutes) or the first quarter hour of their day; newest start first, entries without a start
// last. Starts are compared as instants: stored Walks carry UTC, day groups local time.
export function logicalWalkList(walks, finds) {
  const entries = new Map();
  for (const walk of walks ?? []) {
    const id = trimmed(walk?.id);
    if (id && !entries.has(id)) entries.set(id, { ...walk, id, findCount: 0, dayGroup: false });
  }
  const times = new Map();
  for (const find of finds ?? []) {
    const id = effectiveFundgangId(find);
    if (!id) continue;
    if (!entries.has(id)) {
      entries.set(id, { id, startedAt: null, endedAt: null, ownerId: find?.ownerId ?? null, findCount: 0, dayGroup: isDayGroupId(id) });
    }
    const entry = entries.get(id);
    entry.findCount += 1;
    if (!entry.dayGroup) continue;
    const at = findInstant(find, legacyFundgangDate(id));
    if (at === null) continue;
    const span = times.get(id) ?? { first: at, last: at };
    times.set(id, { first: Math.min(span.first, at), last: Math.max(span.last, at) });
  }
  for (const entry of entries.values()) {
    if (!entry.dayGroup) continue;
    const span = times.get(entry.id);
    const date = legacyFundgangDate(entry.id);
    entry.startedAt = span ? localDateTime(span.first) : `${date}T00:00:00`;
    entry.endedAt = span ? localDateTime(span.last + DAY_GROUP_MINUTES * 60_000) : `${date}T00:${DAY_GROUP_MINUTES}:00`;
  }
  return [...entries.values()]
    .map((entry) => ({ entry, at: walkInstant(entry.startedAt) }))
    .sort((a, b) => (a.at === null) - (b.at === null) || (b.at ?? 0) - (a.at ?? 0))
    .map(({ entry }) => entry);
}

const BARE_DATE = /^\d{4}-\d{2}-\d{2}$/;

// A time of a Walk as an instant; a bare date is read at noon local time, so that no zone moves it
// to another day. Null when there is none.
export function walkTimeInstant(value) {
  const text = trimmed(value);
  if (!BARE_DATE.test(text)) return walkInstant(text);
  const [year, month, day] = text.split('-').map(Number);
  return new Date(year, month - 1, day, 12).getTime();
}

const dateFormats = new Map();
function shortDate(ms, locale) {
  if (!dateFormats.has(locale)) dateFormats.set(locale, new Intl.DateTimeFormat(locale, { dateStyle: 'short' }));
  return dateFormats.get(locale).format(ms);
}

const clock = (ms) => {
  const at = new Date(ms);
  return `${pad(at.getHours())}:${pad(at.getMinutes())}`;
};

// A Walk's title from the entry's startedAt and endedAt: a day group as its date and "ganzer Tag",
// a Walk as its start date and time with "–" and the end time when it has ended. Dates in the
// locale's short form, times as HH:MM local time.
export function walkTitle(entry, { locale = 'de' } = {}) {
  const day = legacyFundgangDate(entry?.id);
  if (day !== null) {
    const at = walkTimeInstant(day);
    return `${at === null ? day : shortDate(at, locale)} · ${message('walks.wholeDay')}`;
  }
  const start = walkTimeInstant(entry?.startedAt);
  if (start === null) return message('walks.untimed', { id: trimmed(entry?.id) });
  const end = walkTimeInstant(entry?.endedAt);
  return `${shortDate(start, locale)} · ${clock(start)}${end === null ? '' : `–${clock(end)}`}`;
}
