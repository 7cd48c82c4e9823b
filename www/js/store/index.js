// The find store: the local database with its change journal, and the hooks through
// which a storage mode reaches the primary copy.
export { getStorageMaster, isDriveMaster, isLocalMaster, getActiveDbName } from './storage-context.js';
export { storageHooks, setStorageHooks } from './storage-hooks.js';
export { onStoreChanged } from './change-log.js';
export { SCHEMA_VERSION, STORE_NAMES, closeDatabase, database, ownDatabase, request, transaction } from './db-core.js';
// The working copy as a primary copy sees it, and the gate that keeps a replacement of all of it
// apart from single changes.
export {
  countRows, putRows, readRow, readRows, readRowsWithSyncState, readStores, readWorkingSyncState, replaceDataSet,
  replaceRowIfUnchanged, replaceWorkingCache, resetWorkingCopy, updateWorkingSyncState,
} from './working-copy.js';
export { changesRefused, refuseChanges, replacingAll } from './write-gate.js';
export { hideUnverifiedCache, UNVERIFIED_STORES } from './unverified-cache.js';
export * from './db.js';
export * from './db-images.js';
export * from './db-bulk.js';
export {
  COIN_TYPE_REPAIR_DELAY_MS, deleteCoinTypeCentrally, linkFindToCoinType, repairCoinTypes, scheduleCoinTypeRepair,
} from './coin-types.js';
export { initDB, announceDbReady } from './db-init.js';
