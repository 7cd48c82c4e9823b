// Google Drive as the data store: the storage hooks that carry every change of the working cache
// to the workbook and Drive's picture folders, the proof of the cache, its hydration at start and
// reconnect, and the one commit of the pictures changed while the find editor was open.
import { message } from '../../i18n/index.js';
import { PAGE_EVENTS } from '../../page-events.js';
import { logText } from '../../records/index.js';
import {
  countRows, getSettings, readRows, readStores, readWorkingSyncState, replacingAll, replaceWorkingCache, setStorageHooks,
  storageHooks, STORE_NAMES,
} from '../../store/index.js';
import { KINDS, layoutRecord } from '../../sheets/index.js';
import { createCacheProof } from './cache-proof.js';
import { createHydrator } from './hydrate.js';
import { createMasterWrites } from './master-writes.js';
import { createPictureStore } from './picture-store.js';

export { HYDRATE_EVENTS, COUNT_STORES } from './hydrate.js';
export { MASTER_EVENTS } from './master-writes.js';
export { IMAGE_READ_ERROR_EVENT, pictureFileName } from './picture-store.js';

// A record's fields in key order (some left out), for comparing two versions of it.
function sortedEntries(record, leave) {
  return Object.entries(record).filter(([key]) => !leave.includes(key)).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
}

// The store's record kinds and the workbook's.
const RECORD_KINDS = Object.freeze({ fund: KINDS.funds, category: KINDS.categories, owner: KINDS.owners, coinType: KINDS.coinTypes,
  settings: KINDS.settings });

const WALK_KINDS = Object.freeze(['fundgang', 'fundgangTrack', 'fundgangRawTrack']);

const WORKBOOK_CALLS = ['queueSave', 'queueDelete', 'queueSaveMany', 'queueDeleteMany', 'addMissing', 'flush', 'flushCommits',
  'commitState', 'readState', 'proveState', 'collidedWith', 'bootstrap', 'readFundImages', 'readCoinImages', 'saveFundImage',
  'saveCoinImage', 'deleteFundImage', 'deleteCoinImage', 'setFundImageOrders'];

// deps: { workbook() → the data workbook, files() → the Drive file layer, keys (cache-keys.js),
// connected(), rootId(), driveMaster(), dispatch(name, detail), now() }.
export function createDriveMaster(deps) {
  // The workbook and file layer of the account connected at the time of each call.
  const forward = (source, names) => Object.fromEntries(names.map((name) => [name, (...args) => source()[name](...args)]));
  const workbook = forward(deps.workbook, WORKBOOK_CALLS);
  const files = forward(deps.files, ['writeBlob', 'readImage', 'delete']);
  const proof = createCacheProof({ keys: deps.keys });
  const store = {
    readRows: (name, ids) => readRows(name, ids),
    readAll: async (name) => (await readStores([name]))[name],
    settings: () => getSettings(),
  };
  const writes = createMasterWrites({ workbook, proof, connected: deps.connected, store, countRows, dispatch: deps.dispatch });

  // The last change of find pictures, committed when the find editor closes.
  let pending = null;
  const pendingImages = {
    record(action, id, count) {
      pending = { action, id, count, at: deps.now().toISOString() };
    },
  };
  let imageCommit = Promise.resolve();
  function commitPendingImages() {
    const taken = pending;
    pending = null;
    if (!taken) return imageCommit;
    imageCommit = imageCommit.then(async () => {
      const result = await workbook.commitState({ change: { kind: 'image', action: 'batch', id: taken.id }, counts: { fundImages: taken.count } });
      if (result.adoptable) await proof.adopt(result.state);
    }).catch((error) => {
      console.error('[Drive] Bildstand nicht festgeschrieben:', logText(error));
      deps.dispatch(PAGE_EVENTS.driveMasterError, { message: error?.message ?? String(error), kind: 'image', storage: 'google-sheets', stateOnly: true });
    });
    return imageCommit;
  }
  const commitCoin = (change, count) => {
    workbook.commitState({ change, counts: { coinImages: count } })
      .then((result) => (result.adoptable ? proof.adopt(result.state) : null))
      .catch((error) => deps.dispatch(PAGE_EVENTS.driveMasterError, { message: error?.message ?? String(error), kind: 'coinImage',
        storage: 'google-sheets', stateOnly: true }));
  };
  // A find whose picture was just stored: the editor then saves the find with only a new time,
  // which the workbook need not get (the pictures' own commit follows when the editor closes).
  const SKIP_WINDOW_MS = 5000;
  const pictureSavedAt = new Map();
  const pictures = createPictureStore({ workbook, files, connected: deps.connected, pending: pendingImages,
    commitCoin, dispatch: deps.dispatch, pictureSaved: (fundId) => pictureSavedAt.set(String(fundId), Date.now()) });

  // Skipped only when nothing but the time changed: any edit is written.
  async function skipFundSave(find) {
    const id = String(find?.id ?? '');
    const at = pictureSavedAt.get(id);
    if (!at || Date.now() - at > SKIP_WINDOW_MS) return null;
    pictureSavedAt.delete(id);
    const [cached] = await store.readRows('funds', [id]);
    if (!cached) return null;
    const { updatedAt: _newTime, ...wanted } = find;
    const { updatedAt: _oldTime, fundDateTime: _derived, ...held } = cached;
    const same = JSON.stringify(sortedEntries(wanted, ['fundDateTime'])) === JSON.stringify(sortedEntries(held, []));
    return same ? cached : null;
  }

  const hydrator = createHydrator({
    workbook, proof, rootId: deps.rootId, connected: deps.connected, driveMaster: deps.driveMaster, dispatch: deps.dispatch, now: deps.now,
    store: {
      storeNames: async () => STORE_NAMES,
      countRows,
      readSyncState: readWorkingSyncState,
      replaceCache: replaceWorkingCache,
    },
    // This device's queued writes reach Drive first, and none runs while the cache is replaced.
    hold: async (work) => {
      await writes.flush().catch(() => {});
      await commitPendingImages();
      return replacingAll(work);
    },
  });

  const hooks = {
    mode: 'drive',
    skipFundSave,
    // Refused before the cache changes when Drive cannot take the change; otherwise the proof is
    // gone until the change is committed.
    async beforeChange() {
      if (!deps.connected()) throw new Error(message('drive.writeRefused'));
      await proof.invalidate();
    },
    // A record the workbook could not hold (a cell over 50,000 characters) is refused here,
    // before the cache changes, so the editor keeps what was typed.
    checkRecords(kind, rows) {
      const tab = RECORD_KINDS[kind];
      for (const row of tab ? rows : []) layoutRecord(tab, row);
    },
    storePictures: (rows, kind) => pictures.storePictures(rows, kind),
    readPictures: (rows, kind) => pictures.readPictures(rows, kind),
    deletePicture: (row, kind) => pictures.deletePicture(row, kind),
    // A find save returns once its row is written; the commit follows behind it.
    async fundChanged(id, find) {
      await writes.writeFinds(find ? 'save' : 'delete', [id]).content;
    },
    async fundsChanged(ids) {
      await writes.writeFinds('save', ids).content;
    },
    async dataChanged(kind, id) {
      // Pictures were written by the picture hooks; their state is committed there.
      if (kind === 'image' || kind === 'coinImage') return;
      // Walks reach the workbook through the walk store's own queue, raw tracks as Drive files.
      if (WALK_KINDS.includes(kind)) return;
      await writes.writeData(kind, { id });
    },
    waitForPendingFundWrites: () => writes.flush(),
    async canRefillFromPrimary() {
      return deps.connected() && Boolean(await proof.token());
    },
  };

  return {
    hooks,
    install() {
      if (deps.driveMaster()) setStorageHooks(hooks);
      else if (storageHooks().mode === 'drive') setStorageHooks(null);
    },
    hydrate: (options) => hydrator.hydrate(options),
    commitPendingImages,
    flush: async () => {
      await writes.flush();
      await commitPendingImages();
    },
    proof,
  };
}
