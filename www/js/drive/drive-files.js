// A small file system in the user's Drive: files and folders by paths below the Quarnel folder,
// read and written as text or bytes, listed, tested and deleted. Every call goes through the
// renewing request. Writes to one path run one after the other; a create whose answer was lost is
// sent again only after looking whether the file came to be, so no file is made twice.
import { isValidFundManifest } from '../folder/index.js';
import { message } from '../i18n/index.js';
import { GoogleHttpError } from './google-request.js';
import { FOLDER_MIME } from './root-binding.js';
import {
  BINARY_MIME, baseName, DRIVE_LAYOUT, ITEM_FIELDS, joinPath, listedItem, normalizeDrivePath, olderBatchName, parentPath, TEXT_MIME,
} from './drive-paths.js';
import { multipartBody, multipartBoundary } from './drive-multipart.js';
import { answerLost, createDriveResolver } from './drive-resolve.js';

// Google takes simple and multipart uploads up to 5 MB; larger ones go by resumable upload.
export const SIMPLE_UPLOAD_LIMIT = 5 * 1024 * 1024;

const encoder = new TextEncoder();

const isFile = (item) => item && item.mimeType !== FOLDER_MIME;

// Newest first, then the larger id: the same choice on every device.
function newestFirst(left, right) {
  const byTime = String(right.modifiedTime ?? '').localeCompare(String(left.modifiedTime ?? ''));
  return byTime || String(right.id).localeCompare(String(left.id));
}

// request: the renewing Google request; driveBase: the Drive API's address (uploads below it);
// connection() → { connected, rootFolderId }.
export function createDriveFiles({ request, driveBase, connection, now = Date.now, random = Math.random }) {
  const resolver = createDriveResolver({ request, driveBase, rootId: () => connection().rootFolderId });
  const writing = new Map(); // path → the last write queued for it

  function ensureAvailable() {
    const { connected, rootFolderId } = connection();
    if (!connected || !rootFolderId) throw new Error(message('drive.notConnected'));
  }

  const available = () => Boolean(connection().connected && connection().rootFolderId);

  const fileAddress = (id, params = '') => `${driveBase}/drive/v3/files/${encodeURIComponent(id)}${params}`;
  const uploadAddress = (id, type) => `${driveBase}/upload/drive/v3/files${id ? `/${encodeURIComponent(id)}` : ''}?uploadType=${type}&fields=${ITEM_FIELDS}`;

  // A create sent once more only when no file of its name stands in the parent by then.
  async function createOnce(parentId, name, send, wanted = isFile) {
    const lookup = async () => {
      const matches = (await resolver.listChildren(parentId, name)).filter(wanted);
      return matches.length ? { done: true, value: matches.sort(newestFirst)[0] } : { done: false };
    };
    try {
      return await send(lookup);
    } catch (error) {
      if (!answerLost(error)) throw error;
      const outcome = await lookup();
      if (outcome.done) return outcome.value;
      return send(lookup);
    }
  }

  async function createFolder(parentId, name, path) {
    const folder = await createOnce(parentId, name, (lookup) => request(`${driveBase}/drive/v3/files?fields=${ITEM_FIELDS}`, {
      method: 'POST',
      headers: { 'Content-Type': TEXT_MIME },
      body: JSON.stringify({ name, mimeType: FOLDER_MIME, parents: [parentId] }),
      checkWrite: lookup,
    }), (item) => item.mimeType === FOLDER_MIME);
    resolver.markEmpty(path);
    return listedItem(folder);
  }

  // A resumable upload in one piece: the session, then the bytes.
  async function resumable({ id = null, metadata, contentType, bytes, checkWrite }) {
    const started = await request(uploadAddress(id, 'resumable'), {
      method: id ? 'PATCH' : 'POST',
      headers: { 'Content-Type': TEXT_MIME, 'X-Upload-Content-Type': contentType, 'X-Upload-Content-Length': String(bytes.length) },
      body: JSON.stringify(metadata),
      as: 'response',
      checkWrite: true,
    });
    const location = started.headers.get('location');
    await started.body?.cancel?.().catch(() => {});
    if (!location) throw new Error(message('drive.uploadNoSession'));
    return request(location, { method: 'PUT', headers: { 'Content-Type': contentType }, body: bytes, checkWrite });
  }

  async function createFile(parentId, name, contentType, bytes) {
    const metadata = { name, parents: [parentId] };
    return listedItem(await createOnce(parentId, name, (lookup) => {
      if (bytes.length > SIMPLE_UPLOAD_LIMIT) return resumable({ metadata, contentType, bytes, checkWrite: lookup });
      const { contentType: bodyType, body } = multipartBody({ boundary: multipartBoundary(now(), random), metadata, contentType, bytes });
      return request(uploadAddress(null, 'multipart'), { method: 'POST', headers: { 'Content-Type': bodyType }, body, checkWrite: lookup });
    }));
  }

  // Replacing content twice leaves the same file: safe to repeat.
  async function replaceContent(id, contentType, bytes) {
    if (bytes.length > SIMPLE_UPLOAD_LIMIT) return listedItem(await resumable({ id, metadata: {}, contentType, bytes, checkWrite: true }));
    return listedItem(await request(uploadAddress(id, 'media'), { method: 'PATCH', headers: { 'Content-Type': contentType }, body: bytes, checkWrite: true }));
  }

  async function writeNow(path, contentType, bytes) {
    // A name missing from the folder's complete listing needs no question to Drive.
    let found = resolver.knownAbsent(path) ? null : await resolver.resolveFresh(path);
    if (found && !isFile(found)) throw new Error(message('drive.notAFolder', { path }));
    if (found) {
      try {
        const item = await replaceContent(found.id, contentType, bytes);
        resolver.remember(path, item);
        return { ...item, created: false };
      } catch (error) {
        if (!(error instanceof GoogleHttpError) || error.status !== 404) throw error;
        // Deleted elsewhere since it was cached: made anew below.
        resolver.forget(path);
        found = await resolver.resolveFresh(path);
        if (found) throw error;
      }
    }
    const folder = parentPath(path);
    const parent = await resolver.ensureFolder(folder, createFolder);
    const item = await createFile(parent.id, baseName(path), contentType, bytes);
    resolver.remember(path, item);
    resolver.dropListing(folder);
    return { ...item, created: true };
  }

  // One write per path at a time, in the order they were asked for.
  function write(rawPath, contentType, bytes) {
    ensureAvailable();
    const path = normalizeDrivePath(rawPath);
    const before = writing.get(path) ?? Promise.resolve();
    const mine = before.catch(() => {}).then(() => writeNow(path, contentType, bytes));
    const tail = mine.catch(() => {});
    writing.set(path, tail);
    tail.then(() => {
      if (writing.get(path) === tail) writing.delete(path);
    });
    return mine;
  }

  async function download(item, as) {
    if (!item?.id) throw new Error(message('drive.fileIdMissing'));
    return request(fileAddress(item.id, '?alt=media'), { as });
  }

  // A file by path through the caches; one deleted elsewhere since is looked for once more.
  async function readPath(rawPath, as) {
    ensureAvailable();
    const path = normalizeDrivePath(rawPath);
    const found = await resolver.resolveFresh(path);
    if (!isFile(found)) throw new Error(message('drive.fileMissing', { path }));
    try {
      return await download(found, as);
    } catch (error) {
      if (!(error instanceof GoogleHttpError) || error.status !== 404) throw error;
      resolver.forget(path);
      const again = await resolver.resolveFresh(path);
      if (!isFile(again)) throw new Error(message('drive.fileMissing', { path }), { cause: error });
      return download(again, as);
    }
  }

  // A blob by path, tolerant of several files of its name: of the expected size when there are
  // such, else the newest. Nothing is deleted.
  async function readTolerant(rawPath, expectedSize = 0) {
    ensureAvailable();
    const path = normalizeDrivePath(rawPath);
    const folder = await resolver.resolveFresh(parentPath(path));
    if (!folder || folder.mimeType !== FOLDER_MIME) throw new Error(message('drive.fileMissing', { path }));
    let files = (await resolver.listChildren(folder.id, baseName(path))).filter(isFile);
    if (!files.length) throw new Error(message('drive.fileMissing', { path }));
    const size = Number(expectedSize);
    if (size > 0) {
      const sized = files.filter((file) => Number(file.size) === size);
      if (sized.length) files = sized;
    }
    files.sort(newestFirst);
    if (files.length > 1) console.warn(`[Drive] ${files.length} Dateien namens ${path}; gelesen wird ${files[0].id}, gelöscht wird keine.`);
    return download(files[0], 'blob');
  }

  // Whether the older layout's fund manifest is valid and names this batch file.
  async function batchInUse(name) {
    const manifestItem = await resolver.resolve(DRIVE_LAYOUT.olderFundManifest, { cached: false });
    if (!isFile(manifestItem)) return false;
    let manifest;
    try {
      manifest = JSON.parse(await download(manifestItem, 'text'));
    } catch (error) {
      if (error instanceof SyntaxError) return false;
      throw error;
    }
    if (!isValidFundManifest(manifest)) return false;
    return manifest.batches.some((entry) => entry.file === name || entry.file === `funds/${name}`);
  }

  async function remove(rawPath) {
    ensureAvailable();
    const path = normalizeDrivePath(rawPath);
    const batch = olderBatchName(path);
    if (batch && await batchInUse(batch)) {
      console.warn(`[Drive] ${path} wird nicht gelöscht: das Fund-Manifest nennt diese Datei.`);
      return false;
    }
    if (path === '') return false;
    const found = await resolver.resolveFresh(path);
    if (!found) return false;
    try {
      await request(fileAddress(found.id), { method: 'DELETE', checkWrite: true });
    } catch (error) {
      if (!(error instanceof GoogleHttpError) || error.status !== 404) throw error;
    }
    resolver.forget(path);
    return true;
  }

  return {
    available,
    async ensureFolder(rawPath) {
      ensureAvailable();
      return resolver.ensureFolder(normalizeDrivePath(rawPath), createFolder);
    },
    readText: (path) => readPath(path, 'text'),
    readBlob: (path) => readTolerant(path, 0),
    readImage: (path, expectedSize = 0) => readTolerant(path, expectedSize),
    // Older batch files: found without the caches, every segment above a folder.
    async readTextUncached(rawPath) {
      ensureAvailable();
      const path = normalizeDrivePath(rawPath);
      const found = await resolver.resolve(path, { cached: false });
      if (!isFile(found)) throw new Error(message('drive.fileMissing', { path }));
      return download(found, 'text');
    },
    async readListedBlob(item) {
      ensureAvailable();
      return download(item, 'blob');
    },
    // The children of a listed folder, by its id: no path is resolved.
    async listListed(item) {
      ensureAvailable();
      if (!item?.id) throw new Error(message('drive.fileIdMissing'));
      return resolver.listChildren(item.id);
    },
    async deleteListed(item) {
      ensureAvailable();
      if (!item?.id) throw new Error(message('drive.fileIdMissing'));
      await request(fileAddress(item.id), { method: 'DELETE', checkWrite: true });
      resolver.clear();
      return true;
    },
    writeText: (path, text) => write(path, TEXT_MIME, encoder.encode(String(text))),
    async writeBlob(path, blob) {
      ensureAvailable();
      const bytes = new Uint8Array(await blob.arrayBuffer());
      return write(path, blob.type || BINARY_MIME, bytes);
    },
    async exists(rawPath) {
      ensureAvailable();
      return Boolean(await resolver.resolve(normalizeDrivePath(rawPath)));
    },
    delete: remove,
    // Every child of a folder; an absent folder lists as empty.
    async list(rawPath) {
      ensureAvailable();
      const path = normalizeDrivePath(rawPath);
      const folder = await resolver.resolveFresh(path);
      if (!folder || folder.mimeType !== FOLDER_MIME) return [];
      return resolver.listFolder(path, folder);
    },
    clearCache: () => resolver.clear(),
    joinPath,
  };
}
