// The working cache of Google Drive as the data store while it is not proven against Drive: its
// finds, pictures and master data are emptied, so that a possibly outdated copy is never shown.
import { database, transaction } from './db-core.js';

export const UNVERIFIED_STORES = Object.freeze(['funds', 'images', 'coinImages', 'categories', 'owners', 'coinTypes']);

export async function hideUnverifiedCache() {
  const db = await database();
  await transaction(db, UNVERIFIED_STORES, 'readwrite', (tx) => {
    for (const name of UNVERIFIED_STORES) tx.objectStore(name).clear();
  });
}
