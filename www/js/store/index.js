// The find store: the local database with its change journal, and the hooks through
// which a storage mode reaches the primary copy.
export { getStorageMaster, isDriveMaster, isLocalMaster, getActiveDbName } from './storage-context.js';
export { storageHooks, setStorageHooks } from './storage-hooks.js';
export { onStoreChanged } from './change-log.js';
export { SCHEMA_VERSION, STORE_NAMES, closeDatabase, database } from './db-core.js';
export * from './db.js';
export * from './db-images.js';
export * from './db-bulk.js';
export { initDB, announceDbReady } from './db-init.js';
