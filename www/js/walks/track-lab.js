// The track lab on the stores: a Walk loaded with its raw track, time bounds, parameters, photo
// moments and result; the result recalculated and applied as the Walk's accepted track; the
// picture behind a find stop; search stops taken over as finds. No DOM; every store is handed in.
import { message } from '../i18n/index.js';
import { effectiveFundgangId, isDayGroupId, localDateTime, walkInstant } from '../records/walks.js';
import { effectiveParams, layeredParams, readUserDefaults } from './lab-params.js';
import { LAB_MODEL_VERSION, optimizeTrack, searchWindow, trackDistance } from './optimizer.js';
import { numeric, timeMs } from './optimizer-steps.js';
import { normalizeArchivePoints } from './track-points.js';
import { announceWalksChanged } from './walk-store.js';

export const TRACK_STOP_SOURCE = 'tracklab-stop';
// Stored data, German whatever the interface language.
const NEW_FIND_TITLE = 'Neuer Fund';

const text = (value) => (value === undefined || value === null ? '' : String(value).trim());
const numberOrNull = (value) => (Number.isNaN(numeric(value)) ? null : numeric(value));
const failure = (key) => new Error(message(key));
const orderOf = (row) => (Number.isFinite(Number(row?.order)) ? Number(row.order) : 0);
const pictureOf = (row) => row?.blob ?? row?.data ?? null;

// The time of a photo moment: its createdAt, else its fundDateTime.
const momentOf = (candidate) => {
  const at = timeMs(candidate?.createdAt);
  return Number.isNaN(at) ? timeMs(candidate?.fundDateTime) : at;
};

// The time bounds of a loaded Walk: its start (else the first raw point) and its end when later
// (else the last raw point); null when either is missing.
export function labBounds(walk, raw) {
  const first = raw.length ? raw[0].time : null;
  const last = raw.length ? raw[raw.length - 1].time : null;
  const start = walkInstant(walk?.startedAt) ?? first;
  const ended = walkInstant(walk?.endedAt);
  const end = ended !== null && start !== null && ended > start ? ended : last;
  return start === null || end === null ? null : { start, end };
}

// A find as a photo moment: its time is fundDateTime, else fundDate + fundTime (or midnight).
function findMoment(find) {
  const date = text(find?.fundDate);
  const createdAt = text(find?.fundDateTime) || (date ? `${date}T${text(find?.fundTime) || '00:00:00'}` : null);
  return {
    id: String(find.id), createdAt, fundDateTime: find.fundDateTime ?? null,
    latitude: numberOrNull(find.latitude), longitude: numberOrNull(find.longitude), findId: String(find.id),
  };
}

function cameraMoment(candidate) {
  return {
    id: String(candidate.id), createdAt: candidate.createdAt ?? candidate.capturedAt ?? null, fundDateTime: candidate.fundDateTime ?? null,
    latitude: numberOrNull(candidate.latitude ?? candidate.lat), longitude: numberOrNull(candidate.longitude ?? candidate.lng),
    findId: text(candidate.importedFundId) || null,
  };
}

// The same moment twice (a photo taken over as a find): the same id, or the same second and place.
function momentKey(candidate) {
  const at = momentOf(candidate);
  if (Number.isNaN(at) || candidate.latitude === null || candidate.longitude === null) return null;
  return `${Math.floor(at / 1000)}:${candidate.latitude.toFixed(5)}:${candidate.longitude.toFixed(5)}`;
}

export function mergeMoments(...lists) {
  const ids = new Set();
  const keys = new Set();
  const merged = [];
  for (const candidate of lists.flat()) {
    const key = momentKey(candidate);
    if (ids.has(candidate.id) || (key && keys.has(key))) continue;
    ids.add(candidate.id);
    if (key) keys.add(key);
    merged.push(candidate);
  }
  return merged;
}

// "1 Fund wurde hinzugefügt." / "{count} Funde wurden hinzugefügt." in the interface's language.
function findsAddedText(count) {
  const engine = globalThis.QuarnelI18n;
  if (typeof engine?.tn === 'function') return engine.tn('trackLab.findsAdded', count);
  return message(count === 1 ? 'trackLab.findsAdded.one' : 'trackLab.findsAdded.other', { count });
}

// A find made from a search stop, at the stop's local date and time.
function stopFind(walkId, walk, stop, ms, now) {
  const local = localDateTime(ms);
  const accuracy = numeric(stop.accuracy);
  return {
    id: `trackstop-${walkId}-${ms}`, title: NEW_FIND_TITLE, description: '', yearText: '',
    fundDate: local.slice(0, 10), fundTime: local.slice(11), fundDateTime: local,
    latitude: numberOrNull(stop.latitude), longitude: numberOrNull(stop.longitude), gpsAccuracy: Number.isNaN(accuracy) ? null : accuracy,
    favorite: false, preciousMetal: false, categoryId: 'uncategorized', ownerId: walk.ownerId ?? null,
    createdAt: now, updatedAt: now, sourceFilename: '', source: TRACK_STOP_SOURCE, fundgangId: walkId, gpsCamSessionId: walkId,
  };
}

// deps: walks { getFundgaenge, getFundgang, getFundgangTrack, saveFundgang } (the walk store);
// trackArchive { rawTrack, readParams, saveParams, readResult, saveResult }; cameraSessions
// { candidates(id), session(id), photos(candidateId), writeOptimization(id, fields) }; finds
// { all(), save(finds), images(findId), waitForPending() }; driveMaster(); now() → Date;
// userDefaults() → the user's lab defaults; announce(detail) → fires quarnel:fundgaenge-changed.
export function createTrackLab({
  walks, trackArchive, cameraSessions, finds, driveMaster = () => false, now = () => new Date(),
  userDefaults = () => readUserDefaults(), announce = announceWalksChanged,
}) {
  // The Walk record in the walk store, or null.
  async function storedWalk(id) {
    return (await walks.getFundgaenge()).find((walk) => String(walk?.id) === id) ?? null;
  }

  async function moments(id) {
    const camera = (await cameraSessions.candidates(id)).filter((candidate) => candidate?.status === 'pending' && text(candidate.id));
    const own = (await finds.all()).filter((find) => text(find?.id) && effectiveFundgangId(find) === id);
    return mergeMoments(camera.map(cameraMoment), own.map(findMoment));
  }

  // In Drive-master mode, a Walk's accepted track as the lab's result, with the saved statistics,
  // the raw and accepted counts and distances, and the trim times. Saved as the lab result.
  async function acceptedResult(id, raw, accepted, params, bounds) {
    const saved = await trackArchive.readResult(id);
    const times = raw.length ? raw : accepted;
    const window = searchWindow(times[0].time, times[times.length - 1].time, bounds, params);
    const result = {
      version: LAB_MODEL_VERSION,
      params: effectiveParams(params),
      track: accepted,
      anchors: [],
      stats: {
        ...(saved?.stats ?? {}),
        rawPoints: raw.length,
        optimizedPoints: accepted.length,
        rawDistanceMeters: trackDistance(raw),
        optimizedDistanceMeters: trackDistance(accepted),
        trimStartTime: window ? Math.round(window.start) : null,
        trimEndTime: window ? Math.round(window.end) : null,
      },
    };
    await trackArchive.saveResult(id, result);
    return result;
  }

  // A saved result of the current model, its trim times taken afresh from bounds and parameters.
  function savedResult(saved, raw, params, bounds) {
    if (saved?.version !== LAB_MODEL_VERSION || !saved.track?.length || !saved.params) return null;
    const track = normalizeArchivePoints(saved.track);
    const times = raw.length ? raw : track;
    const window = searchWindow(times[0].time, times[times.length - 1].time, bounds, params);
    return {
      version: saved.version, params: saved.params, track, anchors: saved.anchors ?? [],
      stats: { ...(saved.stats ?? {}), trimStartTime: window ? Math.round(window.start) : null, trimEndTime: window ? Math.round(window.end) : null },
    };
  }

  // { walkId, walk, raw, bounds, params, result, candidates }.
  async function loadLab(walkId) {
    const id = text(walkId);
    const raw = normalizeArchivePoints(await trackArchive.rawTrack(id));
    const stored = await storedWalk(id);
    const walk = stored ?? (await walks.getFundgang(id));
    const bounds = labBounds(walk, raw);
    const storedParams = await trackArchive.readParams(id);
    let params = layeredParams({ userDefaults: userDefaults(), stored: storedParams, walk });
    const candidates = await moments(id);
    let result = null;
    if (stored && driveMaster()) {
      const accepted = normalizeArchivePoints(await walks.getFundgangTrack(id));
      if (accepted.length) {
        // Trims this device never confirmed are not applied to the workbook's track.
        if (!storedParams?._trimConfirmed) params = { ...params, trimStartSec: 0, trimEndSec: 0 };
        result = await acceptedResult(id, raw, accepted, params, bounds);
      }
    }
    if (!result) result = savedResult(await trackArchive.readResult(id), raw, params, bounds);
    if ((raw.length && candidates.length) || !result) result = optimizeTrack(raw, candidates, params, bounds);
    return { walkId: id, walk, raw, bounds, params, result, candidates };
  }

  // The saved result when it is of the current model and has a track, else a fresh load's.
  async function labSummary(walkId) {
    const id = text(walkId);
    if (!id || isDayGroupId(id)) return null;
    const saved = await trackArchive.readResult(id);
    if (saved?.version === LAB_MODEL_VERSION && Array.isArray(saved.track) && saved.track.length >= 2) return saved;
    return (await loadLab(id)).result;
  }

  function recalculate(state, params) {
    return optimizeTrack(state.raw, state.candidates, params, state.bounds);
  }

  // Stores the result as the Walk's accepted track, its trims and the lab's parameters and result.
  async function applyResult(state, result) {
    const id = text(state?.walkId);
    if (!result?.track?.length) throw failure('trackLab.noOptimizedTrack');
    const walk = await storedWalk(id);
    if (!walk) throw failure((await walks.getFundgang(id)) ? 'trackLab.walkNotImported' : 'trackLab.walkNotFound');
    const params = effectiveParams(result.params);
    const saved = await walks.saveFundgang({
      ...walk, trimStartSec: params.trimStartSec, trimEndSec: params.trimEndSec,
      optimizerVersion: LAB_MODEL_VERSION, optimizerUpdatedAt: now().toISOString(),
    }, result.track);
    if (await cameraSessions.session(id)) {
      await cameraSessions.writeOptimization(id, { optimizedTrack: result.track, trackModelVersion: LAB_MODEL_VERSION, trackOptimization: result.stats });
    }
    const confirmed = { ...params, _trimConfirmed: true };
    await trackArchive.saveParams(id, confirmed);
    await trackArchive.saveResult(id, { version: result.version ?? LAB_MODEL_VERSION, stats: result.stats, track: result.track, params });
    Object.assign(state, { walk: saved, params: confirmed, result });
    announce({ source: 'tracklab', id });
    return saved;
  }

  // The picture behind a find stop: of the first photo moment in its time span (by anchor cluster,
  // else by its own time; in time and id order) that has one. { blob, mimeType, manual }: manual
  // tells whether one of those finds was made from a search stop.
  async function stopPicture(state, stop) {
    const at = timeMs(stop?.time);
    const start = Number.isNaN(timeMs(stop?.stopStart)) ? at : timeMs(stop.stopStart);
    const end = Number.isNaN(timeMs(stop?.stopEnd)) ? at : timeMs(stop.stopEnd);
    const anchors = new Map((state?.result?.anchors ?? []).map((anchor) => [String(anchor.candidateId), anchor]));
    const inSpan = (state?.candidates ?? []).filter((candidate) => {
      const anchor = anchors.get(String(candidate.id));
      if (anchor) return anchor.clusterStart <= end && anchor.clusterEnd >= start;
      const moment = momentOf(candidate);
      return moment >= start && moment <= end;
    }).sort((a, b) => momentOf(a) - momentOf(b) || (String(a.id) < String(b.id) ? -1 : String(a.id) > String(b.id) ? 1 : 0));
    const byId = new Map((await finds.all()).map((find) => [String(find.id), find]));
    const findOf = (candidate) => (candidate.findId ? byId.get(String(candidate.findId)) ?? null : null);
    const manual = inSpan.some((candidate) => findOf(candidate)?.source === TRACK_STOP_SOURCE);
    const first = (rows) => [...(rows ?? [])].sort((a, b) => orderOf(a) - orderOf(b)).find((row) => pictureOf(row));
    for (const candidate of inSpan) {
      const find = findOf(candidate);
      const row = find ? first(await finds.images(find.id)) : first(await cameraSessions.photos(candidate.id));
      if (row) return { blob: pictureOf(row), mimeType: row.mimeType || pictureOf(row)?.type || 'image/jpeg', manual };
    }
    return { blob: null, mimeType: null, manual };
  }

  // Search stops as new finds of the Walk (one per stop time; existing ones are left), the pending
  // find writes flushed, the Walk's importedCount grown. { created, existing, message }.
  async function addTrackStopFinds(state, stops) {
    const id = text(state?.walkId);
    const stored = await storedWalk(id);
    const walk = stored ?? (await walks.getFundgang(id));
    if (!walk) throw failure('trackLab.walkNotFound');
    const timed = [...(stops ?? [])].map((stop) => {
      const ms = Math.round(timeMs(stop?.time));
      if (!Number.isFinite(ms) || Number.isNaN(new Date(ms).getTime())) throw failure('trackLab.invalidStopTime');
      return { stop, ms };
    }).sort((a, b) => a.ms - b.ms);
    const taken = new Set((await finds.all()).map((find) => String(find.id)));
    const stamp = now().toISOString();
    const made = [];
    let existing = 0;
    for (const { stop, ms } of timed) {
      const find = stopFind(id, walk, stop, ms, stamp);
      if (taken.has(find.id)) {
        existing += 1;
        continue;
      }
      taken.add(find.id);
      made.push(find);
    }
    if (made.length) await finds.save(made);
    // Written through to the primary copy before anything reads the finds again.
    await finds.waitForPending();
    // A Walk only the camera session knows is not created here.
    if (made.length && stored) {
      await walks.saveFundgang({ ...walk, importedCount: (Number(walk.importedCount) || 0) + made.length });
    }
    // The new finds are photo moments now: the next calculation makes their stops find stops.
    if (made.length && state) state.candidates = await moments(id);
    announce({ source: 'tracklab', id });
    return {
      created: made.length,
      existing,
      message: made.length ? findsAddedText(made.length) : message('trackLab.findsExisted'),
    };
  }

  return { loadLab, labSummary, recalculate, applyResult, stopPicture, addTrackStopFinds };
}
