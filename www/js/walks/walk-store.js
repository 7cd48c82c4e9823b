// The walk store: Walks and their accepted tracks in every storage mode. The walk database is
// written first; every change is journalled and handed to the primary copy (the device folder
// takes it through the storage hooks); while Google Drive is the data store the workbook's walk
// tabs are written through a queue whose pending list survives restarts, and reads fall back to
// the walk database when the workbook cannot be read.
import { message } from '../i18n/index.js';
import { PAGE_EVENTS } from '../page-events.js';
import { isDayGroupId, logText, normalizeWalk, nowIso } from '../records/index.js';
import { recordExternalChange } from '../store/index.js';
import { cameraRawTrack, cameraSession, walkFromSession } from './camera-sessions.js';
import * as db from './walk-db.js';

export const WALKS_CHANGED = PAGE_EVENTS.walksChanged;

export function announceWalksChanged(detail = {}) {
  globalThis.dispatchEvent?.(new CustomEvent(WALKS_CHANGED, { detail }));
}

// drive: { master() (Google Drive is the data store), connected(), tabs() → the workbook's walk
// tabs, pending: a durable list }.
export function createWalkStore({ drive }) {
  // One chain for the workbook's walk writes: two saves never interleave.
  let chain = Promise.resolve();
  function inChain(work) {
    const run = chain.then(work, work);
    chain = run.catch(() => {});
    return run;
  }

  // Writes a Walk's row and, with track, its points as the walk database holds them now, then
  // clears its pending entries. A Walk deleted meanwhile is left to its delete.
  async function writeToSheet(entries) {
    const id = entries[0].id;
    const record = await db.readWalk(id);
    if (!record) {
      await drive.pending.remove(entries);
      return;
    }
    const points = entries.some((entry) => entry.track) ? await db.readTrack(id) : undefined;
    await drive.tabs().saveWalk(record, points);
    await drive.pending.remove(entries);
  }

  // Sends every pending Walk write (after a restart, when Drive connects again).
  async function replayPending() {
    if (!drive.master() || !drive.connected()) return (await drive.pending.all()).length;
    return inChain(async () => {
      const waiting = await drive.pending.all();
      const byId = new Map();
      for (const entry of waiting) byId.set(entry.id, [...(byId.get(entry.id) ?? []), entry]);
      for (const entries of byId.values()) {
        await writeToSheet(entries).catch((error) => console.warn('Quarnel Fundgang bleibt für Google Drive vorgemerkt:', logText(error)));
      }
      return (await drive.pending.all()).length;
    });
  }

  async function pendingIds() {
    return new Set((await drive.pending.all()).map((entry) => entry.id));
  }

  async function saveFundgang(walk, track) {
    const record = normalizeWalk(walk, { updatedAt: nowIso() });
    if (!record.id) throw new Error(message('walks.idMissing'));
    await db.writeWalk(record, Array.isArray(track) ? track : undefined);
    const withTrack = Array.isArray(track);
    let sheetWrite = null;
    if (drive.master()) {
      // Pending before the journal entry: a kill in between replays the write at the next start.
      const entries = await drive.pending.add([{ id: record.id, track: withTrack }]);
      sheetWrite = drive.connected()
        ? inChain(() => writeToSheet(entries))
        : Promise.reject(new Error(message('drive.notConnected')));
      sheetWrite.catch(() => {});
    }
    await recordExternalChange('fundgang', 'save', record.id);
    if (withTrack) await recordExternalChange('fundgangTrack', 'save', record.id);
    if (sheetWrite) await sheetWrite;
    return record;
  }

  async function deleteFundgang(id) {
    const key = String(id ?? '').trim();
    if (!key) return;
    if (drive.master()) {
      if (!drive.connected()) throw new Error(message('drive.notConnected'));
      // The workbook first: when it fails the Walk stays as it is everywhere.
      await inChain(async () => {
        await drive.tabs().deleteWalk(key);
        const waiting = (await drive.pending.all()).filter((entry) => entry.id === key);
        if (waiting.length) await drive.pending.remove(waiting);
      });
    }
    await db.removeWalk(key);
    await recordExternalChange('fundgang', 'delete', key);
    await recordExternalChange('fundgangTrack', 'delete', key);
  }

  // Walks read from the workbook go into the walk database, except those with a write pending.
  async function cacheFromSheet(records, tracks = new Map()) {
    const waiting = await pendingIds();
    const keptRecords = records.filter((record) => !waiting.has(record.id));
    const keptTracks = new Map([...tracks].filter(([id]) => !waiting.has(id)));
    await db.cacheWalks(keptRecords, keptTracks).catch((error) => console.warn('Quarnel Fundgang-Cache nicht aktualisiert:', logText(error)));
  }

  async function getFundgaenge() {
    if (drive.master()) {
      try {
        const records = await drive.tabs().readWalks();
        await cacheFromSheet(records);
        const waiting = await pendingIds();
        if (!waiting.size) return records;
        // A Walk with an unsent write is shown as this device holds it.
        const local = new Map((await db.readWalks()).map((walk) => [walk.id, walk]));
        return [...records.map((record) => (waiting.has(record.id) ? local.get(record.id) ?? record : record)),
          ...[...local.values()].filter((walk) => waiting.has(walk.id) && !records.some((record) => record.id === walk.id))];
      } catch (error) {
        console.warn('Quarnel Fundgänge aus Google Sheets nicht lesbar, lokaler Cache wird verwendet:', logText(error));
      }
    }
    return db.readWalks();
  }

  async function getFundgang(id) {
    const key = String(id ?? '');
    const found = (await getFundgaenge()).find((walk) => String(walk.id) === key);
    if (found) return found;
    return walkFromSession(await cameraSession(key));
  }

  async function tracksFromSheet(ids) {
    if (!drive.master()) return new Map();
    try {
      const tracks = await drive.tabs().readTracks(ids);
      await cacheFromSheet([], tracks);
      const waiting = await pendingIds();
      return new Map([...tracks].filter(([id]) => !waiting.has(id)));
    } catch (error) {
      console.warn('Quarnel Fundgang-Tracks aus Google Sheets nicht lesbar, lokaler Cache wird verwendet:', logText(error));
      return new Map();
    }
  }

  async function getFundgangTrack(id) {
    const key = String(id ?? '');
    const fromSheet = (await tracksFromSheet([key])).get(key);
    if (fromSheet?.length) return fromSheet;
    const local = await db.readTrack(key);
    if (local.length) return local;
    return cameraRawTrack(key);
  }

  async function getFundgangTracks(ids) {
    const wanted = [...new Set((ids ?? []).map((id) => String(id ?? '')).filter((id) => id && !isDayGroupId(id)))];
    const result = new Map();
    const fromSheet = await tracksFromSheet(wanted);
    const missing = wanted.filter((id) => !fromSheet.get(id)?.length);
    const local = missing.length ? await db.readTracks(missing) : new Map();
    for (const id of wanted) {
      const points = fromSheet.get(id)?.length ? fromSheet.get(id) : local.get(id) ?? await cameraRawTrack(id);
      if (points?.length) result.set(id, points);
    }
    return result;
  }

  async function refreshFundgangDriveCache() {
    if (!drive.master()) throw new Error(message('drive.notActiveStore'));
    if (!drive.connected()) throw new Error(message('drive.notConnected'));
    await replayPending();
    const records = await drive.tabs().readWalks();
    const tracks = await drive.tabs().readTracks(null);
    // Walks whose write could not be sent stay as this device holds them.
    const waiting = await pendingIds();
    const localWalks = new Map((await db.readWalks()).map((walk) => [walk.id, walk]));
    const keptIds = [...waiting].filter((id) => localWalks.has(id));
    const localTracks = keptIds.length ? await db.readTracks(keptIds) : new Map();
    const walks = [...records.filter((record) => !waiting.has(record.id)), ...keptIds.map((id) => localWalks.get(id))];
    const points = [];
    for (const [id, list] of tracks) if (!waiting.has(id)) points.push(...list);
    for (const list of localTracks.values()) points.push(...list);
    await db.replaceAllWalks(walks, points);
    announceWalksChanged({ source: 'drive' });
    return {
      fundgaenge: walks.length,
      withTrack: new Set(points.map((point) => point.fundgangId)).size,
      trackPoints: points.length,
    };
  }

  return {
    saveFundgang, deleteFundgang, getFundgaenge, getFundgang, getFundgangTrack, getFundgangTracks, refreshFundgangDriveCache,
    replayPending,
  };
}
