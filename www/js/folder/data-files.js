// The complete set of data files besides the finds: Coin types, categories, Owners, settings,
// the revision and the data manifest, written together and read for the refill.
import { message } from '../i18n/index.js';
import { readJson, writeJsonVerified } from './folder-files.js';
import { DATA_LISTS, FORMATS, PATHS } from './folder-layout.js';
import { BATCH_SIZE, writeRevision } from './fund-batches.js';
import { isUsableKey } from './invalid-keys.js';

export const DATA_FILES = ['coin-types.json', 'categories.json', 'owners.json', 'settings.json', 'funds/', 'funds-manifest.json', 'revision.json'];

// Writes every data file from the given records (all verified).
export async function writeDataFiles(root, { coinTypes, categories, owners, settings, syncState, fundCount }) {
  const now = new Date().toISOString();
  const lists = { coinTypes, categories, owners };
  for (const { store, path, format, version } of DATA_LISTS) {
    await writeJsonVerified(root, path, { format, version, createdAt: now, items: lists[store] });
  }
  await writeJsonVerified(root, PATHS.settings, {
    ...FORMATS.settings, createdAt: now, value: { ...settings, storageMode: 'folder' },
  });
  const revision = await writeRevision(root, syncState, { fullWrite: true });
  await writeJsonVerified(root, PATHS.dataManifest, {
    ...FORMATS.dataManifest, createdAt: now, updatedAt: now, source: 'folder-primary',
    fundStorage: 'batches-200', fundBatchSize: BATCH_SIZE, revision,
    counts: { funds: fundCount ?? 0, coinTypes: coinTypes.length, categories: categories.length, owners: owners.length },
    files: DATA_FILES,
  });
}

// The data files as the refill needs them; a missing or foreign file counts as empty.
export function itemsOf(document, format) {
  return document?.format === format && Array.isArray(document.items) ? document.items : [];
}

// The folder's Coin types, categories and Owners. A damaged file stops the caller; a missing one
// counts as empty only when the data manifest does not say it held something.
export async function readDataLists(root) {
  const listed = (await readJson(root, PATHS.dataManifest).catch(() => null))?.counts ?? {};
  const lists = {};
  for (const { store, file, path, format } of DATA_LISTS) {
    const document = await readJson(root, path);
    if (document === undefined || (document !== null && document.format !== format)) {
      throw new Error(message('folder.jsonCheckFailed', { name: file }));
    }
    if (document === null && (listed[store] ?? 0) > 0) throw new Error(message('folder.readFailed', { path: file, reason: store }));
    lists[store] = itemsOf(document, format);
  }
  return lists;
}

// The records without a usable id in the folder's data files: the working copy cannot hold them,
// and every rewrite of their file keeps them (a file that cannot be read has none to keep: the
// refill stops on it before anything is written).
export async function recordsSetAside(root) {
  const aside = {};
  for (const { store, path, format } of DATA_LISTS) {
    const document = await readJson(root, path).catch(() => null);
    aside[store] = itemsOf(document, format).filter((row) => !isUsableKey(row?.id));
  }
  return aside;
}
