// The complete set of data files besides the finds: Coin types, categories, Owners, settings,
// the revision and the data manifest.
import { writeJsonVerified } from './folder-files.js';
import { BATCH_SIZE, writeRevision } from './fund-batches.js';

export const DATA_FILES = ['coin-types.json', 'categories.json', 'owners.json', 'settings.json', 'funds/', 'funds-manifest.json', 'revision.json'];

// Writes every data file from the given records (all verified).
export async function writeDataFiles(root, { coinTypes, categories, owners, settings, syncState, fundCount }) {
  const now = new Date().toISOString();
  const list = (format, items) => ({ format, version: 1, createdAt: now, items });
  await writeJsonVerified(root, 'Quarnel/data/coin-types.json', list('quarnel-coin-types', coinTypes));
  await writeJsonVerified(root, 'Quarnel/data/categories.json', list('quarnel-categories', categories));
  await writeJsonVerified(root, 'Quarnel/data/owners.json', list('quarnel-owners', owners));
  await writeJsonVerified(root, 'Quarnel/data/settings.json', {
    format: 'quarnel-settings', version: 1, createdAt: now, value: { ...settings, storageMode: 'folder' },
  });
  const revision = await writeRevision(root, syncState, { fullWrite: true });
  await writeJsonVerified(root, 'Quarnel/data-manifest.json', {
    format: 'quarnel-folder-data', version: 3, createdAt: now, updatedAt: now, source: 'folder-primary',
    fundStorage: 'batches-200', fundBatchSize: BATCH_SIZE, revision,
    counts: { funds: fundCount ?? 0, coinTypes: coinTypes.length, categories: categories.length, owners: owners.length },
    files: DATA_FILES,
  });
}

// The data files as the refill needs them; a missing or foreign file counts as empty.
export function itemsOf(document, format) {
  return document?.format === format && Array.isArray(document.items) ? document.items : [];
}
