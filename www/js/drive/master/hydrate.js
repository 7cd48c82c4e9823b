// The working cache of Google Drive as the data store: reused when its proof matches the Drive
// state (no record is read from Google), else rebuilt from the workbook in one transaction, from
// data that belongs to one Drive state even while other devices write.
import { message } from '../../i18n/index.js';
import { PAGE_EVENTS } from '../../page-events.js';
import { logText } from '../../records/index.js';
import { singleFlight } from '../../storage/index.js';
import { coinImagesOfTypes, COUNT_NAMES } from '../../sheets/index.js';

export const HYDRATE_EVENTS = Object.freeze({
  progress: PAGE_EVENTS.driveCacheProgress,
  ready: PAGE_EVENTS.driveCacheReady,
  hydrated: PAGE_EVENTS.driveCacheHydrated,
  error: PAGE_EVENTS.driveCacheError,
});

// The Drive state's count names and the stores they are checked against.
export const COUNT_STORES = Object.freeze({
  funds: 'funds', fundImages: 'images', coinImages: 'coinImages', categories: 'categories', owners: 'owners', coinTypes: 'coinTypes',
});
const CACHE_STORES = [...Object.values(COUNT_STORES), 'syncMeta'];
const ATTEMPTS = 3;

// Image rows of the cache from index entries: the Drive file name and size, no bytes.
export function fundImageRows(entries) {
  return entries.map((entry) => ({ ...entry, fundId: entry.fundId ?? null, mimeType: entry.mimeType ?? '',
    folderFile: entry.file, driveFile: entry.file, driveSize: entry.size }));
}

export function coinImageRows(coinTypes) {
  return coinImagesOfTypes(coinTypes).map((entry) => ({ ...entry, fundId: null, mimeType: entry.mimeType ?? '',
    folderFile: entry.file, driveFile: entry.file, driveSize: entry.size }));
}

// Whether every count the state carries equals the cache's.
export function countsAgree(stateCounts, storeCounts) {
  return Object.entries(stateCounts ?? {}).every(([name, value]) => !COUNT_STORES[name] || storeCounts[COUNT_STORES[name]] === value);
}

// Whether the state carries exactly the counted values.
const countsExact = (stateCounts, counted) => COUNT_NAMES.every((name) => stateCounts?.[name] === counted[name]);

// deps: { workbook (the data workbook), proof (cache-proof.js), rootId(), connected(), driveMaster(),
// store: { storeNames() → names present, countRows(names), readSyncState(), replaceCache(data, fields) },
// hold(work) → runs work with no change of the store under way (and flushes this device's queued
// writes first), dispatch(name, detail), now() }.
export function createHydrator(deps) {
  const announce = (name, detail) => deps.dispatch(name, detail);

  async function cacheState() {
    const present = new Set(await deps.store.storeNames());
    if (!CACHE_STORES.every((name) => present.has(name))) return { ready: false, counts: {} };
    return { ready: true, counts: await deps.store.countRows(Object.values(COUNT_STORES)) };
  }

  async function snapshotOnce() {
    announce(HYDRATE_EVENTS.progress, { stage: 'sheets' });
    const { snapshot } = await deps.workbook.bootstrap();
    if (!snapshot) throw new Error(message('drive.snapshotMissing'));
    const images = await deps.workbook.readFundImages({ refresh: true });
    return { snapshot, images: fundImageRows(images), coinImages: coinImageRows(snapshot.coinTypes) };
  }

  // One snapshot read between two equal states, in at most three attempts.
  async function consistentSnapshot(first) {
    let before = first;
    for (let attempt = 1; attempt <= ATTEMPTS; attempt += 1) {
      if (attempt > 1) {
        announce(HYDRATE_EVENTS.progress, { stage: 'retry', attempt });
        before = await deps.workbook.readState();
      }
      const read = await snapshotOnce();
      const after = await deps.workbook.readState();
      if (after.token === before.token) return { ...read, state: after };
    }
    throw new Error(message('drive.changedWhileLoading'));
  }

  async function rebuild(state, previousToken) {
    const { snapshot, images, coinImages, state: read } = await consistentSnapshot(state);
    const counted = {
      funds: snapshot.funds.length, fundImages: images.length, coinImages: coinImages.length,
      categories: snapshot.categories.length, owners: snapshot.owners.length, coinTypes: snapshot.coinTypes.length,
    };
    let used = read;
    // This device's last commit overwritten by another of the same generation: committing once
    // more moves the generation on, so that the other device's token goes stale as well.
    const collided = deps.workbook.collidedWith(read);
    if (!countsExact(read.counts, counted) || collided) {
      const again = await deps.workbook.readState();
      if (again.token !== read.token) throw new Error(message('drive.changedBeforeRepair'));
      deps.workbook.proveState(read.token);
      const commit = await deps.workbook.commitState({ change: { kind: 'bootstrap', action: 'sheets-state', id: null }, counts: counted });
      if (!commit.adoptable) throw new Error(message('drive.changedBeforeRepair'));
      used = commit.state;
    }
    const fields = {
      lastCacheMaster: 'google-sheets', lastCacheAt: deps.now().toISOString(), lastDriveGeneration: used.generation,
      lastDriveCommitId: used.commitId, lastDriveRootId: used.rootFolderId, lastDriveCacheToken: used.token, driveCacheDirty: false,
    };
    const previousCacheMaster = deps.proof.cacheMaster() || null;
    await deps.store.replaceCache({
      funds: snapshot.funds, coinTypes: snapshot.coinTypes, categories: snapshot.categories, owners: snapshot.owners,
      images, coinImages, settings: snapshot.settings,
    }, fields);
    deps.proof.setCacheMaster('drive');
    await deps.proof.adopt(used);
    deps.workbook.proveState(used.token);
    return {
      active: true, ready: true, hydrated: true, driveGeneration: used.generation, driveCommitId: used.commitId, token: used.token,
      funds: counted.funds, images: counted.fundImages, coinImages: counted.coinImages, categories: counted.categories,
      owners: counted.owners, coinTypes: counted.coinTypes, previousToken: previousToken || null,
      previousCacheMaster, spreadsheetId: snapshot.workbook?.id ?? null, fundStorage: 'google-sheets',
    };
  }

  async function hydrateNow({ force = false } = {}) {
    if (!deps.driveMaster()) return { active: false };
    if (!deps.connected()) return { active: true, ready: false, reason: 'connection' };
    try {
      return await deps.hold(async () => {
        announce(HYDRATE_EVENTS.progress, { stage: 'state' });
        const state = await deps.workbook.readState();
        const cache = await cacheState();
        const token = await deps.proof.token();
        const reusable = !force && cache.ready && deps.proof.cacheMaster() === 'drive' && token === state.token
          && state.rootFolderId === deps.rootId() && countsAgree(state.counts, cache.counts) && !deps.workbook.collidedWith(state);
        if (reusable) {
          deps.workbook.proveState(state.token);
          const result = { active: true, ready: true, hydrated: false, driveGeneration: state.generation, driveCommitId: state.commitId,
            token: state.token, counts: cache.counts, fundStorage: 'google-sheets' };
          announce(HYDRATE_EVENTS.ready, result);
          return result;
        }
        const result = await rebuild(state, token);
        announce(HYDRATE_EVENTS.hydrated, result);
        return result;
      });
    } catch (error) {
      console.error('[Drive] Arbeitskopie konnte nicht geladen werden:', logText(error));
      const text = error?.message ?? String(error);
      announce(HYDRATE_EVENTS.error, { message: text });
      return { active: true, error: text };
    }
  }

  let forced = false;
  const flight = singleFlight(() => hydrateNow({ force: forced }));
  return {
    // One hydration at a time: a second call while one runs gets the same result.
    hydrate({ force = false } = {}) {
      forced = force;
      return flight.run();
    },
  };
}
