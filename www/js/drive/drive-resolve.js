// From paths to Drive items: three caches per page life (path → item; the folders whose complete
// listing is known, with the names that stand there more than once; one pending creation per
// folder path) and the list requests behind them. Drive allows several items of one name in a
// folder; a path that names more than one is refused, never guessed.
import { message } from '../i18n/index.js';
import { GoogleHttpError } from './google-request.js';
import { driveQueryValue, FOLDER_MIME } from './root-binding.js';
import { baseName, drivePathSegments, isAtOrBelow, ITEM_FIELDS, joinPath, listedItem, parentPath } from './drive-paths.js';

const PAGE_SIZE = 1000;

// A lost answer: the request may or may not have reached Drive.
export const answerLost = (error) => error?.name !== 'AbortError' && !(error instanceof GoogleHttpError) && Boolean(error?.cause);

// request: the renewing Google request; driveBase: the Drive API's address; rootId() → the id of
// the Quarnel folder.
export function createDriveResolver({ request, driveBase, rootId }) {
  const items = new Map(); // path → item
  const listed = new Map(); // folder path → names that occur several times in it
  const pending = new Map(); // folder path → its creation (or lookup) under way
  let boundRoot = null;

  function rootItem() {
    const id = rootId();
    if (id !== boundRoot) {
      clear();
      boundRoot = id;
    }
    return { id, name: '', mimeType: FOLDER_MIME };
  }

  function clear() {
    items.clear();
    listed.clear();
    pending.clear();
  }

  // Every child of a folder (name given: only those of that name), over all pages.
  async function listChildren(parentId, name = null) {
    let q = `${driveQueryValue(parentId)} in parents and trashed = false`;
    if (name !== null) q += ` and name = ${driveQueryValue(name)}`;
    const children = [];
    let pageToken = '';
    do {
      const params = new URLSearchParams({ q, spaces: 'drive', fields: `nextPageToken,files(${ITEM_FIELDS})`, pageSize: String(PAGE_SIZE) });
      if (pageToken) params.set('pageToken', pageToken);
      const answer = await request(`${driveBase}/drive/v3/files?${params}`);
      children.push(...(answer?.files ?? []).map(listedItem));
      pageToken = answer?.nextPageToken ?? '';
    } while (pageToken);
    return children;
  }

  // The complete listing of a folder item, remembered for the path.
  async function listFolder(path, folder) {
    const children = await listChildren(folder.id);
    const counts = new Map();
    for (const child of children) counts.set(child.name, (counts.get(child.name) ?? 0) + 1);
    const several = new Set();
    for (const [name, count] of counts) {
      if (count > 1) {
        several.add(name);
        items.delete(joinPath(path, name));
      }
    }
    for (const child of children) if (!several.has(child.name)) items.set(joinPath(path, child.name), child);
    listed.set(path, several);
    return children;
  }

  // The item at a normalised path, or null when absent. cached: false walks without the caches
  // and wants every segment above the last to be a folder.
  async function resolve(path, { cached = true } = {}) {
    const root = rootItem();
    if (path === '') return root;
    if (cached && items.has(path)) return items.get(path);
    let current = root;
    let walked = '';
    const segments = drivePathSegments(path);
    for (const [index, name] of segments.entries()) {
      const parent = walked;
      walked = joinPath(walked, name);
      if (index > 0 && current.mimeType !== FOLDER_MIME) {
        if (!cached) throw new Error(message('drive.notAFolder', { path: parent }));
        return null;
      }
      if (cached && items.has(walked)) {
        current = items.get(walked);
        continue;
      }
      if (cached && listed.has(parent) && !listed.get(parent).has(name)) return null;
      const matches = await listChildren(current.id, name);
      if (matches.length > 1) throw new Error(message('drive.ambiguousPath', { path: walked, n: matches.length }));
      if (!matches.length) return null;
      [current] = matches;
      if (cached) items.set(walked, current);
    }
    return current;
  }

  // Once from the caches; when absent, once more after forgetting the path and its folder's
  // listing, so that what another device made is found.
  async function resolveFresh(path) {
    const found = await resolve(path);
    if (found || path === '') return found;
    forget(path);
    return resolve(path);
  }

  // Forgets a path and everything below it, and the listing of its folder.
  function forget(path) {
    for (const key of [...items.keys()]) if (isAtOrBelow(key, path)) items.delete(key);
    for (const key of [...listed.keys()]) if (isAtOrBelow(key, path)) listed.delete(key);
    listed.delete(parentPath(path));
  }

  function remember(path, item) {
    items.set(path, item);
  }

  function dropListing(path) {
    listed.delete(path);
  }

  // The folder at a path, made where missing, segment by segment; one creation per folder path
  // even when several writes want it at once. createFolder(parentId, name) makes one folder.
  async function ensureFolder(path, createFolder) {
    let current = rootItem();
    let walked = '';
    for (const name of drivePathSegments(path)) {
      const parent = current;
      const parentWalk = walked;
      walked = joinPath(walked, name);
      const key = walked;
      if (!items.has(key)) {
        if (!pending.has(key)) {
          pending.set(key, (async () => {
            if (listed.has(parentWalk) && !listed.get(parentWalk).has(name)) return createFolder(parent.id, name, key);
            const matches = await listChildren(parent.id, name);
            if (matches.length > 1) throw new Error(message('drive.ambiguousFolder', { path: key, n: matches.length }));
            if (matches.length === 1) return matches[0];
            return createFolder(parent.id, name, key);
          })().then((item) => {
            items.set(key, item);
            return item;
          }).finally(() => pending.delete(key)));
        }
        await pending.get(key);
      }
      current = items.get(key) ?? await resolve(key);
      if (!current) throw new Error(message('drive.rootUnknown'));
      if (current.mimeType !== FOLDER_MIME) throw new Error(message('drive.notAFolder', { path: key }));
    }
    return current;
  }

  // Whether a complete listing of the path's folder shows that nothing stands there.
  function knownAbsent(path) {
    const folder = parentPath(path);
    return !items.has(path) && listed.has(folder) && !listed.get(folder).has(baseName(path));
  }

  // A folder just made holds nothing yet: its listing is known.
  function markEmpty(path) {
    listed.set(path, new Set());
  }

  return { clear, listChildren, listFolder, resolve, resolveFresh, forget, remember, dropListing, ensureFolder, markEmpty, knownAbsent };
}
