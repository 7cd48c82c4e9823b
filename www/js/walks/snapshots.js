// The walk snapshot of this device's stores: made from the walk database and the raw-track
// archive, and restored into them (and, while Google Drive is the data store, into the workbook's
// walk tabs and Drive's raw-track files).
import { message } from '../i18n/index.js';
import { trackPointRecords } from '../records/index.js';
import * as archive from './track-archive-db.js';
import { restoreRawTracks } from './track-archive.js';
import * as db from './walk-db.js';
import { buildSnapshot, readSnapshot, SNAPSHOT_FORMAT, SNAPSHOT_VERSION, snapshotPoint, snapshotWalk } from './walk-snapshot.js';

// Read Walk by Walk, each in a transaction of its own: a walk save waits for one Walk's read,
// not for the whole history's.
export async function createWalkSnapshot() {
  const [walks, paramRecords, rawIds] = await Promise.all([db.readWalks(), archive.readAllParams(), archive.readRawIds()]);
  const params = new Map(paramRecords.map((record) => [String(record.fundgangId), record.params]));
  const optimized = [];
  for (const walk of walks) {
    for (const point of await db.readTrack(walk.id)) optimized.push(point);
  }
  // Raw points as stored points: the snapshot's fields in its order, numbered from 0.
  const raw = [];
  for (const id of rawIds) {
    const record = await archive.readRaw(id);
    for (const point of trackPointRecords(id, record?.points ?? [])) raw.push(point);
  }
  return buildSnapshot({ walks, optimized, raw, params, rawReady: true });
}

// Text gathered before it is handed to a Blob: the engine keeps Blob parts outside the page's
// memory, so a history of millions of points never stands in the page as a whole.
const PART_CHARACTERS = 4 << 20;

// The walk snapshot as compact JSON in a Blob, written Walk by Walk from the stores: one Walk's
// points in memory at a time. Same document as createWalkSnapshot's, createdAt as given.
// Resolves to { blob, counts }.
export async function createWalkSnapshotBlob(createdAt) {
  const [walks, paramRecords, rawIds] = await Promise.all([db.readWalks(), archive.readAllParams(), archive.readRawIds()]);
  const params = new Map(paramRecords.map((record) => [String(record.fundgangId), record.params]));
  const parts = [];
  let text = '';
  const add = (piece) => {
    text += piece;
    if (text.length >= PART_CHARACTERS) {
      parts.push(new Blob([text]));
      text = '';
    }
  };
  const list = async (name, groups) => {
    add(`,${JSON.stringify(name)}:[`);
    let count = 0;
    for await (const items of groups) {
      for (const item of items) add((count++ ? ',' : '') + JSON.stringify(item));
    }
    add(']');
    return count;
  };
  add(`{"format":${JSON.stringify(SNAPSHOT_FORMAT)},"version":${SNAPSHOT_VERSION},"createdAt":${JSON.stringify(createdAt)}`);
  const fundgaenge = await list('fundgaenge', [walks.map((walk) => snapshotWalk(walk, params.get(String(walk?.id)) ?? null))]);
  const trackPoints = await list('optimizedTracks', (async function* optimized() {
    for (const walk of walks) yield (await db.readTrack(walk.id)).map((point, index) => snapshotPoint(point, String(walk.id), index));
  })());
  const rawTrackPoints = await list('rawTracks', (async function* raw() {
    for (const id of rawIds) yield trackPointRecords(id, (await archive.readRaw(id))?.points ?? []);
  })());
  const counts = { fundgaenge, trackPoints, rawTrackPoints };
  add(`,"counts":${JSON.stringify(counts)}}`);
  parts.push(new Blob([text]));
  return { blob: new Blob(parts, { type: 'application/json' }), counts };
}

// Stored points of a snapshot's list, Walk by Walk in their order.
export function groupedPoints(points) {
  const groups = new Map();
  for (const point of points) {
    if (!groups.has(point.fundgangId)) groups.set(point.fundgangId, []);
    groups.get(point.fundgangId).push(point);
  }
  for (const list of groups.values()) list.sort((a, b) => (Number(a.sequence) || 0) - (Number(b.sequence) || 0));
  return groups;
}

// Writes a read snapshot into the walk database and (from version 2 on) the raw-track archive.
export async function restoreLocally(read, onStage = () => {}) {
  onStage('local');
  const points = [];
  for (const [id, list] of groupedPoints(read.optimized)) points.push(...trackPointRecords(id, list));
  await db.replaceAllWalks(read.walks, points);
  let rawWalks = 0;
  if (read.version >= 2) {
    onStage('raw-local');
    rawWalks = await restoreRawTracks(read.raw);
  }
  return { points: points.length, rawWalks };
}

// Restores a snapshot document everywhere this device keeps Walks. drive: { master(), tabs() }.
export async function restoreWalkSnapshot(document, { trackArchive, drive, announce, onStage = () => {} }) {
  const read = readSnapshot(document);
  if (!read) throw new Error(message('walks.backupInvalid'));
  await restoreLocally(read, onStage);
  let raw = { total: 0, pending: 0, uploaded: 0, failed: 0, skipped: 0 };
  if (drive.master()) {
    onStage('sheets');
    const points = [];
    for (const [id, list] of groupedPoints(read.optimized)) points.push(...trackPointRecords(id, list));
    await drive.tabs().replaceAll(read.walks, points);
    if (read.version >= 2) {
      onStage('raw-drive');
      raw = await trackArchive.retryPending();
      if (raw.failed > 0) throw new Error(message('walks.rawUploadFailed', { n: raw.failed }));
    }
  }
  announce({ source: 'restore' });
  return { fundgaenge: read.walks.length, trackPoints: read.optimized.length, rawTrackPoints: read.raw.length, raw };
}
