// The walk snapshot: every Walk with its accepted and raw track points in one document, as the
// device folder, backups, device sync and the mirror carry it. Pure: building, checking,
// comparing and writing it out piece by piece (a long history passes the engine's string limit
// as one text).
import { normalizeWalk, trackPointId } from '../records/index.js';

export const SNAPSHOT_FORMAT = 'quarnel-fundgaenge-backup';
export const SNAPSHOT_VERSION = 3;

const orNull = (value) => (value === undefined ? null : value);

const positive = (value) => {
  const number = Number(value);
  return Number.isFinite(number) && number > 0 ? number : 0;
};

// A Walk on its way out or in. When both trims are 0 but the track lab's saved parameters carry a
// positive trim, those are the Walk's.
export function snapshotWalk(walk, params = null) {
  const record = normalizeWalk(walk);
  if (record.trimStartSec === 0 && record.trimEndSec === 0 && params) {
    const start = positive(params.trimStartSec);
    const end = positive(params.trimEndSec);
    if (start > 0 || end > 0) return { ...record, trimStartSec: start, trimEndSec: end };
  }
  return record;
}

// A point reduced to exactly the snapshot's fields.
export function snapshotPoint(point, walkId, index) {
  const fundgangId = String(point?.fundgangId ?? walkId ?? '');
  return {
    id: String(point?.id ?? trackPointId(fundgangId, index)),
    fundgangId,
    sequence: orNull(point?.sequence ?? index),
    time: orNull(point?.time ?? point?.timestamp),
    latitude: orNull(point?.latitude ?? point?.lat),
    longitude: orNull(point?.longitude ?? point?.lng),
    accuracy: orNull(point?.accuracy),
    altitude: orNull(point?.altitude),
  };
}

// Points grouped by Walk, each group numbered by its own position when it lacks a sequence.
function snapshotPoints(points) {
  const counters = new Map();
  return (points ?? []).map((point) => {
    const walkId = String(point?.fundgangId ?? '');
    const index = counters.get(walkId) ?? 0;
    counters.set(walkId, index + 1);
    return snapshotPoint(point, walkId, index);
  });
}

// walks: records; optimized/raw: flat point lists; params: Map walk id → saved lab parameters.
// rawReady: the raw points have the snapshot's fields already (a long history is not copied again).
export function buildSnapshot({ walks = [], optimized = [], raw = [], params = new Map(), createdAt = new Date().toISOString(), rawReady = false } = {}) {
  const fundgaenge = walks.map((walk) => snapshotWalk(walk, params.get(String(walk?.id)) ?? null));
  const optimizedTracks = snapshotPoints(optimized);
  const rawTracks = rawReady ? raw : snapshotPoints(raw);
  return {
    format: SNAPSHOT_FORMAT, version: SNAPSHOT_VERSION, createdAt, fundgaenge, optimizedTracks, rawTracks,
    counts: { fundgaenge: fundgaenge.length, trackPoints: optimizedTracks.length, rawTrackPoints: rawTracks.length },
  };
}

// A snapshot as this program reads it ({ version, walks, optimized, raw }, all normalised), or
// null when it is not one: another format, a version other than 1–3, or lists that are not lists.
export function readSnapshot(document) {
  if (!document || typeof document !== 'object' || document.format !== SNAPSHOT_FORMAT) return null;
  const { version } = document;
  if (version !== 1 && version !== 2 && version !== 3) return null;
  const optimized = version === 1 ? document.tracks : document.optimizedTracks;
  const raw = version === 1 ? [] : document.rawTracks;
  if (!Array.isArray(document.fundgaenge) || !Array.isArray(optimized) || !Array.isArray(raw)) return null;
  if (document.fundgaenge.some((walk) => !walk || typeof walk !== 'object')) return null;
  const walks = document.fundgaenge.map((walk) => snapshotWalk(walk)).filter((walk) => walk.id !== '');
  return { version, walks, optimized: snapshotPoints(optimized), raw: snapshotPoints(raw) };
}

// Canonical form of a value: object keys sorted, createdAt left out at every level, missing as null.
function canonical(value) {
  if (Array.isArray(value)) return value.map(canonical);
  if (value === undefined) return null;
  if (!value || typeof value !== 'object') return value;
  const result = {};
  for (const key of Object.keys(value).sort()) {
    if (key !== 'createdAt') result[key] = canonical(value[key]);
  }
  return result;
}

const textOf = (value) => (value === null || value === undefined ? '' : String(value));

function byWalkThenSequence(a, b) {
  const walkA = textOf(a.fundgangId ?? a.id);
  const walkB = textOf(b.fundgangId ?? b.id);
  if (walkA !== walkB) return walkA < walkB ? -1 : 1;
  const order = (Number(a.sequence) || 0) - (Number(b.sequence) || 0);
  if (order) return order;
  return textOf(a.id) < textOf(b.id) ? -1 : textOf(a.id) > textOf(b.id) ? 1 : 0;
}

function sameList(left, right) {
  if (left.length !== right.length) return false;
  const a = [...left].sort(byWalkThenSequence);
  const b = [...right].sort(byWalkThenSequence);
  return a.every((item, i) => JSON.stringify(canonical(item)) === JSON.stringify(canonical(b[i])));
}

// Whether two snapshots hold the same Walks and points (their creation times aside).
export function sameSnapshot(left, right) {
  const a = readSnapshot(left);
  const b = readSnapshot(right);
  if (!a || !b) return false;
  return sameList(a.walks, b.walks) && sameList(a.optimized, b.optimized) && sameList(a.raw, b.raw);
}

// The snapshot as JSON text in pieces of about pieceSize characters: the head, one line per Walk
// and per point, the counts. Concatenated they parse to the snapshot.
export function* snapshotPieces(snapshot, pieceSize = 1 << 20) {
  let piece = '';
  const add = function* (text) {
    piece += text;
    if (piece.length >= pieceSize) {
      yield piece;
      piece = '';
    }
  };
  const list = function* (name, rows, last) {
    yield* add(`  ${JSON.stringify(name)}: [`);
    for (let i = 0; i < rows.length; i += 1) yield* add(`${i ? ',' : ''}\n    ${JSON.stringify(rows[i])}`);
    yield* add(rows.length ? `\n  ]${last ? '' : ','}\n` : `]${last ? '' : ','}\n`);
  };
  yield* add(`{\n  "format": ${JSON.stringify(snapshot.format)},\n  "version": ${JSON.stringify(snapshot.version)},\n`);
  yield* add(`  "createdAt": ${JSON.stringify(snapshot.createdAt ?? null)},\n`);
  yield* list('fundgaenge', snapshot.fundgaenge ?? [], false);
  yield* list('optimizedTracks', snapshot.optimizedTracks ?? [], false);
  yield* list('rawTracks', snapshot.rawTracks ?? [], false);
  yield* add(`  "counts": ${JSON.stringify(snapshot.counts ?? {})}\n}\n`);
  if (piece) yield piece;
}
