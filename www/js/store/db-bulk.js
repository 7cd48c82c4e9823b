// Whole-data-set operations (restores) and the sync state operations of device sync.
import { message } from '../i18n/index.js';
import { canonicalCoinImageRow } from './db-images.js';
import { database, transaction } from './db-core.js';
import { handOnData, recordChange } from './change-log.js';
import * as journal from './journal.js';
import { effectiveSettings, fixedDefaultCategories, isAbsent, isFixedCategory } from '../records/index.js';
import { storageHooks } from './storage-hooks.js';
import { asChange } from './write-gate.js';

const REPLACED_STORES = ['funds', 'images', 'coinImages', 'coinTypes', 'categories', 'owners'];

// The coin picture normalisation of a restore, against the restored finds and types.
function normalizeRestoredCoinImages(coinImages, funds, coinTypes) {
  const findTypes = new Map(funds.map((find) => [find.id, find.coinTypeId]));
  const typesByKey = new Map(coinTypes.map((type) => [type.sourceKey, type.id]));
  return coinImages.map((row) => {
    let type = row.coinTypeId;
    if (isAbsent(type) && !isAbsent(row.fundId)) type = findTypes.get(row.fundId);
    if (isAbsent(type)) {
      const number = row.numistaId ?? row.coinLegacyId;
      if (!isAbsent(number)) type = typesByKey.get(`numista:${number}`);
    }
    return canonicalCoinImageRow(row, isAbsent(type) ? null : type);
  });
}

function withoutPictureWhenKept(rows, kept) {
  return rows.map((row, i) => {
    if (!kept[i]) return row;
    const { blob, ...rest } = row;
    return rest;
  });
}

// Replaces the whole data set. Pictures go to the primary copy in one call per kind, so a
// primary copy writes its picture index once per restore.
export const restoreAll = asChange(async ({ funds = [], images = [], coinImages = [], coinTypes = [], categories = [], owners = [], settings = {} } = {}) => {
  const hooks = storageHooks();
  const coinRows = normalizeRestoredCoinImages(coinImages, funds, coinTypes);
  const imageRows = withoutPictureWhenKept(images, await hooks.storePictures(images, 'fund'));
  const coinImageRows = withoutPictureWhenKept(coinRows, await hooks.storePictures(coinRows, 'coin'));
  const categoryRows = [
    ...fixedDefaultCategories(),
    ...categories.filter((category) => !isFixedCategory(category.id)).map((category) => ({ ...category, fixed: false })),
  ];
  await transaction(await database(), [...REPLACED_STORES, 'settings'], 'readwrite', (tx) => {
    for (const name of REPLACED_STORES) tx.objectStore(name).clear();
    const put = (name, rows) => {
      const store = tx.objectStore(name);
      for (const row of rows) store.put(row);
    };
    put('funds', funds);
    put('images', imageRows);
    put('coinImages', coinImageRows);
    put('coinTypes', coinTypes);
    put('categories', categoryRows);
    put('owners', owners);
    tx.objectStore('settings').put({ key: 'app', value: effectiveSettings(settings) });
  });
  await handOnData('restore', null);
});

export async function getSyncState() {
  return journal.getSyncState(await database());
}

export async function setSyncDeviceName(name) {
  const deviceName = String(name ?? '').trim().slice(0, 60);
  const state = await transaction(await database(), ['syncMeta'], 'readwrite', async (tx) => {
    const current = await journal.readSyncState(tx);
    const next = { ...current, deviceName };
    journal.writeSyncState(tx, next);
    return next;
  });
  await handOnData('syncMeta', 'state');
  return state;
}

export async function setSyncDeviceRole() {
  throw new Error(message('sync.windowsNotPrimary'));
}

export async function getChangesSince(revision) {
  return journal.getChangesSince(await database(), revision);
}

export async function markSyncExported(targetRevision) {
  return journal.markSyncExported(await database(), targetRevision);
}

export async function resetSyncAfterFullRestore(options) {
  return journal.resetSyncAfterFullRestore(await database(), options);
}

// For records kept in databases of their own (Walks, tracks, the timeline).
export async function recordExternalChange(kind, action, id) {
  return recordChange(kind, action, id);
}

export async function waitForPendingFundWrites() {
  await storageHooks().waitForPendingFundWrites();
}
