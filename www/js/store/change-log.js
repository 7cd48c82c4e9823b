// After a write has committed: one journal entry, then the change is handed on to the primary
// copy. A failing hand-on does not undo the local change; the primary copy's own queue or dirty
// flag records that it is behind.
import { database } from './db-core.js';
import { appendChange } from './journal.js';
import { storageHooks } from './storage-hooks.js';
import { logText } from '../ui/error-text.js';

async function handOn(kind, id, find) {
  try {
    if (kind === 'fund') await storageHooks().fundChanged(id, find ?? null);
    else await storageHooks().dataChanged(kind, id);
  } catch (error) {
    console.warn('[Store] Änderung konnte nicht an den Primärspeicher übergeben werden:', logText(error));
  }
}

// Journals one change and hands it on; returns the new revision.
// The change itself is committed already: it is handed on even when its journal entry fails,
// and the journal's failure is reported afterwards.
export async function recordChange(kind, action, id, { find = null, coinTypeId, role } = {}) {
  let entry = null;
  let failure = null;
  try {
    entry = await appendChange(await database(), { kind, action, id, coinTypeId, role });
  } catch (error) {
    failure = error;
    console.error('[Store] Änderung konnte nicht ins Änderungsprotokoll geschrieben werden:', logText(error));
  }
  await handOn(kind, id, action === 'delete' ? null : find);
  if (failure) throw failure;
  return entry.revision;
}

// Finds changed as a side effect of another change (a deleted category, Owner or Coin type):
// the primary copy must not keep their old links.
export async function handOnChangedFinds(finds) {
  for (const find of finds) await handOn('fund', find.id, find);
}

// A change that is not journalled but must still reach the primary copy.
export function handOnData(kind, id) {
  return handOn(kind, id);
}
