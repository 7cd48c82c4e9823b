// File work inside the device folder: paths below the chosen folder, verified writes, reads that
// tell a missing file from an unreadable folder.
import { message } from '../i18n/index.js';
import { folderErrorCause } from './folder-errors.js';
import { logText } from '../records/index.js';

// The cause in German; the engine's own text goes to the log.
function causeOf(path, cause) {
  console.warn('Quarnel Geräteordner:', path, logText(cause));
  return message(folderErrorCause(cause));
}

export class FolderReadError extends Error {
  constructor(path, cause) {
    super(message('folder.readFailed', { path, reason: causeOf(path, cause) }));
    this.name = 'FolderReadError';
    this.cause = cause;
  }
}

export class FolderWriteError extends Error {
  constructor(path, cause) {
    super(message('folder.writeFailed', { path, reason: causeOf(path, cause) }));
    this.name = 'FolderWriteError';
    this.cause = cause;
  }
}

// Runs a write step; an engine error becomes a FolderWriteError, our own errors pass unchanged.
async function writing(path, work) {
  try {
    return await work();
  } catch (error) {
    if (error instanceof FolderReadError || error instanceof FolderWriteError || !isEngineError(error)) throw error;
    throw new FolderWriteError(path, error);
  }
}

// Errors of the engine's file work carry a DOMException name; ours are plain errors.
const isEngineError = (error) => error?.name && error.name !== 'Error';

const isNotFound = (error) => error?.name === 'NotFoundError';

// Swap files the engine leaves behind when a write is cut off; never data.
export const isSwapFile = (name) => name.endsWith('.crswap');

function split(path) {
  return path.split('/').filter(Boolean);
}

// The folder at path; created (with parents) only when create is set. Null when it does not exist.
export async function folderAt(root, path, { create = false } = {}) {
  let folder = root;
  for (const name of split(path)) {
    try {
      folder = await folder.getDirectoryHandle(name, { create });
    } catch (error) {
      if (isNotFound(error) && !create) return null;
      throw error;
    }
  }
  return folder;
}

// Folders found before, per chosen folder: every file of a change would otherwise walk
// Quarnel/data/funds again, one engine request per level. A folder removed since fails through
// its handle, and the walk is made anew.
const knownFolders = new WeakMap();

function foldersOf(root) {
  if (!knownFolders.has(root)) knownFolders.set(root, new Map());
  return knownFolders.get(root);
}

async function fileHandle(root, path, create) {
  const names = split(path);
  const fileName = names.pop();
  const folderPath = names.join('/');
  const known = foldersOf(root);
  const found = known.get(folderPath);
  if (found) {
    try {
      return await found.getFileHandle(fileName, { create });
    } catch (error) {
      // Missing file or removed folder: only a walk from the top tells which.
      if (!isNotFound(error)) throw error;
      known.delete(folderPath);
    }
  }
  const folder = await folderAt(root, folderPath, { create });
  if (!folder) return null;
  known.set(folderPath, folder);
  try {
    return await folder.getFileHandle(fileName, { create });
  } catch (error) {
    if (isNotFound(error) && !create) return null;
    throw error;
  }
}

// The file's content, or null when it does not exist. Any other failure is a FolderReadError.
export async function readFile(root, path) {
  try {
    const handle = await fileHandle(root, path, false);
    return handle ? await handle.getFile() : null;
  } catch (error) {
    throw new FolderReadError(path, error);
  }
}

export async function readText(root, path) {
  const file = await readFile(root, path);
  return file ? file.text() : null;
}

// Parsed JSON, null when missing, undefined when the file exists but is not JSON.
export async function readJson(root, path) {
  const text = await readText(root, path);
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

// Writes a file. A file made new for this write (fresh) is removed again when the write fails:
// an empty or cut file left behind would stand in the folder as if it were data.
async function writeRaw(root, path, data, { fresh = false } = {}) {
  return writing(path, async () => {
    const handle = await fileHandle(root, path, true);
    try {
      const writer = await handle.createWritable();
      try {
        await writer.write(data);
        await writer.close();
      } catch (error) {
        await writer.abort?.().catch(() => {});
        throw error;
      }
    } catch (error) {
      if (fresh) await removeFile(root, path).catch(() => {});
      throw error;
    }
    return handle;
  });
}

export async function writeText(root, path, text) {
  await writeRaw(root, path, text);
}

// The length in UTF-8 of text as JSON.stringify makes it (which leaves no lone surrogate): the
// size the file must have, without encoding the text a second time.
export function utf8Length(text) {
  let length = text.length;
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    if (code < 0x80) continue;
    if (code < 0x800) length += 1;
    else if (code >= 0xd800 && code <= 0xdbff) length += 2; // with its low half: four bytes
    else if (code < 0xdc00 || code > 0xdfff) length += 2;
  }
  return length;
}

// A document as the folder's JSON files hold it: two-space indentation.
export function jsonText(document) {
  return JSON.stringify(document, null, 2);
}

// Writes JSON, reads it back and compares it with the text written (so a large document is not
// parsed a second time). Returns the document. unverified: the message when what was read back
// differs; text: the document's text when it is made already.
export async function writeJsonVerified(root, path, document, { fresh = false, unverified = null, text = jsonText(document) } = {}) {
  const handle = await writeRaw(root, path, text, { fresh });
  const file = await writing(path, () => handle.getFile());
  const name = split(path).pop();
  if (file.size !== utf8Length(text)) throw new Error(message('folder.fileSizeMismatch', { name }));
  if ((await writing(path, () => file.text())) !== text) throw new Error(unverified ?? message('folder.jsonCheckFailed', { name }));
  return document;
}

// FNV-1a over 32-bit words (the tail byte by byte), continued from hash: enough to tell a file
// read back from what was written, at a quarter of the steps of a byte-wise hash.
function hashBytes(bytes, hash = 0x811c9dc5) {
  let h = hash;
  const words = bytes.byteOffset % 4 === 0 ? new Int32Array(bytes.buffer, bytes.byteOffset, bytes.length >> 2) : null;
  let i = 0;
  if (words) {
    for (let w = 0; w < words.length; w += 1) h = Math.imul(h ^ words[w], 16777619);
    i = words.length << 2;
  }
  for (; i < bytes.length; i += 1) h = Math.imul(h ^ bytes[i], 16777619);
  return h >>> 0;
}

// Writes a text given in pieces without ever joining it (a walk history can pass the engine's
// longest string), then reads the file back in slices and compares its size and hash with what
// was written. Returns the file as written (size, lastModified).
export async function writePiecesVerified(root, path, pieces) {
  const encoder = new TextEncoder();
  let size = 0;
  let hash = 0x811c9dc5;
  // The pieces' lengths: the file is read back in the same pieces, so the hashes line up.
  const lengths = [];
  await writing(path, async () => {
    const handle = await fileHandle(root, path, true);
    const writer = await handle.createWritable();
    try {
      for (const piece of pieces) {
        const bytes = encoder.encode(piece);
        lengths.push(bytes.length);
        size += bytes.length;
        hash = hashBytes(bytes, hash);
        await writer.write(bytes);
      }
      await writer.close();
    } catch (error) {
      await writer.abort?.().catch(() => {});
      throw error;
    }
  });
  const file = await writing(path, async () => (await fileHandle(root, path, false)).getFile());
  const name = split(path).pop();
  if (file.size !== size) throw new Error(message('folder.fileSizeMismatch', { name }));
  let readHash = 0x811c9dc5;
  let at = 0;
  for (const length of lengths) {
    const from = at;
    readHash = hashBytes(new Uint8Array(await writing(path, () => file.slice(from, from + length).arrayBuffer())), readHash);
    at += length;
  }
  if (readHash !== hash) throw new Error(message('folder.jsonCheckFailed', { name }));
  return file;
}

export async function writeBlobVerified(root, path, blob) {
  const handle = await writeRaw(root, path, blob);
  const file = await writing(path, () => handle.getFile());
  if (file.size !== blob.size) throw new Error(message('folder.pictureCheckFailed', { name: split(path).pop() }));
}

export async function removeFile(root, path) {
  const names = split(path);
  const fileName = names.pop();
  await writing(path, async () => {
    const folder = await folderAt(root, names.join('/'));
    if (!folder) return;
    try {
      await folder.removeEntry(fileName);
    } catch (error) {
      if (!isNotFound(error)) throw error;
    }
  });
}

// Names of the JSON files in a folder (swap files left out); [] when the folder does not exist.
export async function listJsonFiles(root, path) {
  const folder = await folderAt(root, path).catch((error) => {
    throw new FolderReadError(path, error);
  });
  if (!folder) return [];
  const names = [];
  try {
    for await (const [name, entry] of folder.entries()) {
      if (entry.kind === 'file' && name.endsWith('.json') && !isSwapFile(name)) names.push(name);
    }
  } catch (error) {
    throw new FolderReadError(path, error);
  }
  return names.sort();
}

// Whether the chosen folder can be listed at all (a lost drive or permission cannot).
export async function assertReadable(root) {
  try {
    for await (const entry of root.keys()) {
      void entry;
      break;
    }
  } catch (error) {
    throw new FolderReadError('', error);
  }
}
