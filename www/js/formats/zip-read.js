// Random-access ZIP reader: indexes an archive from its central directory and extracts single
// entries, stored or raw DEFLATE, checked against their recorded size and CRC-32. It reads only
// the slices it needs from the Blob or File, never the whole archive, and is meant to be safe on
// damaged and hostile archives: every failure is an Error with one of the catalogue's zip texts
// (read failures of the file itself pass through as the platform reports them).
import { message } from '../i18n/message.js';
import { crc32Begin, crc32End, crc32Update } from './crc32.js';
import {
  CENTRAL_FIELDS, END_FIELDS, entryNameProblem, FLAG_UTF8, LOCAL_FIELDS, METHOD_DEFLATE, METHOD_STORED,
  readUint64, RECORD_SIZES, SIGNATURES, ZIP64_END_FIELDS, ZIP64_EXTRA_ID, ZIP64_LOCATOR_FIELDS, ZIP_LIMITS,
} from './zip-records.js';

// The end record sits in the last 64 KiB + 22 bytes of a well-formed archive; twice that also
// finds it behind trailing bytes other tools leave.
const TAIL_BYTES = 131072;
// The directory is read in windows of this size, so a hostile directory size cannot demand one
// huge allocation; a single header is at most 46 + 3 × 65,535 bytes and always fits.
const DIRECTORY_WINDOW = 1 << 20;
// Local headers closer together than this are read with one slice.
const LOCAL_GROUP_BYTES = 65536;
// Entry data is read in slices of this size.
const READ_PIECE = 65536;
// DEFLATE's best case is 258 bytes from two bits; no stream makes more than this per input byte.
const MAX_INFLATE_RATIO = 1032;
const INFLATE_SLACK = 1024;
// Input is pushed to the decompressor in pieces small enough that one push cannot make much more
// than the room left below the recorded size (at most MIN_PUSH × MAX_INFLATE_RATIO ≈ 264 KiB over).
const MAX_PUSH = 65536;
const MIN_PUSH = 256;

// Entries larger than this are refused before any byte is read or inflated: 2 GiB, about what a
// page can hold as one Blob. Callers pass { limits: { entryBytes } } to set their own.
export const ZIP_DEFAULT_LIMITS = Object.freeze({ entryBytes: 2 ** 31 });

// Where the page finds the bundled fflate; tests hand their own loader.
const FFLATE_URL = '../../vendor/fflate/fflate.js';

export function zipError(key, values = {}) {
  const error = new Error(message(key, values));
  error.code = key;
  return error;
}

function entryLimit(limits) {
  const value = limits?.entryBytes;
  return typeof value === 'number' && value >= 0 ? value : ZIP_DEFAULT_LIMITS.entryBytes;
}

async function readBytes(file, start, end) {
  if (!(start >= 0 && end >= start && end <= file.size)) throw zipError('zip.outOfBounds');
  if (end === start) return new Uint8Array(0);
  return new Uint8Array(await file.slice(start, end).arrayBuffer());
}

const viewOf = (bytes) => new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);

// A 64-bit value, refused when a Number cannot hold it exactly.
function uint64(view, at) {
  const value = readUint64(view, at);
  if (!Number.isSafeInteger(value)) throw zipError('zip.zip64TooLarge');
  return value;
}

const utf8 = new TextDecoder('utf-8', { fatal: true });
const latin1 = new TextDecoder('windows-1252');

// Names flagged as UTF-8 must be valid UTF-8; unflagged names are read as UTF-8 when they are
// valid (as many tools write them) and byte for byte otherwise.
function decodeName(bytes, flags) {
  try {
    return utf8.decode(bytes);
  } catch {
    if (flags & FLAG_UTF8) throw zipError('zip.badEntry');
    return latin1.decode(bytes);
  }
}

// Finds the end record in the tail, searching backwards from 22 bytes before the end. A record
// whose comment reaches exactly to the file's end is preferred over a signature that merely
// appears inside a comment.
function findEndRecord(tail) {
  const view = viewOf(tail);
  let first = -1;
  for (let at = tail.length - RECORD_SIZES.end; at >= 0; at -= 1) {
    if (view.getUint32(at, true) !== SIGNATURES.end) continue;
    if (at + RECORD_SIZES.end + view.getUint16(at + END_FIELDS.commentLength, true) === tail.length) return at;
    if (first < 0) first = at;
  }
  return first;
}

async function readDirectoryLocation(file) {
  const size = file.size;
  if (size < RECORD_SIZES.end) throw zipError('zip.noEndRecord');
  const tailStart = Math.max(0, size - TAIL_BYTES);
  const tail = await readBytes(file, tailStart, size);
  const endAt = findEndRecord(tail);
  if (endAt < 0) throw zipError('zip.noEndRecord');
  const end = viewOf(tail.subarray(endAt, endAt + RECORD_SIZES.end));
  const endOffset = tailStart + endAt;
  let count = end.getUint16(END_FIELDS.totalEntries, true);
  let directorySize = end.getUint32(END_FIELDS.directorySize, true);
  let directoryOffset = end.getUint32(END_FIELDS.directoryOffset, true);
  const needsZip64 = count === ZIP_LIMITS.entries || directorySize === ZIP_LIMITS.size
    || directoryOffset === ZIP_LIMITS.offset;

  const locatorOffset = endOffset - RECORD_SIZES.zip64Locator;
  let locator = null;
  if (locatorOffset >= 0) {
    const bytes = locatorOffset >= tailStart
      ? tail.subarray(locatorOffset - tailStart, endAt)
      : await readBytes(file, locatorOffset, endOffset);
    if (viewOf(bytes).getUint32(0, true) === SIGNATURES.zip64Locator) locator = viewOf(bytes);
  }
  let directoryLimit = endOffset;
  if (locator) {
    const recordOffset = uint64(locator, ZIP64_LOCATOR_FIELDS.zip64EndOffset);
    if (recordOffset + RECORD_SIZES.zip64End > locatorOffset) throw zipError('zip.outOfBounds');
    const record = viewOf(await readBytes(file, recordOffset, recordOffset + RECORD_SIZES.zip64End));
    if (record.getUint32(0, true) !== SIGNATURES.zip64End) throw zipError('zip.badZip64');
    count = uint64(record, ZIP64_END_FIELDS.totalEntries);
    directorySize = uint64(record, ZIP64_END_FIELDS.directorySize);
    directoryOffset = uint64(record, ZIP64_END_FIELDS.directoryOffset);
    directoryLimit = recordOffset;
  } else if (needsZip64) {
    throw zipError('zip.noZip64');
  }
  if (directoryOffset + directorySize > directoryLimit) throw zipError('zip.outOfBounds');
  return { count, directoryOffset, directoryEnd: directoryOffset + directorySize };
}

// The ZIP64 extended information field holds, in this order, the uncompressed size, the
// compressed size and the local header offset, each only when its 32-bit field is 0xFFFFFFFF.
function applyZip64Extra(header, extra) {
  const wanted = ['size', 'compressed', 'offset'].filter((field) => header[field] === ZIP_LIMITS.size);
  if (!wanted.length) return;
  const view = viewOf(extra);
  for (let at = 0; at + 4 <= extra.length;) {
    const id = view.getUint16(at, true);
    const length = view.getUint16(at + 2, true);
    if (at + 4 + length > extra.length) break;
    if (id === ZIP64_EXTRA_ID) {
      if (wanted.length * 8 > length) throw zipError('zip.badZip64');
      wanted.forEach((field, i) => {
        header[field] = uint64(view, at + 4 + i * 8);
      });
      return;
    }
    at += 4 + length;
  }
  throw zipError('zip.badZip64');
}

// Walks the central directory in windows and returns its headers in order.
async function readCentralHeaders(file, { count, directoryOffset, directoryEnd }) {
  const headers = [];
  let window = new Uint8Array(0);
  let view = viewOf(window);
  let windowStart = directoryOffset;
  let position = directoryOffset;
  // Makes the next `length` bytes available in the window, reading the next one when they are not.
  const ensure = async (length) => {
    if (position + length > directoryEnd) throw zipError('zip.badEntry');
    if (position + length <= windowStart + window.length) return;
    windowStart = position;
    window = await readBytes(file, position, Math.min(directoryEnd, position + Math.max(length, DIRECTORY_WINDOW)));
    view = viewOf(window);
  };
  const f = CENTRAL_FIELDS;
  while (position < directoryEnd) {
    // Bytes after the recorded number of headers are left alone.
    if (headers.length >= count && position + 4 > directoryEnd) break;
    await ensure(4);
    if (view.getUint32(position - windowStart, true) !== SIGNATURES.central) {
      if (headers.length >= count) break;
      throw zipError('zip.badEntry');
    }
    await ensure(RECORD_SIZES.central);
    let at = position - windowStart;
    const nameLength = view.getUint16(at + f.nameLength, true);
    const extraLength = view.getUint16(at + f.extraLength, true);
    const headerLength = RECORD_SIZES.central + nameLength + extraLength + view.getUint16(at + f.commentLength, true);
    await ensure(headerLength);
    at = position - windowStart;
    const header = {
      flags: view.getUint16(at + f.flags, true),
      method: view.getUint16(at + f.method, true),
      crc: view.getUint32(at + f.crc, true),
      compressed: view.getUint32(at + f.compressedSize, true),
      size: view.getUint32(at + f.size, true),
      offset: view.getUint32(at + f.localHeaderOffset, true),
    };
    const nameStart = at + RECORD_SIZES.central;
    header.name = decodeName(window.subarray(nameStart, nameStart + nameLength), header.flags);
    if (entryNameProblem(header.name)) throw zipError('zip.unsafeName', { name: header.name });
    applyZip64Extra(header, window.subarray(nameStart + nameLength, nameStart + nameLength + extraLength));
    headers.push(header);
    position += headerLength;
  }
  if (headers.length !== count) {
    throw zipError('zip.countMismatch', { found: headers.length, expected: count });
  }
  return headers;
}

// Reads each entry's local header for its own name and extra lengths, which decide where the
// data starts. Headers lying close together are read with one slice.
async function locateData(file, headers) {
  const byOffset = [...headers].sort((a, b) => a.offset - b.offset);
  for (let i = 0; i < byOffset.length;) {
    const groupStart = byOffset[i].offset;
    let j = i + 1;
    while (j < byOffset.length && byOffset[j].offset + RECORD_SIZES.local - groupStart <= LOCAL_GROUP_BYTES) j += 1;
    const groupEnd = byOffset[j - 1].offset + RECORD_SIZES.local;
    if (groupEnd > file.size) throw zipError('zip.outOfBounds');
    const bytes = await readBytes(file, groupStart, groupEnd);
    const view = viewOf(bytes);
    for (; i < j; i += 1) {
      const header = byOffset[i];
      const at = header.offset - groupStart;
      if (view.getUint32(at, true) !== SIGNATURES.local) throw zipError('zip.badEntry');
      header.start = header.offset + RECORD_SIZES.local + view.getUint16(at + LOCAL_FIELDS.nameLength, true)
        + view.getUint16(at + LOCAL_FIELDS.extraLength, true);
      if (header.start + header.compressed > file.size) throw zipError('zip.outOfBounds');
    }
  }
  return byOffset;
}

// No two entries, and no entry and the directory, may share bytes: overlapping entries are how
// small archives pretend to hold far more than they do.
function assertNoOverlap(sortedHeaders, { directoryOffset, directoryEnd }) {
  const ranges = sortedHeaders.map((header) => [header.offset, header.start + header.compressed]);
  if (directoryEnd > directoryOffset) ranges.push([directoryOffset, directoryEnd]);
  ranges.sort((a, b) => a[0] - b[0]);
  for (let i = 1; i < ranges.length; i += 1) {
    if (ranges[i][0] < ranges[i - 1][1]) throw zipError('zip.badEntry');
  }
}

// Index (file) → Map name → { name, method, crc, size, compressed, start }; a later entry of the
// same name replaces an earlier one. What indexing holds is bounded by the directory's own size,
// which must lie inside the file; entry sizes meet the caller's limits when an entry is read.
export async function indexZip(file) {
  try {
    const location = await readDirectoryLocation(file);
    const headers = await readCentralHeaders(file, location);
    assertNoOverlap(await locateData(file, headers), location);
    const index = new Map();
    for (const { name, method, crc, size, compressed, start } of headers) {
      index.delete(name);
      index.set(name, { name, method, crc, size, compressed, start });
    }
    return index;
  } catch (error) {
    throw error instanceof RangeError ? zipError('zip.badEntry') : error;
  }
}

let fflateInflate = null;

// Resolves to fflate's streaming Inflate class from the page's bundled copy, loaded once.
export function loadFflateInflate() {
  fflateInflate ??= import(FFLATE_URL).then((module) => module.Inflate).catch((error) => {
    fflateInflate = null;
    throw error;
  });
  return fflateInflate;
}

async function inflateClass(loader) {
  try {
    const Inflate = await loader();
    if (typeof Inflate === 'function') return Inflate;
  } catch {
    // Reported below as the missing decompressor.
  }
  throw zipError('zip.noDeflate');
}

async function crcOfSlices(file, start, length) {
  let state = crc32Begin();
  for (let done = 0; done < length; done += READ_PIECE) {
    state = crc32Update(state, await readBytes(file, start + done, start + Math.min(length, done + READ_PIECE)));
  }
  return crc32End(state);
}

async function inflateEntry(file, entry, loader) {
  const { name, size, compressed, start } = entry;
  const failed = () => zipError('zip.checkFailed', { name });
  if (size > compressed * MAX_INFLATE_RATIO + INFLATE_SLACK) throw failed();
  if (compressed === 0 && size === 0) return { parts: [], crc: 0, produced: 0 };
  const Inflate = await inflateClass(loader);
  const parts = [];
  let produced = 0;
  let state = crc32Begin();
  let overflow = false;
  const inflater = new Inflate((chunk) => {
    if (overflow || !chunk?.length) return;
    produced += chunk.length;
    if (produced > size) {
      overflow = true;
      return;
    }
    state = crc32Update(state, chunk);
    parts.push(chunk);
  });
  const push = (bytes, final) => {
    try {
      inflater.push(bytes, final);
    } catch {
      throw failed();
    }
    if (overflow) throw failed();
  };
  if (compressed === 0) push(new Uint8Array(0), true);
  for (let done = 0; done < compressed;) {
    const piece = await readBytes(file, start + done, start + Math.min(compressed, done + READ_PIECE));
    for (let at = 0; at < piece.length;) {
      const step = Math.min(MAX_PUSH, Math.max(MIN_PUSH, Math.floor((size - produced) / MAX_INFLATE_RATIO)));
      const next = Math.min(piece.length, at + step);
      push(piece.subarray(at, next), done + next === compressed);
      at = next;
    }
    done += piece.length;
  }
  return { parts, crc: crc32End(state), produced };
}

// Read entry (file, index entry) → the entry's bytes as a Blob, after checking size and CRC-32.
// Stored entries come back as a slice of the file itself; DEFLATE entries are inflated in small
// pieces and stopped as soon as they make more than their recorded size. `inflate` is a loader
// resolving to a streaming Inflate class with fflate's interface (new Inflate(ondata), push(bytes,
// final)); the page's bundled fflate by default.
export async function readZipEntry(file, entry, { limits, inflate = loadFflateInflate } = {}) {
  if (!entry) throw zipError('zip.entryMissing');
  const { name, method, crc, size, compressed, start } = entry;
  if (size > entryLimit(limits)) throw zipError('zip.entryTooLarge', { name });
  if (start + compressed > file.size) throw zipError('zip.outOfBounds');
  if (method === METHOD_STORED) {
    if (compressed !== size || (await crcOfSlices(file, start, size)) !== crc) {
      throw zipError('zip.checkFailed', { name });
    }
    return file.slice(start, start + size);
  }
  if (method !== METHOD_DEFLATE) throw zipError('zip.unsupportedMethod', { method });
  const result = await inflateEntry(file, entry, inflate);
  if (result.produced !== size || result.crc !== crc) throw zipError('zip.checkFailed', { name });
  return new Blob(result.parts);
}

// Read JSON (file, index, name) → the parsed entry; a name the index lacks is a missing backup
// file, an entry that is not UTF-8 JSON fails its check.
export async function readZipJson(file, index, name, options = {}) {
  const entry = index.get(name);
  if (!entry) throw zipError('zip.backupFileMissing', { name });
  const blob = await readZipEntry(file, entry, options);
  const bytes = new Uint8Array(await blob.arrayBuffer());
  try {
    return JSON.parse(utf8.decode(bytes));
  } catch (cause) {
    const error = zipError('zip.checkFailed', { name });
    error.cause = cause;
    throw error;
  }
}
