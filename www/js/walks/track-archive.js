// A Walk's raw track: archived once from the camera session (and in Drive as a GPX file, so other
// devices can fetch it), never changed afterwards; the track lab's result and parameters beside
// it; the track every map shows.
import { logText } from '../records/index.js';
import { recordExternalChange } from '../store/index.js';
import { cameraCandidates, cameraRawTrack, cameraSessions } from './camera-sessions.js';
import * as archive from './track-archive-db.js';
import { cutByTrim, normalizeArchivePoints } from './track-points.js';

// A session the recorder has finished with: ended, at least one find taken over, nothing left to
// decide. The recorder marks candidates "pending" until they are taken or dropped.
async function finishedSession(session) {
  if (!session?.endedAt) return false;
  const candidates = await cameraCandidates(session.id);
  const imported = candidates.some((candidate) => candidate?.status === 'imported' || candidate?.importedFundId)
    || Number(session.importedCount) > 0;
  return imported && !candidates.some((candidate) => candidate?.status === 'pending');
}

// From a walk snapshot: the raw points grouped by Walk replace every raw record (not yet in
// Drive). Returns the number of Walks.
export async function restoreRawTracks(points, now = () => new Date()) {
  const groups = new Map();
  for (const point of points ?? []) {
    const id = String(point?.fundgangId ?? '');
    if (!id) continue;
    if (!groups.has(id)) groups.set(id, []);
    groups.get(id).push(point);
  }
  const createdAt = now().toISOString();
  const records = [...groups].map(([fundgangId, list]) => {
    const normalized = normalizeArchivePoints(list);
    return { fundgangId, createdAt, pointCount: normalized.length, points: normalized, driveArchived: false };
  });
  await archive.replaceAllRaw(records);
  return records.length;
}

// drive() → { wanted() (Drive is the data store and connected), upload(id, points) → file id,
// newestWithPoints(id) → { points, fileId } | null }; readWalk(id), readTrack(id): the walk store's.
export function createTrackArchive({ drive, readWalk, readTrack, now = () => new Date() }) {
  async function storeRaw(id, points, extra = {}) {
    const record = {
      fundgangId: String(id), createdAt: now().toISOString(), pointCount: points.length, points, driveArchived: false, ...extra,
    };
    await archive.writeRaw(record);
    return record;
  }

  // The raw points of a Walk: archived, else the camera session's, else the newest non-empty file
  // another device archived in Drive (kept from then on).
  async function rawTrack(id) {
    const stored = await archive.readRaw(id);
    if (stored?.points?.length) return normalizeArchivePoints(stored.points);
    const recorded = await cameraRawTrack(id);
    if (recorded.length) return recorded;
    if (!drive().wanted()) return [];
    try {
      const found = await drive().newestWithPoints(String(id));
      if (!found?.points?.length) return [];
      const points = normalizeArchivePoints(found.points);
      await storeRaw(id, points, { driveArchived: true, driveFileId: found.fileId });
      return points;
    } catch (error) {
      console.warn('Quarnel Rohtrack aus Google Drive nicht lesbar:', logText(error));
      return [];
    }
  }

  // The track a map shows: the applied optimized track, else the raw track cut by the saved trim,
  // else the stored track.
  async function displayTrack(walkOrId) {
    const walk = typeof walkOrId === 'object' && walkOrId ? walkOrId : await readWalk(walkOrId);
    if (!walk) return [];
    const stored = await readTrack(walk.id);
    if (walk.optimizerVersion && stored.length) return stored;
    const raw = await rawTrack(walk.id);
    if (raw.length) return cutByTrim(raw, (await readParams(walk.id)) ?? {});
    return stored;
  }

  const readParams = async (id) => (await archive.readParams(id))?.params ?? null;

  // Archives a Walk's raw track: from its camera session once that is finished; then, when
  // Drive is wanted and the record is not there yet, as a GPX file. Returns the record.
  async function archiveWalk(id, { withDrive = true } = {}) {
    let record = await archive.readRaw(id);
    if (!record) {
      const session = (await cameraSessions()).find((entry) => String(entry?.id) === String(id));
      if (!(await finishedSession(session))) return null;
      const points = await cameraRawTrack(id);
      if (!points.length) return null;
      record = await storeRaw(id, points);
      await recordExternalChange('fundgangRawTrack', 'save', String(id));
    }
    if (withDrive && !record.driveArchived && record.points?.length && drive().wanted()) {
      try {
        const fileId = await drive().upload(String(id), normalizeArchivePoints(record.points));
        await archive.markRawArchived(id, record.createdAt, fileId);
        record = { ...record, driveArchived: true, driveFileId: fileId };
      } catch (error) {
        console.warn('Quarnel Rohtrack konnte nicht nach Google Drive übertragen werden:', logText(error));
      }
    }
    return record;
  }

  // Uploads every raw record not yet in Drive, in store order.
  async function retryPending() {
    const counts = { total: 0, pending: 0, uploaded: 0, failed: 0, skipped: 0 };
    if (!drive().wanted()) return counts;
    for (const record of await archive.readAllRaw()) {
      counts.total += 1;
      if (record.driveArchived) {
        counts.skipped += 1;
        continue;
      }
      counts.pending += 1;
      const after = await archiveWalk(record.fundgangId);
      if (after?.driveArchived) counts.uploaded += 1;
      else counts.failed += 1;
    }
    return counts;
  }

  // One pass over the finished camera sessions at a time; a trigger during a pass runs one more
  // pass after it, so a session finished meanwhile is not left until the next change.
  let passing = null;
  let again = false;
  async function archiveFinishedSessions() {
    if (passing) {
      again = true;
      return passing;
    }
    passing = (async () => {
      do {
        again = false;
        for (const session of await cameraSessions()) {
          try {
            if (await finishedSession(session)) await archiveWalk(session.id);
          } catch (error) {
            console.warn('Quarnel Rohtrack konnte nicht archiviert werden:', logText(error));
          }
        }
      } while (again);
    })().finally(() => {
      passing = null;
    });
    return passing;
  }

  return {
    rawTrack,
    displayTrack,
    archiveWalk,
    retryPending,
    archiveFinishedSessions,
    restoreRaw: (points) => restoreRawTracks(points, now),
    readParams,
    saveParams: (id, params) => archive.writeParams({ fundgangId: String(id), params }),
    readResult: async (id) => (await archive.readResult(id)) ?? null,
    // The result's track as the lab made it: stops keep their kind and their span.
    saveResult: (id, { version = '', stats = {}, track = [], params = {} } = {}) => archive.writeResult({
      fundgangId: String(id), version, stats, track: Array.isArray(track) ? track : [], params,
    }),
  };
}
