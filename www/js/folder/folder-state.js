// What the device folder wing shares: the folder in use, whether it is the primary copy, what
// blocks it, its picture store, and who is told when that changes. Only the wing's own modules
// change this state.
import { deviceFolderLinks, hasDesktopHost } from '../host/index.js';
import { message } from '../i18n/index.js';
import { isLocalMaster, readRow, readStores } from '../store/index.js';
import { createImageStore } from './image-store.js';
import { getMeta, setMeta } from './storage-meta.js';

// The working copy's store of each picture kind.
export const STORE_OF = { fund: 'images', coin: 'coinImages' };

// root: the folder's handle; enabled: it is the primary copy; linkBlock: why it is neither read
// nor written now ("" when nothing stops it).
export const current = { root: null, enabled: false, linkBlock: '' };

export const images = createImageStore(async () => current.root, { canWrite: () => canWrite() });

const listeners = new Set();

export function onFolderStateChanged(listener) {
  listeners.add(listener);
}

export function announce() {
  for (const listener of listeners) listener();
}

export async function workingFinds() {
  return (await readStores(['funds'])).funds;
}

export async function storedFolderHandle() {
  if (current.root) return current.root;
  let handle = await getMeta('folderHandle');
  if (!handle) {
    // Older installations kept the handle in the store's settings.
    const old = await readRow('settings', 'quarnel-folder-handle').catch(() => null);
    if (old?.value) {
      handle = old.value;
      await setMeta('folderHandle', handle);
    }
  }
  return handle;
}

export async function hasPermission(handle, mode) {
  try {
    return (await handle?.queryPermission?.({ mode })) === 'granted';
  } catch {
    return false;
  }
}

export async function hasWritePermission(handle = current.root) {
  return hasPermission(handle, 'readwrite');
}

export async function canWrite() {
  const { enabled, linkBlock, root } = current;
  return enabled && !linkBlock && isLocalMaster() && !!root && hasWritePermission(root);
}

// A link under Quarnel/ that leads out of the chosen folder would let a write land, or a delete
// happen, outside it. Only the host sees links and knows the folder's path; while one is there,
// the folder is neither read nor written (changes wait as when access is missing).
// After a grant (granted), the host has seen the folder and must be able to check it; before one
// (a start), it may not know a folder granted by an older version yet, and "Beheben" checks again.
export async function linkLeadingOutside(handle, { granted = true } = {}) {
  if (!hasDesktopHost()) return '';
  const result = await deviceFolderLinks(handle.name);
  const entry = Array.isArray(result?.outside) ? result.outside[0] : null;
  if (entry) return message('folder.linkLeadsOutside', { entry: String(entry) });
  return granted && result?.checked !== true ? message('folder.bannerCheckFailed') : '';
}

// Why the folder is neither read nor written now ("" when nothing stops it).
export function folderBlock() {
  return current.linkBlock;
}

/** The name of the folder that is the primary copy now, or "" when there is none. */
export function activeFolderName() {
  return current.enabled && current.root ? current.root.name : '';
}

export function isFolderPrimaryEnabled() {
  return current.enabled;
}
