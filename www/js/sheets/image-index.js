// The picture index of the data workbook: find pictures in the tab "Bilder", one row each, and
// coin pictures in the columns of their coin type's row. Rows go through the row operations, so a
// row another device moved is found again by its id before it is overwritten or deleted.
import { message } from '../i18n/index.js';
import { columnLetter, tabRange } from './row-layout.js';
import { writeTables } from './table-writes.js';
import {
  checkImageEntry, coinImageId, coinImagesOfTypes, coinImageSaveRole, COIN_IMAGE_ROLES, IMAGE_INDEX_HEADER, IMAGES_TAB, imageHeaderSchema,
  imageIndexEntry, imageIndexRow, KINDS, readImageIndexRow, withCoinImage,
} from './workbook-tabs.js';

// "Bilder" as a kind of the row operations: its fixed header has every field an entry has.
export const IMAGES_KIND = Object.freeze({ name: 'images', tab: IMAGES_TAB });
const ORDER_COLUMN = columnLetter(IMAGE_INDEX_HEADER.indexOf('order') + 1);

const present = (value) => value !== undefined && value !== null && value !== '';

// An entry as the row operations store it: every field of the header, empty ones left out.
function storedEntry(entry) {
  return Object.fromEntries(IMAGE_INDEX_HEADER.map((field) => [field, entry[field]]).filter(([, value]) => present(value)));
}

// ctx: { client, id(), grid(tab), readTabs(), rows, queue: { save(kindName, record), flush() }, now() }.
export function createImageIndex(ctx) {
  const { client } = ctx;
  let prepared = null; // the preparation of "Bilder", once per page life
  let cache = null; // { entries: Map id → entry }

  // "Bilder" exists, with its header (completed when a proper beginning of it stands there). The
  // restore writes the header itself and asks for the tab only.
  async function prepareNow({ writeHeader }) {
    const id = await ctx.id();
    if (!ctx.grid(IMAGES_TAB)) {
      const lookup = async () => ((await ctx.readTabs()).has(IMAGES_TAB) ? { done: true, value: null } : { done: false });
      await client.batchUpdate(id, [{ addSheet: { properties: { title: IMAGES_TAB } } }], { checkWrite: lookup });
      await ctx.readTabs();
      if (!ctx.grid(IMAGES_TAB)) throw new Error(message('sheets.imagesTabFailed'));
    }
    const answer = await client.getValues(id, tabRange(IMAGES_TAB, '1:1'));
    if (imageHeaderSchema(answer?.values?.[0]) === 'write' && writeHeader) {
      await client.update(id, tabRange(IMAGES_TAB, `A1:${columnLetter(IMAGE_INDEX_HEADER.length)}1`), [[...IMAGE_INDEX_HEADER]]);
    }
  }

  function prepare({ writeHeader = true } = {}) {
    if (!writeHeader) return prepareNow({ writeHeader });
    prepared ??= prepareNow({ writeHeader }).catch((error) => {
      prepared = null;
      throw error;
    });
    return prepared;
  }

  async function entries({ refresh = false } = {}) {
    if (cache && !refresh) return cache.entries;
    await prepare();
    const table = await ctx.rows.readTab(IMAGES_KIND);
    const found = new Map();
    for (const record of table.records) {
      const entry = readImageIndexRow(imageIndexRow(record));
      found.set(entry.id, entry);
    }
    cache = { entries: found };
    return found;
  }

  return {
    prepare,
    async readFundImages({ refresh = false } = {}) {
      return [...(await entries({ refresh })).values()].map((entry) => ({ ...entry }));
    },

    // Every find picture at once; nothing is written unless every entry is complete.
    async replaceFundImages(images) {
      const list = (images ?? []).map((image) => checkImageEntry(imageIndexEntry(image)));
      await prepare();
      await writeTables({ client, spreadsheetId: await ctx.id(), grid: ctx.grid,
        tables: [{ tab: IMAGES_TAB, values: [[...IMAGE_INDEX_HEADER], ...list.map(imageIndexRow)] }] });
      ctx.rows.forget(IMAGES_KIND);
      cache = { entries: new Map(list.map((entry) => [entry.id, entry])) };
      return list.length;
    },

    // A new entry is appended, a known one merged with the new fields and written in its row.
    async saveFundImage(image) {
      const entry = imageIndexEntry(image);
      if (!present(entry.id) || !present(entry.fundId) || !present(entry.file)) throw new Error(message('sheets.imageEntryIncompleteBare'));
      const known = await entries();
      const before = known.get(entry.id);
      if (before && !ctx.rows.rowNumbers(IMAGES_KIND).has(entry.id)) throw new Error(message('sheets.imageRowMissing', { id: entry.id }));
      const merged = before ? { ...before, ...storedEntry(entry) } : entry;
      await ctx.rows.saveRecord(IMAGES_KIND, storedEntry(merged));
      known.set(entry.id, merged);
      return { ...merged };
    },

    async deleteFundImage(id) {
      const key = String(id ?? '').trim();
      const known = await entries();
      const deleted = await ctx.rows.deleteRecord(IMAGES_KIND, key);
      known.delete(key);
      return deleted;
    },

    // New orders of known pictures in one request: the order column of each row, by the rows
    // column A shows now; unknown ids are left out.
    async setFundImageOrders(orders) {
      const known = await entries();
      const rows = await ctx.rows.keyRows(IMAGES_KIND);
      const data = [];
      for (const { id, order } of orders ?? []) {
        const key = String(id ?? '');
        const row = rows.get(key);
        if (!known.has(key) || !row) continue;
        const value = Number(order) || 0;
        data.push({ range: tabRange(IMAGES_TAB, `${ORDER_COLUMN}${row}`), values: [[value]] });
        known.get(key).order = value;
      }
      if (data.length) await client.batchUpdateValues(await ctx.id(), data);
      return data.length;
    },

    async readCoinImages() {
      const { records } = await ctx.rows.readTab(KINDS.coinTypes);
      return coinImagesOfTypes(records);
    },

    // A coin picture goes into its type's columns; the type row is saved through the record queue.
    async saveCoinImage(image) {
      const typeId = String(image?.coinTypeId ?? '').trim();
      if (!typeId) throw new Error(message('sheets.coinImageNoType'));
      const { records } = await ctx.rows.readTab(KINDS.coinTypes);
      const type = records.find((record) => String(record.id) === typeId);
      if (!type) throw new Error(message('sheets.coinTypeNotFound', { id: typeId }));
      const role = coinImageSaveRole(image);
      const updated = { ...withCoinImage(type, role, image), updatedAt: ctx.now().toISOString() };
      await ctx.queue.save('coinTypes', updated);
      await ctx.queue.flush();
      return coinImagesOfTypes([updated]).find((entry) => entry.role === role) ?? null;
    },

    // Returns whether a picture was taken out of a coin type.
    async deleteCoinImage(id) {
      const wanted = String(id ?? '');
      const { records } = await ctx.rows.readTab(KINDS.coinTypes);
      for (const type of records) {
        for (const [role, { prefix }] of Object.entries(COIN_IMAGE_ROLES)) {
          if (type[`${prefix}Id`] !== wanted && coinImageId(type.id, role) !== wanted) continue;
          if (!present(type[`${prefix}File`]) && !present(type[`${prefix}Id`])) continue;
          await ctx.queue.save('coinTypes', { ...withCoinImage(type, role, null), updatedAt: ctx.now().toISOString() });
          await ctx.queue.flush();
          return true;
        }
      }
      return false;
    },

    clearCache() {
      cache = null;
    },
    // A new workbook or connection: "Bilder" is prepared again.
    forget() {
      cache = null;
      prepared = null;
    },
  };
}
