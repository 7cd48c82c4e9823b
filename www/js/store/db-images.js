// Pictures of finds and reference pictures of Coin types. Where a primary copy keeps the
// pictures, rows are stored without them and filled in again when read.
import {
  assertOwnData, byOrder, canonicalCoinImageId, coinImageRole, findCameraPicture, isAbsent, isCameraPictureOf,
  makeUUID,
} from '../records/index.js';
import { database, getOne, request, transaction } from './db-core.js';
import { commitJournalled, recordChange } from './change-log.js';
import { storageHooks } from './storage-hooks.js';
import { asChange } from './write-gate.js';

const PICTURE_FIELDS = ['blob'];

function withoutPicture(row) {
  const copy = { ...row };
  for (const field of PICTURE_FIELDS) delete copy[field];
  return copy;
}

async function readRows(storeName, work) {
  return transaction(await database(), [storeName], 'readonly', (tx) => work(tx.objectStore(storeName)));
}

let lastContentVersion = 0;
// Strictly greater than every version handed out before in this run.
export function nextContentVersion() {
  lastContentVersion = Math.max(Date.now(), lastContentVersion + 1);
  return new Date(lastContentVersion).toISOString();
}

// Images of finds

export async function getImage(id) {
  const row = await readRows('images', (store) => request(store.get(id)));
  return row ? (await storageHooks().readPictures([row], 'fund'))[0] : null;
}

export async function getImagesForFund(fundId) {
  const rows = await readRows('images', (store) => request(store.index('fundId').getAll(fundId)));
  return (await storageHooks().readPictures(rows, 'fund')).sort(byOrder);
}

export async function getAllImages() {
  return storageHooks().readPictures(await readRows('images', (store) => request(store.getAll())), 'fund');
}

export async function getAllImageMetadata() {
  return (await readRows('images', (store) => request(store.getAll()))).map(withoutPicture);
}

export async function getShareFundImageMetadata(fundIds) {
  const rows = await readRows('images', (store) =>
    Promise.all([...new Set(fundIds)].map((id) => request(store.index('fundId').getAll(id)))));
  return rows.flat().map(withoutPicture);
}

// Where a new picture goes among the find's pictures: directly before the camera picture.
// Returns the rows to write, the camera picture's new order first when it changes.
async function placeNewPicture(image) {
  if (isAbsent(image.fundId) || isAbsent(image.id)) return [image];
  return transaction(await database(), ['funds', 'images'], 'readonly', async (tx) => {
    if (await getOne(tx, 'images', image.id)) return [image];
    const find = await getOne(tx, 'funds', image.fundId);
    if (isCameraPictureOf(find, image)) return [{ ...image, sourceImage: 'vuroro' }];
    const pictures = (await request(tx.objectStore('images').index('fundId').getAll(image.fundId))).sort(byOrder);
    const camera = findCameraPicture(find, pictures);
    if (!camera) return [image];
    const others = pictures.length - 1;
    const rows = [{ ...image, order: others }];
    if (camera.order !== others + 1) rows.unshift({ ...camera, order: others + 1 });
    return rows;
  });
}

// Stores image rows after handing their pictures to the primary copy, one journal entry each.
async function storeImageRows(rows) {
  const kept = await storageHooks().storePictures(rows, 'fund');
  const stored = rows.map((row, i) => (kept[i] ? withoutPicture(row) : row));
  await commitJournalled(['images'], (tx) => {
    for (const row of stored) tx.objectStore('images').put(row);
    return { changes: stored.map((row) => ({ kind: 'image', action: 'save', id: row.id, findId: row.fundId })) };
  });
  return stored;
}

export const saveImage = asChange(async (image) => {
  assertOwnData(image);
  const version = nextContentVersion();
  const rows = (await placeNewPicture(image)).map((row) =>
    (row.id === image.id ? { ...row, shareContentVersion: version, updatedAt: version } : row));
  const stored = await storeImageRows(rows);
  return stored[stored.length - 1];
});

export const deleteImage = asChange(async (id) => {
  assertOwnData(id);
  const row = await readRows('images', (store) => request(store.get(id)));
  if (row) await storageHooks().deletePicture(row, 'fund');
  await transaction(await database(), ['images'], 'readwrite', (tx) => {
    tx.objectStore('images').delete(id);
  });
  return recordChange('image', 'delete', id, { findId: row?.fundId });
});

export async function setFundImageOrders(entries) {
  const valid = (entries ?? []).filter((entry) => !isAbsent(entry?.id) && Number.isFinite(entry?.order));
  for (const { id, order } of valid) {
    const image = await getImage(id);
    if (image) await saveImage({ ...image, order });
  }
  return true;
}

// Coin pictures

// The Coin type a coin picture belongs to: its own, that of the find it was imported for, or the
// Numista type with its number.
export async function coinTypeOfRow(tx, row) {
  if (!isAbsent(row.coinTypeId)) return row.coinTypeId;
  if (!isAbsent(row.fundId)) {
    const find = await getOne(tx, 'funds', row.fundId);
    if (!isAbsent(find?.coinTypeId)) return find.coinTypeId;
  }
  const number = row.numistaId ?? row.coinLegacyId;
  if (!isAbsent(number)) {
    const type = await request(tx.objectStore('coinTypes').index('sourceKey').get(`numista:${number}`));
    if (type) return type.id;
  }
  return null;
}

export function canonicalCoinImageRow(row, coinTypeId) {
  if (isAbsent(coinTypeId)) return row;
  const role = coinImageRole(row);
  return { ...row, id: canonicalCoinImageId(coinTypeId, role), coinTypeId, fundId: null, role };
}

export async function getCoinImage(id) {
  const row = await readRows('coinImages', (store) => request(store.get(id)));
  return row ? (await storageHooks().readPictures([row], 'coin'))[0] : null;
}

export async function getCoinImagesForType(coinTypeId) {
  if (isAbsent(coinTypeId)) return [];
  const rows = await readRows('coinImages', (store) => request(store.index('coinTypeId').getAll(coinTypeId)));
  return storageHooks().readPictures(rows, 'coin');
}

export async function getCoinImagesForFund(fundId) {
  const rows = await transaction(await database(), ['funds', 'coinImages'], 'readonly', async (tx) => {
    const find = await getOne(tx, 'funds', fundId);
    const index = tx.objectStore('coinImages').index(isAbsent(find?.coinTypeId) ? 'fundId' : 'coinTypeId');
    return request(index.getAll(isAbsent(find?.coinTypeId) ? fundId : find.coinTypeId));
  });
  return storageHooks().readPictures(rows, 'coin');
}

export async function getAllCoinImages() {
  return storageHooks().readPictures(await readRows('coinImages', (store) => request(store.getAll())), 'coin');
}

export async function getAllCoinImageMetadata() {
  return (await readRows('coinImages', (store) => request(store.getAll()))).map(withoutPicture);
}

export async function getShareCoinImageMetadata(coinTypeIds) {
  const rows = await readRows('coinImages', (store) =>
    Promise.all([...new Set(coinTypeIds)].filter((id) => !isAbsent(id)).map((id) => request(store.index('coinTypeId').getAll(id)))));
  return rows.flat().map(withoutPicture);
}

export const saveCoinImage = asChange(async (row) => {
  assertOwnData(row);
  const coinTypeId = await transaction(await database(), ['funds', 'coinTypes'], 'readonly', (tx) => coinTypeOfRow(tx, row));
  const normalized = { ...canonicalCoinImageRow(row, coinTypeId), shareContentVersion: makeUUID() };
  const [kept] = await storageHooks().storePictures([normalized], 'coin');
  const stored = kept ? withoutPicture(normalized) : normalized;
  await transaction(await database(), ['coinImages'], 'readwrite', (tx) => {
    tx.objectStore('coinImages').put(stored);
  });
  await recordChange('coinImage', 'save', stored.id, { coinTypeId: stored.coinTypeId ?? null, role: coinImageRole(stored) });
  return stored;
});

export const deleteCoinImage = asChange(async (id) => {
  assertOwnData(id);
  const row = await readRows('coinImages', (store) => request(store.get(id)));
  if (row) await storageHooks().deletePicture(row, 'coin');
  await transaction(await database(), ['coinImages'], 'readwrite', (tx) => {
    tx.objectStore('coinImages').delete(id);
  });
  return recordChange('coinImage', 'delete', id, { coinTypeId: row?.coinTypeId ?? null, role: row ? coinImageRole(row) : null });
});
