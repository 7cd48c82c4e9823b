// The device folder's answer to the store: the storage hooks it installs while it is the
// primary copy.
import { readWorkingSyncState, setStorageHooks, storageHooks } from '../store/index.js';
import { logText } from '../records/index.js';
import { announce, canWrite, current, hasPermission, images, workingFinds } from './folder-state.js';
import { canRefillFromFolder, refillWorkingCopy } from './folder-refill.js';
import { flushFolderWrites, queue } from './folder-writes.js';
import { ensureBatchMaster } from './fund-batches.js';
import { addPending, dropPending } from './storage-meta.js';

// Walk changes by journal kind: the raw track travels only when it was archived. A track change
// always follows its Walk's change, whose journal entry holds the track already.
const WALK_KINDS = Object.freeze({ fundgang: 'walk', fundgangTrack: null, fundgangRawTrack: 'walkRaw' });

const hooks = {
  mode: 'folder',
  async storePictures(rows, kind) {
    const withPictures = rows.map((row) => row?.blob instanceof Blob);
    if (!withPictures.some(Boolean)) return rows.map(() => false);
    const pictures = rows.filter((row, i) => withPictures[i]);
    if (await canWrite()) {
      try {
        // The file and the index entry are on disk before the save returns: the working copy
        // alone is no safe place, the engine may drop it after a crash.
        await images.storeMany(kind, pictures);
        await dropPending(pictures.map((row) => ({ type: 'picture', kind, id: row.id })));
        return withPictures;
      } catch (error) {
        console.error('Quarnel Geräteordner: Bild konnte nicht gespeichert werden.', logText(error));
      }
    }
    // The picture stays in the working copy's row until the folder takes it.
    for (const row of pictures) await addPending({ type: 'picture', kind, id: row.id });
    announce();
    return rows.map(() => false);
  },
  async readPictures(rows, kind) {
    const { root, linkBlock } = current;
    if (!root || linkBlock || !(await hasPermission(root, 'read'))) return rows;
    try {
      return await images.readMany(kind, rows);
    } catch {
      return rows;
    }
  },
  async deletePicture(row, kind) {
    if (await canWrite()) {
      try {
        await images.remove(kind, row.id);
        return;
      } catch (error) {
        console.error('Quarnel Geräteordner: Bild konnte nicht entfernt werden.', logText(error));
      }
    }
    await addPending({ type: 'deletePicture', kind, id: row.id });
  },
  // The save returns once its find is in the folder (when the folder can be written now), not
  // only in the working copy: the engine may discard its whole database after a crash.
  async fundChanged(id) {
    await queue.hand('find', [{ type: 'fund', id: String(id) }]);
  },
  async fundsChanged(ids) {
    await queue.hand('find', ids.map((id) => ({ type: 'fund', id: String(id) })));
  },
  // The data write reads the working copy when it starts, so requests made before share it. The
  // change is in the folder (or pending) when this returns: the working copy alone is no safe place.
  async dataChanged(kind, id) {
    // Pictures reach the folder through the picture hooks; the data files do not hold them.
    if (kind === 'image' || kind === 'coinImage') return;
    // A walk change returns once the walk journal in the folder holds it.
    if (kind in WALK_KINDS) {
      if (WALK_KINDS[kind]) await queue.hand('walks', [{ type: WALK_KINDS[kind], id: String(id) }]);
      return;
    }
    await queue.schedule('data', { type: 'data' });
  },
  async waitForPendingFundWrites() {
    await flushFolderWrites();
  },
  async refillAtStart() {
    const result = await refillWorkingCopy();
    if (result.error) console.error('[Geräteordner] Auffüllen fehlgeschlagen:', logText(result.error));
  },
  canRefillFromPrimary: canRefillFromFolder,
  // A folder of the old single-file layout moves to batches once the page has settled.
  async afterInit() {
    setTimeout(() => {
      queue.inChain('find', async () => {
        if (!(await canWrite())) return;
        try {
          await ensureBatchMaster(current.root, { workingFinds, state: await readWorkingSyncState() });
        } catch (error) {
          console.warn('Quarnel 200er-Fundmigration wird später erneut versucht.', logText(error));
        }
      });
    }, 1200);
  },
};

// Installs the folder's hooks while it is the primary copy, and takes them away otherwise (those
// of another primary copy stay).
export function installFolderHooks(on = current.enabled) {
  if (on) setStorageHooks(hooks);
  else if (storageHooks().mode === 'folder') setStorageHooks(null);
}
