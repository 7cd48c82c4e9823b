// After a write has committed: journal entries, then the change is handed on to the primary copy
// and announced to the page. A failing hand-on does not undo the local change; the primary copy's
// own queue or dirty flag records that it is behind.
import { database, transaction } from './db-core.js';
import { appendChanges, appendChangesIn, JOURNAL_STORES } from './journal.js';
import { storageHooks } from './storage-hooks.js';
import { logText } from '../records/index.js';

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

// Passes one committed change to the primary copy's hooks. Finds changed on the side (a deleted
// category, Owner or Coin type, a migration) always go as a group.
function passOn(hooks, { kind, action, ids, find = null, side = false }) {
  if (kind === 'fund') {
    return side || ids.length !== 1 ? hooks.fundsChanged(ids) : hooks.fundChanged(ids[0], action === 'delete' ? null : find);
  }
  return (async () => {
    for (const id of ids.length ? ids : [null]) await hooks.dataChanged(kind, id);
  })();
}

// Hands committed changes on, one after the other, then announces them all: the views redraw
// once the primary copy holds the change, instead of competing with its writes. Rejects with the
// first failure, after every change was handed on and announced.
async function handOnAll(changes) {
  let failure = null;
  for (const change of changes) failure ??= await handOn((hooks) => passOn(hooks, change));
  for (const { kind, action, ids, findIds } of changes) {
    if (kind === 'restore') announceStoreChange({ kind: 'all' });
    else announceStoreChange({ kind, action, ids: ids.map(String), ...(findIds ? { findIds: findIds.map(String) } : {}) });
  }
  if (failure) throw failure;
}

// Journals changes of one kind and hands them on as one; returns the new revisions.
// The changes themselves are committed already: they are handed on even when the journal write
// fails, and the journal's failure is reported afterwards. findIds: the finds whose cards show
// the changed records (pictures), when known.
async function record(kind, action, ids, { find = null, findIds = null, ...extra } = {}) {
  let entries = null;
  let failure = null;
  try {
    entries = await appendChanges(await database(), ids.map((id) => ({ kind, action, id, ...extra })));
  } catch (error) {
    failure = error;
    console.error('[Store] Änderung konnte nicht ins Änderungsprotokoll geschrieben werden:', logText(error));
  }
  let handOnFailure = null;
  await handOnAll([{ kind, action, ids: ids.map(String), find, findIds }]).catch((error) => {
    handOnFailure = error;
  });
  if (failure ?? handOnFailure) throw failure ?? handOnFailure;
  return entries.map((entry) => entry.revision);
}

// Commits a change and its journal entries in one transaction, so neither is ever on disk
// without the other, then hands the changes on, each kind as one. work(tx) changes the stores
// and returns { result, changes: [{ kind, action, id, findId? }] } (findId: the find whose card
// shows the changed record, announced when every change of its kind names one).
// changedFinds(result) names finds
// changed on the side (not journalled), handed on first. Returns { result, revisions }.
export async function commitJournalled(storeNames, work, { find = null, changedFinds = null } = {}) {
  const { result, changes, entries } = await transaction(await database(), [...storeNames, ...JOURNAL_STORES], 'readwrite', async (tx) => {
    const done = await work(tx);
    return { ...done, entries: await appendChangesIn(tx, done.changes) };
  });
  const groups = new Map();
  const side = changedFinds ? changedFinds(result).map((row) => String(row.id)) : [];
  if (side.length) groups.set('side', { kind: 'fund', action: 'save', ids: side, side: true });
  for (const { kind, action, id, findId } of changes) {
    const key = `${kind}\u0000${action}`;
    if (!groups.has(key)) groups.set(key, { kind, action, ids: [], find, findIds: [] });
    const group = groups.get(key);
    group.ids.push(String(id));
    if (group.findIds && findId !== undefined && findId !== null) group.findIds.push(String(findId));
    else group.findIds = null;
  }
  await handOnAll([...groups.values()]);
  return { result, revisions: entries.map((entry) => entry.revision) };
}

// Journals one change and hands it on; returns the new revision.
export async function recordChange(kind, action, id, { find = null, coinTypeId, role, findId = null } = {}) {
  const extra = kind === 'coinImage' ? { coinTypeId, role } : {};
  return (await record(kind, action, [id], { find, findIds: findId === null || findId === undefined ? null : [findId], ...extra }))[0];
}

// Journals changes of many finds (one entry each) and hands them on as one change.
export async function recordFindChanges(action, ids) {
  if (!ids.length) return [];
  return record('fund', action, ids);
}

// Finds changed as a side effect of another change (a migration): the primary copy must not keep
// their old links. Handed on as one change.
export async function handOnChangedFinds(finds) {
  if (!finds.length) return;
  await handOnAll([{ kind: 'fund', action: 'save', ids: finds.map((row) => String(row.id)), side: true }]);
}

// A change that is not journalled but must still reach the primary copy.
export async function handOnData(kind, id) {
  await handOnAll([{ kind, action: 'save', ids: id === null || id === undefined ? [] : [String(id)] }]);
}
