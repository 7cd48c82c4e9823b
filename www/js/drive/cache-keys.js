// What the page's key-value store keeps for Google Drive as the data store: this client's
// identity in the Drive state, and the proof that the working cache equals the Drive data at a
// state (its token), removed while a change is on its way.
import { keyValue } from './session-state.js';

export const CACHE_KEYS = Object.freeze({
  clientId: 'quarnel.driveClientId',
  clientName: 'quarnel.driveClientName',
  token: 'quarnel.driveCacheToken',
  rootId: 'quarnel.driveCacheRootId',
  dirty: 'quarnel.driveCacheDirty',
  workingCacheMaster: 'quarnel.workingCacheMaster',
});

// storage: localStorage or its stand-in; hasHost() → whether the desktop host runs the page.
export function createCacheKeys({ storage, hasHost = () => false, platform = () => globalThis.navigator?.platform ?? '',
  randomUUID = () => globalThis.crypto.randomUUID() }) {
  const kv = keyValue(storage);
  return {
    // This client in the Drive state: an id made once, and the platform's name.
    identity() {
      let id = kv.read(CACHE_KEYS.clientId);
      if (!id) kv.write(CACHE_KEYS.clientId, (id = randomUUID()));
      let name = kv.read(CACHE_KEYS.clientName);
      if (!name) kv.write(CACHE_KEYS.clientName, (name = hasHost() ? 'Windows' : String(platform() || 'Client')));
      return { id, name };
    },
    // A change starts (or failed): the cache is unproven until a commit is adopted.
    invalidate() {
      kv.write(CACHE_KEYS.token, '');
      kv.write(CACHE_KEYS.dirty, '1');
    },
    adopt(state) {
      kv.write(CACHE_KEYS.token, state.token);
      kv.write(CACHE_KEYS.rootId, state.rootFolderId);
      kv.write(CACHE_KEYS.dirty, '');
    },
    token: () => kv.read(CACHE_KEYS.token),
    rootId: () => kv.read(CACHE_KEYS.rootId),
    dirty: () => kv.read(CACHE_KEYS.dirty) === '1',
    cacheMaster: () => kv.read(CACHE_KEYS.workingCacheMaster),
    setCacheMaster: (master) => kv.write(CACHE_KEYS.workingCacheMaster, master),
  };
}
