// The sync state row and the change journal. The revision counter is read, incremented and
// written in the same transaction that adds the journal entry, so revisions have no gaps.
import { request, transaction } from './db-core.js';
import { isAbsent, makeUUID, nowIso } from '../records/index.js';

const STATE_KEY = 'state';

function fallbackDeviceId() {
  const random = Array.from({ length: 8 }, () => Math.floor(Math.random() * 36).toString(36)).join('');
  return `dev-${Date.now().toString(36)}-${random}`;
}

function newDeviceId() {
  try {
    return makeUUID();
  } catch {
    return fallbackDeviceId();
  }
}

// The state as every reader sees it; changed tells whether it must be written back.
export function normalizeSyncState(stored) {
  const value = {
    revision: 0,
    lastSyncRevision: 0,
    lastSyncAt: null,
    lastSyncSource: null,
    lastExportAt: null,
    ...(stored && typeof stored === 'object' ? stored : {}),
  };
  let changed = !stored;
  if (isAbsent(value.deviceId)) {
    value.deviceId = newDeviceId();
    changed = true;
  }
  if (value.role !== 'primary' && value.role !== 'windows') {
    value.role = 'windows';
    changed = true;
  }
  const primaryDeviceId = value.role === 'primary' ? value.deviceId : (isAbsent(value.primaryDeviceId) ? '' : value.primaryDeviceId);
  if (value.primaryDeviceId !== primaryDeviceId) {
    value.primaryDeviceId = primaryDeviceId;
    changed = true;
  }
  if (value.deviceName === undefined) {
    value.deviceName = '';
    changed = true;
  }
  return { value, changed };
}

// Reads (and creates or repairs) the state inside a transaction on syncMeta.
export async function readSyncState(tx) {
  const store = tx.objectStore('syncMeta');
  const row = await request(store.get(STATE_KEY));
  const { value, changed } = normalizeSyncState(row?.value);
  if (changed && tx.mode === 'readwrite') store.put({ ...(row ?? {}), key: STATE_KEY, value });
  return value;
}

export function writeSyncState(tx, value) {
  tx.objectStore('syncMeta').put({ key: STATE_KEY, value });
}

// Sets the revision to that of a data set that replaced the working copy; journal entries above
// it described the replaced data and are dropped, so the next change follows on without a gap.
export async function adoptRevision(tx, revision, fields = {}) {
  const state = { ...(await readSyncState(tx)), ...fields, revision, lastSyncRevision: revision };
  writeSyncState(tx, state);
  tx.objectStore('changes').delete(IDBKeyRange.lowerBound(revision, true));
  return state;
}

export function getSyncState(db) {
  return transaction(db, ['syncMeta'], 'readwrite', (tx) => readSyncState(tx));
}

// The highest revision in the journal, 0 when it is empty.
async function newestRevision(tx) {
  const cursor = await request(tx.objectStore('changes').openKeyCursor(null, 'prev'));
  return Number.isInteger(cursor?.key) ? cursor.key : 0;
}

// The stores a transaction needs to add journal entries.
export const JOURNAL_STORES = ['syncMeta', 'changes'];

// Adds journal entries with the following revisions inside a transaction that holds the journal
// stores, and returns them. The revision never falls back below an entry that exists: a state set
// lower from elsewhere must not collide with it.
export async function appendChangesIn(tx, changes) {
  const state = await readSyncState(tx);
  let revision = Math.max(Number.isInteger(state.revision) ? state.revision : 0, await newestRevision(tx));
  const timestamp = nowIso();
  const entries = changes.map(({ kind, action, id, coinTypeId, role }) => {
    revision += 1;
    const entry = { revision, kind, action, id: String(id) };
    if (kind === 'coinImage') {
      entry.coinTypeId = coinTypeId ?? null;
      entry.role = role ?? null;
    }
    entry.timestamp = timestamp;
    entry.deviceId = state.deviceId;
    tx.objectStore('changes').add(entry);
    return entry;
  });
  state.revision = revision;
  writeSyncState(tx, state);
  return entries;
}

// Adds journal entries in a transaction of their own.
export function appendChanges(db, changes) {
  return transaction(db, JOURNAL_STORES, 'readwrite', (tx) => appendChangesIn(tx, changes));
}

// Adds one journal entry with the next revision and returns the entry.
export async function appendChange(db, change) {
  return (await appendChanges(db, [change]))[0];
}

export function getChangesSince(db, revision) {
  const from = typeof revision === 'number' && Number.isFinite(revision) ? revision : 0;
  return transaction(db, ['changes'], 'readonly', (tx) =>
    request(tx.objectStore('changes').getAll(IDBKeyRange.lowerBound(from, true))));
}

export function markSyncExported(db, targetRevision) {
  return transaction(db, ['syncMeta', 'changes'], 'readwrite', async (tx) => {
    const row = await request(tx.objectStore('syncMeta').get(STATE_KEY));
    if (!row) return null;
    const state = normalizeSyncState(row.value).value;
    const target = typeof targetRevision === 'number' && Number.isFinite(targetRevision) ? targetRevision : state.revision;
    state.lastSyncRevision = target;
    state.lastExportAt = nowIso();
    writeSyncState(tx, state);
    tx.objectStore('changes').delete(IDBKeyRange.upperBound(target));
    return state;
  });
}

export function resetSyncAfterFullRestore(db, { sourceDeviceId, revision, sourceLabel = 'Vollbackup', primaryDeviceId } = {}) {
  return transaction(db, ['syncMeta', 'changes'], 'readwrite', async (tx) => {
    const previous = await readSyncState(tx);
    tx.objectStore('changes').clear();
    const role = previous.role || 'windows';
    const state = {
      ...previous,
      role,
      primaryDeviceId: role === 'primary'
        ? previous.deviceId
        : (!isAbsent(primaryDeviceId) ? primaryDeviceId : (previous.primaryDeviceId || '')),
      revision: Number.isInteger(revision) ? revision : 0,
      lastSyncRevision: Number.isInteger(revision) ? revision : 0,
      lastSyncAt: nowIso(),
      lastSyncSource: !isAbsent(sourceDeviceId) ? sourceDeviceId : sourceLabel,
      lastExportAt: null,
    };
    writeSyncState(tx, state);
    return state;
  });
}
