// Walks in the device folder: the walk snapshot data/fundgaenge.json (every Walk with its
// accepted and raw tracks, other programs read it) and a small journal beside it. A walk change
// is written to the journal and checked before its save returns; the snapshot, which can reach
// hundreds of megabytes, is rewritten a moment later for all the changes in between, and the
// journal is then emptied. Reading the folder applies the journal to the snapshot.
import { message } from '../i18n/index.js';
import { PAGE_EVENTS } from '../page-events.js';
import { logText, trackPointRecords } from '../records/index.js';
import * as archive from '../walks/track-archive-db.js';
import * as walkDb from '../walks/walk-db.js';
import { createWalkSnapshot, groupedPoints, restoreLocally } from '../walks/snapshots.js';
import { readSnapshot, snapshotPieces, snapshotPoint, snapshotWalk } from '../walks/walk-snapshot.js';
import { normalizeArchivePoints } from '../walks/track-points.js';
import { readFile, readJson, writeJsonVerified, writePiecesVerified } from './folder-files.js';
import { FORMATS, PATHS } from './folder-layout.js';
import { getMeta, setMeta } from './storage-meta.js';

const FOLD_DELAY_MS = 1000;
const SEEN_KEY = 'walkFilesSeen';

// The journal's changes (null until read from the folder).
let journal = null;
// Whether this run has compared the walk stores with the folder: only then may the snapshot be
// rewritten from them (before that they may be empty after the engine lost its database).
let checked = false;
let foldTimer = null;

export function forgetWalkFiles() {
  journal = null;
  checked = false;
  clearTimeout(foldTimer);
  foldTimer = null;
}

async function fileStamp(root, path) {
  const file = await readFile(root, path);
  return file ? { size: file.size, lastModified: file.lastModified } : null;
}

async function filesStamp(root) {
  return { snapshot: await fileStamp(root, PATHS.walkSnapshot), journal: await fileStamp(root, PATHS.walkJournal) };
}

const rememberSeen = async (root) => setMeta(SEEN_KEY, await filesStamp(root));

// The folder's walk files were replaced as a whole: the next refill reads them, whatever their stamp.
export async function forgetSeenWalkFiles() {
  forgetWalkFiles();
  await setMeta(SEEN_KEY, null);
}

// The journal as the folder holds it; one that cannot be read stops the caller (taking it for
// empty would let the next write drop the changes it records).
async function loadJournal(root) {
  if (journal) return journal;
  const recorded = await readJson(root, PATHS.walkJournal);
  if (recorded !== null && (recorded?.format !== FORMATS.walkJournal.format || !Array.isArray(recorded.changes))) {
    throw new Error(message('folder.jsonCheckFailed', { name: 'fundgaenge-journal.json' }));
  }
  journal = recorded?.changes ?? [];
  return journal;
}

async function writeJournal(root, changes) {
  await writeJsonVerified(root, PATHS.walkJournal, { ...FORMATS.walkJournal, changes });
  journal = changes;
}

// A Walk's change as the journal holds it, read from the walk stores now. withRaw: its raw
// points too (they change only when the raw track is archived).
async function journalEntry(id, withRaw) {
  const walk = await walkDb.readWalk(id);
  if (!walk) return { id, removed: true, at: new Date().toISOString() };
  const entry = {
    id, at: walk.updatedAt ?? new Date().toISOString(),
    fundgang: snapshotWalk(walk, (await archive.readParams(id))?.params ?? null),
    optimizedTracks: (await walkDb.readTrack(id)).map((point, i) => snapshotPoint(point, id, i)),
  };
  if (withRaw) {
    const raw = await archive.readRaw(id);
    entry.rawTracks = trackPointRecords(id, raw?.points ?? []).map((point, i) => snapshotPoint(point, id, i));
  }
  return entry;
}

// Records the changes of these Walks in the journal (checked on disk when this returns), and
// schedules the snapshot's rewrite. changes: [{ id, raw }].
export async function journalWalkChanges(root, changes, { fold }) {
  const entries = [];
  for (const { id, raw } of changes) entries.push(await journalEntry(String(id), raw));
  await withJournal(async () => {
    const before = await loadJournal(root);
    const merged = before.filter((old) => !entries.some((entry) => entry.id === old.id));
    for (const entry of entries) {
      // A raw track journalled before and not touched now stays with the newer entry.
      const earlier = before.find((old) => old.id === entry.id);
      if (!entry.removed && !entry.rawTracks && earlier?.rawTracks) entry.rawTracks = earlier.rawTracks;
      merged.push(entry);
    }
    await writeJournal(root, merged);
  });
  // Files written before the stores were compared with the folder are not what they hold: the
  // next refill must still read them.
  if (!checked) return;
  await rememberSeen(root);
  scheduleFold(fold);
}

function scheduleFold(fold) {
  clearTimeout(foldTimer);
  foldTimer = setTimeout(() => {
    foldTimer = null;
    fold();
  }, FOLD_DELAY_MS);
}

// Writes a snapshot document to the folder, piece by piece, and checks it.
export async function writeWalkSnapshotFile(root, snapshot) {
  await writePiecesVerified(root, PATHS.walkSnapshot, snapshotPieces(snapshot));
}

// Journal reads and writes one after the other; the snapshot's rewrite holds no lock while it
// runs (a long history takes a minute), so walk saves meanwhile only wait for a journal write.
let journalLock = Promise.resolve();
function withJournal(work) {
  const run = journalLock.then(work, work);
  journalLock = run.catch(() => {});
  return run;
}

// Rewrites the snapshot from the walk stores, then drops from the journal the changes it held
// when the rewrite began (later ones stay: the snapshot may not hold them). One rewrite at a time;
// one asked for meanwhile runs after it. Only after this run has compared the stores with the folder.
let folding = null;
let foldAgain = false;
export async function foldWalkJournal(root) {
  if (folding) {
    foldAgain = true;
    await folding.catch(() => {});
    if (folding) return folding;
  }
  folding = (async () => {
    let folded = false;
    do {
      foldAgain = false;
      if (!checked) return folded;
      const taken = new Set(await withJournal(() => loadJournal(root)));
      await writeWalkSnapshotFile(root, await createWalkSnapshot());
      await withJournal(async () => writeJournal(root, (await loadJournal(root)).filter((entry) => !taken.has(entry))));
      await rememberSeen(root);
      folded = true;
    } while (foldAgain);
    return folded;
  })().finally(() => {
    folding = null;
  });
  return folding;
}

// Waits for a rewrite under way (a refill must not replace the stores while one reads them).
export async function walkFoldSettled() {
  await folding?.catch(() => {});
}

function applyJournal(read, changes) {
  const walks = new Map(read.walks.map((walk) => [walk.id, walk]));
  const optimized = groupedPoints(read.optimized);
  const raw = groupedPoints(read.raw);
  for (const change of changes) {
    const held = walks.get(change.id);
    // An entry older than the snapshot's Walk was folded already (its clear was lost).
    if (held?.updatedAt && change.at && String(change.at) < String(held.updatedAt)) continue;
    if (change.removed) {
      walks.delete(change.id);
      optimized.delete(change.id);
      continue;
    }
    walks.set(change.id, snapshotWalk(change.fundgang));
    optimized.set(change.id, change.optimizedTracks ?? []);
    if (Array.isArray(change.rawTracks)) raw.set(change.id, change.rawTracks);
  }
  return { ...read, version: Math.max(read.version, 2), walks: [...walks.values()], optimized: [...optimized.values()].flat(), raw: [...raw.values()].flat() };
}

// The folder's Walks (snapshot and journal), or null when the folder holds no snapshot and no
// journal. A snapshot that is not one (damaged, or of a newer version) throws.
export async function readFolderWalks(root) {
  const changes = await loadJournal(root);
  const document = await readJson(root, PATHS.walkSnapshot);
  if (document === null && !changes.length) return null;
  const read = document === null ? { version: 3, walks: [], optimized: [], raw: [] } : readSnapshot(document);
  if (!read) throw new SnapshotUnreadable();
  return applyJournal(read, changes);
}

class SnapshotUnreadable extends Error {
  constructor() {
    super(message('walks.snapshotUnreadable'));
    this.name = 'SnapshotUnreadable';
  }
}

// The journal's changes put into the walk stores one by one, the other Walks left as they are:
// what the journal records was saved, whatever became of the snapshot beside it.
async function applyJournalLocally(changes) {
  for (const change of changes) {
    if (change.removed) {
      await walkDb.removeWalk(change.id);
      continue;
    }
    await walkDb.writeWalk(snapshotWalk(change.fundgang), change.optimizedTracks ?? []);
    if (Array.isArray(change.rawTracks) && change.rawTracks.length) {
      const points = normalizeArchivePoints(change.rawTracks);
      await archive.writeRaw({ fundgangId: change.id, createdAt: change.at ?? new Date().toISOString(), pointCount: points.length, points, driveArchived: false });
    }
  }
}

// The snapshot stored in the folder (journal applied) as a document, or null when missing or
// invalid: for backups, device sync and the mirror.
export async function readWalkSnapshotFile(root) {
  try {
    const read = await readFolderWalks(root);
    if (!read) return null;
    return {
      format: 'quarnel-fundgaenge-backup', version: 3, createdAt: new Date().toISOString(),
      fundgaenge: read.walks, optimizedTracks: read.optimized, rawTracks: read.raw,
      counts: { fundgaenge: read.walks.length, trackPoints: read.optimized.length, rawTrackPoints: read.raw.length },
    };
  } catch {
    return null;
  }
}

const sameStamp = (a, b) => JSON.stringify(a ?? null) === JSON.stringify(b ?? null);

// Fills the walk stores from the folder unless they hold what it holds already (the files are
// the ones this device last wrote or read) or walk changes wait for the folder. A damaged
// snapshot never replaces the stores. Returns what was done.
export async function refillWalks(root, { hasPending, fold }) {
  checked = false;
  await walkFoldSettled();
  try {
    if (await hasPending()) return { kept: true, pending: true };
    const stamp = await filesStamp(root);
    if (sameStamp(stamp, await getMeta(SEEN_KEY))) {
      checked = true;
      if (stamp.journal && (await loadJournal(root)).length) scheduleFold(fold);
      return { kept: true };
    }
    let read;
    try {
      read = await readFolderWalks(root);
    } catch (error) {
      if (!(error instanceof SnapshotUnreadable)) throw error;
      // The snapshot never replaces these Walks and is not rewritten from them (it may be a newer
      // program's); the changes in the journal are taken.
      await applyJournalLocally(journal ?? []);
      throw error;
    }
    if (!read) {
      // A folder without Walks takes this device's.
      checked = true;
      if ((await walkDb.readWalks()).length) scheduleFold(fold);
      return { kept: true, empty: true };
    }
    await restoreLocally(read);
    checked = true;
    await setMeta(SEEN_KEY, stamp);
    globalThis.dispatchEvent?.(new CustomEvent(PAGE_EVENTS.walksChanged, { detail: { source: 'folder' } }));
    if (journal?.length) scheduleFold(fold);
    return { refilled: true, walks: read.walks.length };
  } catch (error) {
    console.error('Quarnel Geräteordner: Fundgänge nicht übernommen:', logText(error));
    return { error };
  }
}
