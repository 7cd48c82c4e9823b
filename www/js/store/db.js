// The store's operations on settings, categories, Owners, Coin types and finds.
import { message } from '../i18n/index.js';
import {
  ACTUAL_MEASUREMENTS, assertOwnData, coinTypeFromCoinData, coinTypeSourceKey, DEFAULT_SETTINGS, effectiveSettings,
  fundDateTime, getCoinData, hasCoinData, isAbsent, isFixedCategory, nowIso, withFixedCategoryRules,
} from '../records/index.js';
import { database, getAll, getOne, request, transaction } from './db-core.js';
import { commitJournalled, handOnChangedFinds, handOnData, recordChange } from './change-log.js';
import { getStorageMaster } from './storage-context.js';
import { storageHooks } from './storage-hooks.js';
import { asChange } from './write-gate.js';

async function read(storeName, work) {
  return transaction(await database(), [storeName], 'readonly', (tx) => work(tx));
}

const readOne = async (storeName, id) => (await read(storeName, (tx) => getOne(tx, storeName, id))) ?? null;
const readAll = (storeName) => read(storeName, (tx) => getAll(tx, storeName));

// Settings

export async function getSettings() {
  const row = await read('settings', (tx) => getOne(tx, 'settings', 'app'));
  return effectiveSettings(row?.value);
}

export const saveSettings = asChange(async (record) => {
  const value = { ...DEFAULT_SETTINGS, ...record, defaultCategoryId: 'uncategorized', storageMode: getStorageMaster() };
  storageHooks().checkRecords('settings', [value]);
  await transaction(await database(), ['settings'], 'readwrite', (tx) => {
    tx.objectStore('settings').put({ key: 'app', value });
  });
  await recordChange('settings', 'save', 'app');
  return effectiveSettings(value);
});

// Categories

export async function getCategory(id) {
  return withFixedCategoryRules(await readOne('categories', id));
}

export async function getCategories() {
  return (await readAll('categories')).map(withFixedCategoryRules);
}

export const saveCategory = asChange(async (category) => {
  if (isFixedCategory(category?.id)) throw new Error(message('category.fixedCannotSave'));
  const row = { ...category, fixed: false };
  storageHooks().checkRecords('category', [row]);
  await transaction(await database(), ['categories'], 'readwrite', (tx) => {
    tx.objectStore('categories').put(row);
  });
  await recordChange('category', 'save', row.id);
  return row;
});

// Deletes a record and rewrites, in the same transaction, every find that pointed at it.
// Deletes a record and unlinks the finds that point at it, in one transaction with the record's
// journal entry (when journalled; the finds get none of their own). The finds reach the primary
// copy first, so that it never holds a find pointing at a record it no longer has.
async function deleteAndUnlink(kind, storeName, id, indexName, unlink, { journalled = true } = {}) {
  const now = nowIso();
  const work = async (tx) => {
    tx.objectStore(storeName).delete(id);
    const funds = tx.objectStore('funds');
    const linked = await request(funds.index(indexName).getAll(id));
    for (const find of linked) {
      unlink(find);
      find.updatedAt = now;
      funds.put(find);
    }
    return { result: linked, changes: [{ kind, action: 'delete', id }] };
  };
  if (journalled) return (await commitJournalled([storeName, 'funds'], work, { changedFinds: (linked) => linked })).revisions[0];
  const { result: linked } = await transaction(await database(), [storeName, 'funds'], 'readwrite', work);
  await handOnChangedFinds(linked);
  await handOnData(kind, id);
  return null;
}

export const deleteCategory = asChange(async (id) => {
  if (isFixedCategory(id)) throw new Error(message('category.fixedCannotDelete'));
  return deleteAndUnlink('category', 'categories', id, 'categoryId', (find) => {
    find.categoryId = 'uncategorized';
  });
});

// Owners

export async function getOwner(id) {
  return readOne('owners', id);
}

export async function getOwners() {
  return readAll('owners');
}

export const saveOwner = asChange(async (owner) => {
  storageHooks().checkRecords('owner', [owner]);
  await transaction(await database(), ['owners'], 'readwrite', (tx) => {
    tx.objectStore('owners').put(owner);
  });
  await recordChange('owner', 'save', owner.id);
  return owner;
});

export const deleteOwner = asChange(async (id) => {
  return deleteAndUnlink('owner', 'owners', id, 'ownerId', (find) => {
    find.ownerId = null;
  });
});

// Coin types

export async function getCoinType(id) {
  return readOne('coinTypes', id);
}

export async function getCoinTypes() {
  return readAll('coinTypes');
}

export async function getCoinTypeBySourceKey(key) {
  if (isAbsent(key)) return null;
  return (await read('coinTypes', (tx) => request(tx.objectStore('coinTypes').index('sourceKey').get(key)))) ?? null;
}

export const saveCoinType = asChange(async (type, { trackChange = false } = {}) => {
  assertOwnData(type);
  const sourceKey = !isAbsent(type.sourceKey) ? type.sourceKey : (coinTypeSourceKey(type) || type.id);
  const row = { ...type, sourceKey, updatedAt: nowIso() };
  storageHooks().checkRecords('coinType', [row]);
  await transaction(await database(), ['coinTypes'], 'readwrite', (tx) => {
    tx.objectStore('coinTypes').put(row);
  });
  if (trackChange) await recordChange('coinType', 'save', row.id);
  else await handOnData('coinType', row.id);
  return row;
});

export const deleteCoinType = asChange(async (id, { trackChange = false } = {}) => {
  assertOwnData(id);
  await deleteAndUnlink('coinType', 'coinTypes', id, 'coinTypeId', (find) => {
    find.coinTypeId = null;
  }, { journalled: trackChange });
});

// Finds

export async function getFunds() {
  return readAll('funds');
}

export async function getFund(id) {
  return readOne('funds', id);
}

const valueOrNull = (value) => (value === undefined ? null : value);

// Links a find with coin data to its Coin type, creating the type when no type has its key.
// Returns whether a type was created.
export async function linkCoinType(tx, find) {
  const coin = getCoinData(find);
  const type = coinTypeFromCoinData(coin, find.id);
  const types = tx.objectStore('coinTypes');
  const existing = await request(types.index('sourceKey').get(type.sourceKey));
  let created = false;
  if (!existing) {
    const byId = await request(types.get(type.id));
    if (!byId) {
      types.put(type);
      created = true;
    }
  }
  find.coinTypeId = existing?.id ?? type.id;
  for (const [actual, field] of ACTUAL_MEASUREMENTS) {
    if (find[actual] === undefined) find[actual] = valueOrNull(coin[field]);
  }
  return created;
}

// The row a find is stored as: its derived time, its coin measurements, its first title.
function findRow(find) {
  assertOwnData(find);
  const row = { ...find, fundDateTime: fundDateTime(find) };
  const coin = getCoinData(row);
  if (!isAbsent(row.coinTypeId) && coin) {
    for (const [actual, field] of ACTUAL_MEASUREMENTS) row[actual] = valueOrNull(coin[field]);
  }
  if (row.title === 'Unbekannter Fund' && !isAbsent(row.sourceFilename) && row.createdAt && row.createdAt === row.updatedAt) {
    row.title = 'Neuer Fund';
  }
  return row;
}

// A find whose coin data names no known coin type gets one; it is saved with the find.
async function linkedCoinTypeChanges(tx, rows) {
  const changes = [];
  for (const row of rows) {
    if (isAbsent(row.coinTypeId) && hasCoinData(row) && (await linkCoinType(tx, row))) {
      changes.push({ kind: 'coinType', action: 'save', id: row.coinTypeId });
    }
  }
  return changes;
}

const saveFundChange = asChange(async (find) => {
  const row = findRow(find);
  storageHooks().checkRecords('fund', [row]);
  await commitJournalled(['funds', 'coinTypes'], async (tx) => {
    const changes = await linkedCoinTypeChanges(tx, [row]);
    tx.objectStore('funds').put(row);
    return { changes: [...changes, { kind: 'fund', action: 'save', id: row.id }] };
  }, { find: row });
  return row;
});

// A save the primary copy says it holds already (a find touched only to mark new pictures, which
// were stored with their find) returns the stored find without writing anything.
export async function saveFund(find) {
  const stored = await storageHooks().skipFundSave(find);
  return stored ?? saveFundChange(find);
}

export const deleteFund = asChange(async (id) => {
  assertOwnData(id);
  const images = await read('images', (tx) => request(tx.objectStore('images').index('fundId').getAll(id)));
  for (const image of images) await storageHooks().deletePicture(image, 'fund');
  const { revisions } = await commitJournalled(['funds', 'images'], async (tx) => {
    tx.objectStore('funds').delete(id);
    const keys = await request(tx.objectStore('images').index('fundId').getAllKeys(id));
    for (const key of keys) tx.objectStore('images').delete(key);
    return { changes: [{ kind: 'fund', action: 'delete', id }] };
  });
  return revisions[0];
});

// Saves many finds at once: one transaction, one journal entry each, and one change for the
// primary copy (each affected batch of the device folder is written once).
export const saveFunds = asChange(async (finds) => {
  const rows = finds.map(findRow);
  storageHooks().checkRecords('fund', rows);
  if (!rows.length) return rows;
  await commitJournalled(['funds', 'coinTypes'], async (tx) => {
    const changes = await linkedCoinTypeChanges(tx, rows);
    for (const row of rows) tx.objectStore('funds').put(row);
    return { changes: [...changes, ...rows.map((row) => ({ kind: 'fund', action: 'save', id: row.id }))] };
  });
  return rows;
});

// Deletes many finds with their pictures, as one change for the primary copy.
export const deleteFunds = asChange(async (ids) => {
  ids.forEach(assertOwnData);
  const images = await read('images', (tx) => Promise.all(ids.map((id) => request(tx.objectStore('images').index('fundId').getAll(id)))));
  for (const image of images.flat()) await storageHooks().deletePicture(image, 'fund');
  if (!ids.length) return [];
  const { revisions } = await commitJournalled(['funds', 'images'], async (tx) => {
    for (const id of ids) {
      tx.objectStore('funds').delete(id);
      const keys = await request(tx.objectStore('images').index('fundId').getAllKeys(id));
      for (const key of keys) tx.objectStore('images').delete(key);
    }
    return { changes: ids.map((id) => ({ kind: 'fund', action: 'delete', id })) };
  });
  return revisions;
});
