// The proof that the working cache equals the Drive data at a state. It is kept twice: as the
// token in the page's key-value store, and as a dirty flag in the cache's own database (strict
// durability), because a hard kill can lose the key-value store's last writes. A token counts
// only when neither place says that a change is on its way.
import { readWorkingSyncState, updateWorkingSyncState } from '../../store/index.js';

// keys: the key-value store's part (cache-keys.js); store: the sync-state reads and writes.
export function createCacheProof({ keys, store = { read: readWorkingSyncState, update: updateWorkingSyncState } }) {
  return {
    // Before a change touches the cache: both places say dirty, the last token proves nothing.
    async invalidate() {
      keys.invalidate();
      await store.update({ driveCacheDirty: true, lastDriveCacheToken: '' });
    },
    // A commit of this device's change was adopted, or the cache was rebuilt at this state.
    async adopt(state, fields = {}) {
      await store.update({ ...fields, driveCacheDirty: false, lastDriveCacheToken: state.token });
      keys.adopt(state);
    },
    // The token the cache is proven at, or '' when a change is (or may be) on its way.
    async token() {
      const synced = await store.read().catch(() => null);
      if (keys.dirty() || synced?.driveCacheDirty === true) return '';
      return keys.token() || String(synced?.lastDriveCacheToken ?? '');
    },
    cacheMaster: () => keys.cacheMaster(),
    setCacheMaster: (master) => keys.setCacheMaster(master),
  };
}
