// Preparation of the store at start: defaults, the sync state and the migrations of older data.
import {
  ACTUAL_MEASUREMENTS, coinImageRole, coinTypeFromCoinData, coinTypeSourceKey, DEFAULT_CATEGORIES, effectiveSettings,
  fixedDefaultCategories, getCoinData, hasCoinData, isAbsent, isFixedCategory, nowIso,
} from '../records/index.js';
import { canonicalCoinImageRow } from './db-images.js';
import { handOnChangedFinds, handOnData } from './change-log.js';
import { logText } from '../records/index.js';
import { database, getAll, getOne, transaction } from './db-core.js';
import { readSyncState } from './journal.js';
import { isDriveMaster } from './storage-context.js';
import { storageHooks } from './storage-hooks.js';
import { PAGE_EVENTS } from '../page-events.js';

// The default and fixed categories. With Google Drive as the data store the cache holds what the
// workbook holds (an empty workbook gets its defaults there): a category added here only would
// never reach Drive.
async function prepareCategories(tx) {
  if (isDriveMaster()) return;
  const categories = tx.objectStore('categories');
  const existing = await getAll(tx, 'categories');
  if (!existing.length) {
    for (const category of DEFAULT_CATEGORIES) categories.put({ ...category });
    return;
  }
  // The fixed categories are rewritten as defined; a changed name or symbol is undone.
  for (const category of fixedDefaultCategories()) categories.put(category);
  for (const category of existing) {
    if (!isFixedCategory(category.id) && category.fixed !== false) {
      categories.put({ ...category, fixed: false });
    }
  }
}

async function prepareDefaults(db) {
  await transaction(db, ['categories', 'settings'], 'readwrite', async (tx) => {
    await prepareCategories(tx);
    const settings = await getOne(tx, 'settings', 'app');
    tx.objectStore('settings').put({ key: 'app', value: effectiveSettings(settings?.value) });
  });
}

const UNREADABLE_WORDS = ['unkennt', 'unleser', 'unbestimm', 'nicht bestimm', 'nicht les'];

function hasUnreadableName(category) {
  const name = String(category?.name ?? '').toLocaleLowerCase('de').replace(/ä/g, 'a').replace(/ö/g, 'o').replace(/ü/g, 'u');
  return UNREADABLE_WORDS.some((word) => name.includes(word));
}

// Older data had sub-categories below "coins"; they are folded into "coins" or
// "coin-unreadable".
async function migrateCoinSubCategories(db) {
  return transaction(db, ['categories', 'funds'], 'readwrite', async (tx) => {
    const categories = await getAll(tx, 'categories');
    const byId = new Map(categories.map((category) => [category.id, category]));
    const targets = new Map();
    for (const category of categories) {
      if (['coins', 'coin-unreadable', 'uncategorized'].includes(category.id)) continue;
      const seen = new Set();
      let unreadable = false;
      let current = category;
      while (current && !seen.has(current.id)) {
        seen.add(current.id);
        if (current.id === 'coins') {
          targets.set(category.id, unreadable ? 'coin-unreadable' : 'coins');
          break;
        }
        unreadable ||= hasUnreadableName(current);
        current = isAbsent(current.parentId) ? null : byId.get(current.parentId);
      }
    }
    if (!targets.size) return { finds: [], categories: false };
    for (const categoryId of targets.keys()) tx.objectStore('categories').delete(categoryId);
    const moved = [];
    for (const find of await getAll(tx, 'funds')) {
      const target = targets.get(find.categoryId);
      if (!target) continue;
      const row = { ...find, categoryId: target, updatedAt: find.updatedAt || nowIso() };
      tx.objectStore('funds').put(row);
      moved.push(row);
    }
    return { finds: moved, categories: true };
  });
}

// Every find with coin data is linked to a Coin type, which is created when missing.
async function migrateCoinTypes(db) {
  return transaction(db, ['funds', 'coinTypes'], 'readwrite', async (tx) => {
    const linked = [];
    let createdTypes = false;
    const types = new Map();
    for (const type of await getAll(tx, 'coinTypes')) {
      types.set(!isAbsent(type.sourceKey) ? type.sourceKey : (coinTypeSourceKey(type) || type.id), type);
    }
    for (const find of await getAll(tx, 'funds')) {
      if (!hasCoinData(find)) continue;
      const coin = getCoinData(find);
      const wanted = coinTypeFromCoinData(coin, find.id);
      let type = types.get(wanted.sourceKey);
      if (!type) {
        type = wanted;
        tx.objectStore('coinTypes').put(type);
        types.set(type.sourceKey, type);
        createdTypes = true;
      }
      let changed = false;
      if (isAbsent(find.coinTypeId)) {
        find.coinTypeId = type.id;
        changed = true;
      }
      for (const [actual, field] of ACTUAL_MEASUREMENTS) {
        if (find[actual] === undefined && coin[field] !== undefined) {
          find[actual] = coin[field];
          changed = true;
        }
      }
      if (changed) {
        tx.objectStore('funds').put(find);
        linked.push(find);
      }
    }
    return { finds: linked, coinTypes: createdTypes };
  });
}

const hasPicture = (row) => row?.blob instanceof Blob || row?.blob instanceof ArrayBuffer || ArrayBuffer.isView(row?.blob);

// Older coin pictures belonged to finds; each Coin type now keeps one obverse and one reverse.
async function migrateCoinImages(db) {
  const hooks = storageHooks();
  const { rows, types } = await transaction(db, ['coinImages', 'funds', 'coinTypes'], 'readonly', async (tx) => {
    const all = await getAll(tx, 'coinImages');
    if (!all.length || !all.some((row) => isAbsent(row.coinTypeId) || !isAbsent(row.fundId))) return { rows: [], types: [] };
    const funds = new Map((await getAll(tx, 'funds')).map((find) => [find.id, find]));
    const bySourceId = new Map((await getAll(tx, 'coinTypes')).map((type) => [String(type.sourceId ?? ''), type.id]));
    const mapped = all.map((row) => {
      if (!isAbsent(row.coinTypeId)) return row.coinTypeId;
      const fromFind = funds.get(row.fundId)?.coinTypeId;
      if (!isAbsent(fromFind)) return fromFind;
      const number = row.numistaId ?? row.coinLegacyId;
      return isAbsent(number) ? null : (bySourceId.get(String(number)) ?? null);
    });
    return { rows: all, types: mapped };
  });
  if (!rows.length) return;

  const readable = await hooks.readPictures(rows, 'coin');
  const kept = [];
  const canonical = new Map();
  const superseded = [];
  rows.forEach((row, i) => {
    if (isAbsent(types[i])) {
      kept.push(row);
      return;
    }
    const pair = `${types[i]}\u0000${coinImageRole(row)}`;
    if (!canonical.has(pair) && hasPicture(readable[i])) canonical.set(pair, canonicalCoinImageRow(readable[i], types[i]));
    else superseded.push(row);
  });
  if (!canonical.size) return;

  const canonicalRows = [...canonical.values()];
  const storedKept = await hooks.storePictures(canonicalRows, 'coin');
  // Every old row goes from the primary copy, the source of a canonical row included, except
  // those already under a canonical id: that picture was just replaced under the same id, and
  // deleting it would delete the picture the type keeps.
  const canonicalIds = new Set(canonicalRows.map((row) => row.id));
  const keptIds = new Set(kept.map((row) => row.id));
  const replaced = rows.filter((row) => !keptIds.has(row.id) && !canonicalIds.has(row.id));
  for (const row of replaced) {
    try {
      await hooks.deletePicture(row, 'coin');
    } catch {
      console.warn('Altes dupliziertes Münzbild konnte nicht entfernt werden.');
    }
  }
  const finalRows = [...kept, ...canonicalRows.map((row, i) => {
    if (!storedKept[i]) return row;
    const { blob, ...rest } = row;
    return rest;
  })];
  await transaction(db, ['coinImages'], 'readwrite', (tx) => {
    const store = tx.objectStore('coinImages');
    store.clear();
    for (const row of finalRows) store.put(row);
  });
  console.info(`Quarnel Münzbilder auf Münztypen umgestellt: ${rows.length} → ${finalRows.length}.`);
}

// Runs once per page before anything reads the store.
export async function initDB() {
  const db = await database();
  await prepareDefaults(db);
  await transaction(db, ['syncMeta'], 'readwrite', (tx) => readSyncState(tx));
  const folded = await migrateCoinSubCategories(db);
  const linked = await migrateCoinTypes(db);
  // What the migrations changed reaches the primary copy before it refills the working copy, so
  // the refill reads it back instead of the older form.
  // A primary copy that cannot take them now keeps the start going: the migrations run again.
  const handOnQuietly = (work) => work().catch((error) => console.warn('[Store] Umstellung nicht übergeben:', logText(error)));
  await handOnQuietly(() => handOnChangedFinds([...folded.finds, ...linked.finds]));
  if (folded.categories) await handOnQuietly(() => handOnData('category', null));
  if (linked.coinTypes) await handOnQuietly(() => handOnData('coinType', null));
  await storageHooks().refillAtStart();
  if (!isDriveMaster()) await migrateCoinImages(db);
  await storageHooks().afterInit();
  return db;
}

// Tells the page that the store can be used.
export function announceDbReady(target = globalThis) {
  target.__quarnelDbReady = true;
  if (typeof target.dispatchEvent === 'function' && typeof Event === 'function') {
    target.dispatchEvent(new Event(PAGE_EVENTS.dbReady));
  }
}
