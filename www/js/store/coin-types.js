// Coin types beyond saving and deleting a single row: linking a find to a type, the repair pass
// that turns older per-find coin data into types and links, and the central deletion of a type.
import { message } from '../i18n/index.js';
import {
  assertOwnData, coinTypeLookupKey, findLinkedToCoinType, hasCoinData, isAbsent, logText, nowIso,
  repairCoinLink,
} from '../records/index.js';
import { database, getAll, getOne, request, transaction } from './db-core.js';
import { commitJournalled, handOnChangedFinds, handOnData } from './change-log.js';
import { deleteCoinType, saveFund } from './db.js';
import { deleteCoinImage } from './db-images.js';
import { isLocalMaster } from './storage-context.js';
import { storageHooks } from './storage-hooks.js';
import { asChange } from './write-gate.js';

// Links a stored find to a stored Coin type and saves the find (one journal entry). With
// keepMeasured the find's measured values stay even when it was linked to another type.
export async function linkFindToCoinType(findId, coinTypeId, { keepMeasured = false } = {}) {
  const { find, type } = await transaction(await database(), ['funds', 'coinTypes'], 'readonly', async (tx) => ({
    find: await getOne(tx, 'funds', findId),
    type: await getOne(tx, 'coinTypes', coinTypeId),
  }));
  if (!type) throw new Error(message('coinTypes.notFound'));
  if (!find) throw new Error(message('find.notFound'));
  return saveFund(findLinkedToCoinType(find, type, { keepMeasured }));
}

// Reads and rewrites in one transaction, so a find edited meanwhile is never overwritten with
// what it was before. Types and finds get no journal entries: like the migrations at start this
// only gives older data its present form; the primary copy is told of every change.
const repairAll = asChange(async () => {
  const hooks = storageHooks();
  const now = nowIso();
  const done = await transaction(await database(), ['funds', 'coinTypes'], 'readwrite', async (tx) => {
    const types = new Map();
    const byId = new Map();
    for (const type of await getAll(tx, 'coinTypes')) {
      types.set(coinTypeLookupKey(type), type);
      byId.set(type.id, type);
    }
    const savedTypes = new Map();
    const createdIds = new Set();
    const finds = [];
    let links = 0;
    for (const stored of await getAll(tx, 'funds')) {
      if (!hasCoinData(stored)) continue;
      const result = repairCoinLink(stored, types, byId, now);
      if (result.typeCreated) createdIds.add(result.type.id);
      if (result.typeCreated || result.typeChanged) savedTypes.set(result.type.id, { ...result.type, updatedAt: now });
      if (result.findChanged) finds.push(result.find);
      if (result.linkChanged) links += 1;
    }
    const typeRows = [...savedTypes.values()];
    hooks.checkRecords('coinType', typeRows);
    hooks.checkRecords('fund', finds);
    for (const type of typeRows) tx.objectStore('coinTypes').put(type);
    for (const find of finds) tx.objectStore('funds').put(find);
    const created = [...savedTypes.keys()].filter((id) => createdIds.has(id)).length;
    return { links, created, updated: typeRows.length - created, finds, types: typeRows };
  });
  await handOnChangedFinds(done.finds);
  for (const type of done.types) await handOnData('coinType', type.id);
  return done;
});

// The repair pass at start. Only where this database is the master: the Drive working cache is
// what the workbook holds. Returns the counts, or null when it did not run or failed.
export async function repairCoinTypes() {
  if (!isLocalMaster()) return null;
  try {
    const { links, created, updated } = await repairAll();
    if (links || created || updated) {
      console.info(`Quarnel Münztypen repariert: ${links} Verknüpfungen, ${created} neue, ${updated} ergänzte Münztypen.`);
    }
    return { links, created, updated };
  } catch (error) {
    console.error('Quarnel Münztyp-Reparatur fehlgeschlagen:', logText(error));
    return null;
  }
}

export const COIN_TYPE_REPAIR_DELAY_MS = 300;
let repairTimer = null;

// Runs the repair pass once, a moment after the page has started; a restart of the page in place
// replaces a pass that has not run yet.
export function scheduleCoinTypeRepair(delay = COIN_TYPE_REPAIR_DELAY_MS) {
  if (repairTimer !== null) clearTimeout(repairTimer);
  return new Promise((resolve) => {
    repairTimer = setTimeout(() => {
      repairTimer = null;
      resolve(repairCoinTypes());
    }, delay);
  });
}

// Step one of the central deletion: the finds lose the link and the type's description, and keep
// what was measured on the coin itself. One journal entry per find.
const unlinkFinds = asChange(async (coinTypeId) => {
  const now = nowIso();
  const { result } = await commitJournalled(['funds'], async (tx) => {
    const linked = await request(tx.objectStore('funds').index('coinTypeId').getAll(coinTypeId));
    const rows = linked.map((find) => {
      const row = { ...find, coinTypeId: null, updatedAt: now };
      delete row.coinData;
      delete row.numista;
      return row;
    });
    storageHooks().checkRecords('fund', rows);
    for (const row of rows) tx.objectStore('funds').put(row);
    return { result: rows, changes: rows.map((row) => ({ kind: 'fund', action: 'save', id: row.id })) };
  });
  return result;
});

// Deletes a Coin type with everything that hangs on it: the finds first, then its pictures, then
// the type. Each step is committed on its own, so an interruption leaves at worst a type without
// finds (and perhaps without pictures), which a second deletion removes.
export async function deleteCoinTypeCentrally(coinTypeId) {
  assertOwnData(coinTypeId);
  if (isAbsent(coinTypeId)) throw new Error(message('coinTypes.notFound'));
  const finds = await unlinkFinds(coinTypeId);
  const pictures = await transaction(await database(), ['coinImages'], 'readonly',
    (tx) => request(tx.objectStore('coinImages').index('coinTypeId').getAllKeys(coinTypeId)));
  for (const id of pictures) await deleteCoinImage(id);
  await deleteCoinType(coinTypeId, { trackChange: true });
  return { finds: finds.length, pictures: pictures.length };
}
