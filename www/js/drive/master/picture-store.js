// Pictures with Google Drive as the data store: their bytes live only in Drive (fund-images/,
// coin-images/), their index in the workbook; the working cache keeps the file name and size. A
// picture is read from Drive whenever it is shown; a failed read marks the row instead of raising.
import { message } from '../../i18n/index.js';
import { PAGE_EVENTS } from '../../page-events.js';
import { logText } from '../../records/index.js';

export const IMAGE_READ_ERROR_EVENT = PAGE_EVENTS.driveImageReadError;
const FOLDERS = { fund: 'fund-images', coin: 'coin-images' };
const NAME_LIMIT = 180;

// A new file's name: the id with every run of other characters than ASCII letters, digits, ".",
// "_" and "-" made "_", at most 180 characters, and the extension of its type.
export function pictureFileName(id, mimeType) {
  const safe = String(id ?? '').replace(/[^A-Za-z0-9._-]+/g, '_').slice(0, NAME_LIMIT) || 'image';
  const type = String(mimeType ?? '').toLowerCase();
  const ext = ['png', 'webp', 'gif'].find((word) => type.includes(word)) ?? 'jpg';
  return `${safe}.${ext}`;
}

const present = (value) => value !== undefined && value !== null && value !== '';
const bytesOf = (row) => [row?.blob, row?.file, row?.data].find((value) => value instanceof Blob) ?? null;
const fileOf = (row) => [row?.driveFile, row?.folderFile, row?.file, row?.fileName].find((value) => typeof value === 'string' && value) ?? '';

// deps: { workbook, files (the Drive file layer), connected(), pending: { record(action, id, count) },
// commitCoin(change, count), pictureSaved(fundId), dispatch(name, detail) }.
export function createPictureStore(deps) {
  function needConnection() {
    if (!deps.connected()) throw new Error(message('drive.notConnected'));
  }

  async function storeOne(row, kind) {
    const blob = bytesOf(row);
    if (!blob) throw new Error(message('drive.pictureWithoutBytes'));
    const coin = kind === 'coin';
    const entries = coin ? await deps.workbook.readCoinImages() : await deps.workbook.readFundImages();
    const same = entries.find((entry) => entry.id === row.id)
      ?? (coin ? entries.find((entry) => entry.coinTypeId === row.coinTypeId && entry.role === row.role) : null);
    const file = same?.file ? String(same.file).split('/').pop() : pictureFileName(row.id, blob.type || row.mimeType);
    await deps.files.writeBlob(`${FOLDERS[kind]}/${file}`, blob);
    const fields = { ...row };
    delete fields.blob;
    delete fields.data;
    const entry = { ...fields, file, size: blob.size, mimeType: blob.type || row.mimeType || '', driveFile: file, driveSize: blob.size,
      order: Number(row.order) || 0 };
    if (coin) await deps.workbook.saveCoinImage(entry);
    else await deps.workbook.saveFundImage(entry);
    // The cache's row names the Drive file; its bytes are not kept.
    Object.assign(row, { driveFile: file, folderFile: file, driveSize: blob.size, mimeType: entry.mimeType });
    const count = entries.length + (same ? 0 : 1);
    if (coin) deps.commitCoin({ kind: 'coinImage', action: 'save', id: row.id }, count);
    else {
      deps.pending.record('save', row.id, count);
      deps.pictureSaved?.(row.fundId);
    }
  }

  async function readOne(row, kind) {
    try {
      needConnection();
      const entries = kind === 'coin' ? await deps.workbook.readCoinImages() : await deps.workbook.readFundImages();
      const entry = entries.find((candidate) => candidate.id === row.id) ?? null;
      const file = fileOf(row) || entry?.file || '';
      if (!file) throw new Error(message('drive.pictureWithoutFile', { id: row.id }));
      const expected = Number(entry?.size ?? row.driveSize ?? row.size) || 0;
      const blob = await deps.files.readImage(`${FOLDERS[kind]}/${String(file).split('/').pop()}`, expected);
      if (!blob.size) throw new Error(message('drive.pictureEmpty', { file }));
      if (expected > 0 && blob.size !== expected) throw new Error(message('drive.pictureSize', { file, actual: blob.size, expected }));
      return { ...row, ...(entry ?? {}), blob, mimeType: blob.type || entry?.mimeType || row.mimeType || '', driveImageError: null };
    } catch (error) {
      const text = error?.message ?? String(error);
      deps.dispatch(IMAGE_READ_ERROR_EVENT, { kind, id: row.id, driveFile: fileOf(row), message: text });
      return { ...row, driveImageError: text };
    }
  }

  return {
    // Returns, per row, whether Drive now holds its picture (rows without bytes: an order change).
    async storePictures(rows, kind) {
      needConnection();
      const out = [];
      const orders = [];
      for (const row of rows) {
        if (bytesOf(row)) {
          await storeOne(row, kind);
          out.push(true);
        } else {
          if (kind === 'fund' && present(row?.id)) orders.push({ id: row.id, order: Number(row.order) || 0 });
          out.push(false);
        }
      }
      if (orders.length) {
        await deps.workbook.setFundImageOrders(orders);
        deps.pending.record('reorder', orders[0].id, (await deps.workbook.readFundImages()).length);
      }
      return out;
    },

    // Read one after another: many pictures at once would hold many in memory.
    async readPictures(rows, kind) {
      const out = [];
      for (const row of rows) out.push(present(row?.driveFile) || present(row?.folderFile) || !bytesOf(row) ? await readOne(row, kind) : row);
      return out;
    },

    async deletePicture(row, kind) {
      needConnection();
      const coin = kind === 'coin';
      const entries = coin ? await deps.workbook.readCoinImages() : await deps.workbook.readFundImages();
      const entry = entries.find((candidate) => candidate.id === row.id);
      if (!entry) return;
      try {
        await deps.files.delete(`${FOLDERS[kind]}/${String(entry.file).split('/').pop()}`);
      } catch (error) {
        console.warn('[Drive] Bilddatei nicht gelöscht:', logText(error));
      }
      if (coin) {
        await deps.workbook.deleteCoinImage(row.id);
        deps.commitCoin({ kind: 'coinImage', action: 'delete', id: row.id }, Math.max(0, entries.length - 1));
      } else {
        await deps.workbook.deleteFundImage(row.id);
        deps.pending.record('delete', row.id, Math.max(0, entries.length - 1));
      }
    },
  };
}
