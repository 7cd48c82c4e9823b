// After a write has committed: journal entries, then the change is handed on to the primary copy
// and announced to the page. A failing hand-on does not undo the local change; the primary copy's
// own queue or dirty flag records that it is behind.
import { database, transaction } from './db-core.js';
import { appendChanges, appendChangesIn, JOURNAL_STORES } from './journal.js';
import { storageHooks } from './storage-hooks.js';
import { logText } from '../ui/error-text.js';

// Every committed change leaves the store through announce: listeners hear which records of
// which kind changed, { kind, action, ids }. Data replaced as a whole (a refill from the primary
// copy, a restore) is announced as { kind: 'all' }.
const listeners = new Set();

export function onStoreChanged(listener) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function announceStoreChange(change) {
  for (const listener of listeners) {
    try {
      listener(change);
    } catch (error) {
      console.error('[Store] Änderung konnte nicht gemeldet werden:', logText(error));
    }
  }
}

// A primary copy that could neither take a change nor record it as pending rejects: the change
// then lives only in the working copy, and the caller must hear of it.
async function handOn(work) {
  try {
    await work(storageHooks());
    return null;
  } catch (error) {
    console.warn('[Store] Änderung konnte nicht an den Primärspeicher übergeben werden:', logText(error));
    return error;
  }
}

// Hands committed changes of one kind on as one and announces them; rejects when the primary
// copy could neither take them nor record them as pending.
async function handOnRecorded(kind, action, ids, find = null) {
  const failure = kind === 'fund'
    ? await handOn((hooks) => (ids.length === 1 ? hooks.fundChanged(ids[0], action === 'delete' ? null : find) : hooks.fundsChanged(ids)))
    : await handOn(async (hooks) => {
      for (const id of ids) await hooks.dataChanged(kind, id);
    });
  announceStoreChange({ kind, action, ids: ids.map(String) });
  if (failure) throw failure;
}

// Journals changes of one kind and hands them on as one; returns the new revisions.
// The changes themselves are committed already: they are handed on even when the journal write
// fails, and the journal's failure is reported afterwards.
async function record(kind, action, ids, { find = null, ...extra } = {}) {
  let entries = null;
  let failure = null;
  try {
    entries = await appendChanges(await database(), ids.map((id) => ({ kind, action, id, ...extra })));
  } catch (error) {
    failure = error;
    console.error('[Store] Änderung konnte nicht ins Änderungsprotokoll geschrieben werden:', logText(error));
  }
  let handOnFailure = null;
  await handOnRecorded(kind, action, ids, find).catch((error) => {
    handOnFailure = error;
  });
  if (failure ?? handOnFailure) throw failure ?? handOnFailure;
  return entries.map((entry) => entry.revision);
}

// Commits a change and its journal entries in one transaction, so neither is ever on disk
// without the other, then hands the changes on, each kind as one. work(tx) changes the stores
// and returns { result, changes: [{ kind, action, id }] }. changedFinds(result) names finds
// changed on the side (not journalled), handed on first. Returns { result, revisions }.
export async function commitJournalled(storeNames, work, { find = null, changedFinds = null } = {}) {
  const { result, changes, entries } = await transaction(await database(), [...storeNames, ...JOURNAL_STORES], 'readwrite', async (tx) => {
    const done = await work(tx);
    return { ...done, entries: await appendChangesIn(tx, done.changes) };
  });
  const groups = new Map();
  for (const { kind, action, id } of changes) {
    const key = `${kind}\u0000${action}`;
    if (!groups.has(key)) groups.set(key, { kind, action, ids: [] });
    groups.get(key).ids.push(String(id));
  }
  let failure = null;
  if (changedFinds) {
    await handOnChangedFinds(changedFinds(result)).catch((error) => {
      failure = error;
    });
  }
  for (const { kind, action, ids } of groups.values()) {
    await handOnRecorded(kind, action, ids, find).catch((error) => {
      failure ??= error;
    });
  }
  if (failure) throw failure;
  return { result, revisions: entries.map((entry) => entry.revision) };
}

// Journals one change and hands it on; returns the new revision.
export async function recordChange(kind, action, id, { find = null, coinTypeId, role } = {}) {
  const extra = kind === 'coinImage' ? { coinTypeId, role } : {};
  return (await record(kind, action, [id], { find, ...extra }))[0];
}

// Journals changes of many finds (one entry each) and hands them on as one change.
export async function recordFindChanges(action, ids) {
  if (!ids.length) return [];
  return record('fund', action, ids);
}

// Finds changed as a side effect of another change (a deleted category, Owner or Coin type, a
// migration): the primary copy must not keep their old links. Handed on as one change.
export async function handOnChangedFinds(finds) {
  if (!finds.length) return;
  const ids = finds.map((find) => String(find.id));
  const failure = await handOn((hooks) => hooks.fundsChanged(ids));
  announceStoreChange({ kind: 'fund', action: 'save', ids });
  if (failure) throw failure;
}

// A change that is not journalled but must still reach the primary copy.
export async function handOnData(kind, id) {
  const failure = await handOn((hooks) => hooks.dataChanged(kind, id));
  announceStoreChange(kind === 'restore' ? { kind: 'all' } : { kind, action: 'save', ids: id === null || id === undefined ? [] : [String(id)] });
  if (failure) throw failure;
}
