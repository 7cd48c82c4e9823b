// The records of a ZIP archive (PKWARE APPNOTE) as the page's writers and reader use them: signatures,
// sizes, field offsets, the 32-bit and 16-bit limits whose all-ones value means "see the ZIP64
// record", header serialisers for stored entries, and the check that keeps entry names inside the
// folder they are extracted to. Pure; runs in the page and in Node.
import { message } from '../i18n/message.js';
import { crc32, crc32Begin, crc32End, crc32Update } from './crc32.js';

// A 16-bit count or a 32-bit size/offset at its maximum means the true value is in a ZIP64 record.
export const ZIP_LIMITS = Object.freeze({ entries: 0xffff, offset: 0xffffffff, size: 0xffffffff });

export const SIGNATURES = Object.freeze({
  local: 0x04034b50,
  central: 0x02014b50,
  end: 0x06054b50,
  zip64End: 0x06064b50,
  zip64Locator: 0x07064b50,
});

export const VERSION_DEFAULT = 20;
export const VERSION_ZIP64 = 45;
export const FLAG_UTF8 = 0x0800;
export const FLAG_DATA_DESCRIPTOR = 0x0008;
export const METHOD_STORED = 0;
export const METHOD_DEFLATE = 8;
export const ZIP64_EXTRA_ID = 0x0001;

// Fixed part of each record in bytes (names, extras and comments follow).
export const RECORD_SIZES = Object.freeze({
  local: 30,
  central: 46,
  end: 22,
  zip64End: 56,
  zip64Locator: 20,
});

// Where each field sits, from the record's first byte (all little-endian).
export const LOCAL_FIELDS = Object.freeze({
  signature: 0, versionNeeded: 4, flags: 6, method: 8, time: 10, date: 12, crc: 14,
  compressedSize: 18, size: 22, nameLength: 26, extraLength: 28,
});
export const CENTRAL_FIELDS = Object.freeze({
  signature: 0, versionMadeBy: 4, versionNeeded: 6, flags: 8, method: 10, time: 12, date: 14, crc: 16,
  compressedSize: 20, size: 24, nameLength: 28, extraLength: 30, commentLength: 32, disk: 34,
  internalAttributes: 36, externalAttributes: 38, localHeaderOffset: 42,
});
export const END_FIELDS = Object.freeze({
  signature: 0, disk: 4, directoryDisk: 6, diskEntries: 8, totalEntries: 10, directorySize: 12,
  directoryOffset: 16, commentLength: 20,
});
export const ZIP64_END_FIELDS = Object.freeze({
  signature: 0, recordSize: 4, versionMadeBy: 12, versionNeeded: 14, disk: 16, directoryDisk: 20,
  diskEntries: 24, totalEntries: 32, directorySize: 40, directoryOffset: 48,
});
export const ZIP64_LOCATOR_FIELDS = Object.freeze({
  signature: 0, zip64EndDisk: 4, zip64EndOffset: 8, totalDisks: 16,
});

// A 64-bit little-endian value as a Number; values of 2^53 and more come back unsafe
// (Number.isSafeInteger false), which a reader refuses.
export function readUint64(view, offset) {
  return view.getUint32(offset + 4, true) * 0x100000000 + view.getUint32(offset, true);
}

export function writeUint64(view, offset, value) {
  view.setUint32(offset, value % 0x100000000, true);
  view.setUint32(offset + 4, Math.floor(value / 0x100000000), true);
}

const encoder = new TextEncoder();
export const utf8 = (text) => encoder.encode(text);

// Local header of a stored entry: no extra field, sizes always 32-bit (entries of 4 GiB and more
// are refused before this).
export function localHeader({ nameBytes, crc, size }) {
  const bytes = new Uint8Array(RECORD_SIZES.local + nameBytes.length);
  const view = new DataView(bytes.buffer);
  const f = LOCAL_FIELDS;
  view.setUint32(f.signature, SIGNATURES.local, true);
  view.setUint16(f.versionNeeded, VERSION_DEFAULT, true);
  view.setUint16(f.flags, FLAG_UTF8, true);
  view.setUint16(f.method, METHOD_STORED, true);
  view.setUint32(f.crc, crc, true);
  view.setUint32(f.compressedSize, size, true);
  view.setUint32(f.size, size, true);
  view.setUint16(f.nameLength, nameBytes.length, true);
  bytes.set(nameBytes, RECORD_SIZES.local);
  return bytes;
}

// Central header of a stored entry. With zip64 the offset moves into a ZIP64 extra field (id 1,
// 8 bytes) and the 32-bit field holds the all-ones sentinel; both versions become 4.5.
export function centralHeader({ nameBytes, crc, size, offset, zip64 = false }) {
  const extraLength = zip64 ? 12 : 0;
  const bytes = new Uint8Array(RECORD_SIZES.central + nameBytes.length + extraLength);
  const view = new DataView(bytes.buffer);
  const f = CENTRAL_FIELDS;
  const version = zip64 ? VERSION_ZIP64 : VERSION_DEFAULT;
  view.setUint32(f.signature, SIGNATURES.central, true);
  view.setUint16(f.versionMadeBy, version, true);
  view.setUint16(f.versionNeeded, version, true);
  view.setUint16(f.flags, FLAG_UTF8, true);
  view.setUint16(f.method, METHOD_STORED, true);
  view.setUint32(f.crc, crc, true);
  view.setUint32(f.compressedSize, size, true);
  view.setUint32(f.size, size, true);
  view.setUint16(f.nameLength, nameBytes.length, true);
  view.setUint16(f.extraLength, extraLength, true);
  view.setUint32(f.localHeaderOffset, zip64 ? ZIP_LIMITS.offset : offset, true);
  bytes.set(nameBytes, RECORD_SIZES.central);
  if (zip64) {
    const extra = RECORD_SIZES.central + nameBytes.length;
    view.setUint16(extra, ZIP64_EXTRA_ID, true);
    view.setUint16(extra + 2, 8, true);
    writeUint64(view, extra + 4, offset);
  }
  return bytes;
}

// The classic end record; the caller passes the values already capped or set to their sentinels.
export function endRecord({ entries, directorySize, directoryOffset }) {
  const bytes = new Uint8Array(RECORD_SIZES.end);
  const view = new DataView(bytes.buffer);
  const f = END_FIELDS;
  view.setUint32(f.signature, SIGNATURES.end, true);
  view.setUint16(f.diskEntries, entries, true);
  view.setUint16(f.totalEntries, entries, true);
  view.setUint32(f.directorySize, directorySize, true);
  view.setUint32(f.directoryOffset, directoryOffset, true);
  return bytes;
}

export function zip64EndRecord({ entries, directorySize, directoryOffset }) {
  const bytes = new Uint8Array(RECORD_SIZES.zip64End);
  const view = new DataView(bytes.buffer);
  const f = ZIP64_END_FIELDS;
  view.setUint32(f.signature, SIGNATURES.zip64End, true);
  // The record's size counts the bytes after this field.
  writeUint64(view, f.recordSize, RECORD_SIZES.zip64End - 12);
  view.setUint16(f.versionMadeBy, VERSION_ZIP64, true);
  view.setUint16(f.versionNeeded, VERSION_ZIP64, true);
  writeUint64(view, f.diskEntries, entries);
  writeUint64(view, f.totalEntries, entries);
  writeUint64(view, f.directorySize, directorySize);
  writeUint64(view, f.directoryOffset, directoryOffset);
  return bytes;
}

export function zip64Locator({ zip64EndOffset }) {
  const bytes = new Uint8Array(RECORD_SIZES.zip64Locator);
  const view = new DataView(bytes.buffer);
  const f = ZIP64_LOCATOR_FIELDS;
  view.setUint32(f.signature, SIGNATURES.zip64Locator, true);
  writeUint64(view, f.zip64EndOffset, zip64EndOffset);
  view.setUint32(f.totalDisks, 1, true);
  return bytes;
}

// Entry names. A name must not leave the folder it is extracted to, nor carry characters that
// file systems or terminals treat specially.
const CONTROL = /[\u0000-\u001f\u007f]/; // eslint-disable-line no-control-regex
const DRIVE = /^[A-Za-z]:/;
const SEPARATORS = /[/\\]/;

// Why a name is unsafe ('notText', 'empty', 'tooLong', 'control', 'absolute', 'drive', 'parent'),
// or null when it is safe.
export function entryNameProblem(name) {
  if (typeof name !== 'string') return 'notText';
  if (name === '') return 'empty';
  if (CONTROL.test(name)) return 'control';
  if (name[0] === '/' || name[0] === '\\') return 'absolute';
  if (DRIVE.test(name)) return 'drive';
  if (name.split(SEPARATORS).includes('..')) return 'parent';
  // The name length field has 16 bits.
  if (name.length > ZIP_LIMITS.entries / 3 && utf8(name).length > ZIP_LIMITS.entries) return 'tooLong';
  return null;
}

export function assertSafeEntryName(name) {
  if (entryNameProblem(name) !== null) throw new Error(message('zip.unsafeName', { name: String(name) }));
}

// A bare file name: one segment that names a file in the folder itself.
export function isPlainFileName(name) {
  return typeof name === 'string' && name !== '' && name !== '.' && name !== '..'
    && !SEPARATORS.test(name) && !CONTROL.test(name) && !DRIVE.test(name);
}

const isBlobLike = (value) => value !== null && typeof value === 'object'
  && typeof value.stream === 'function' && typeof value.size === 'number';

// An entry's data as the writers take it: bytes (a Uint8Array, or a view on or an ArrayBuffer of
// them), a Blob or Blob-like ({ size, stream() }) kept as it is so it is read as a stream, a text
// as UTF-8, any other value as its compact JSON text.
export function dataBytesOf(data) {
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  if (isBlobLike(data)) return data;
  if (typeof data === 'string') return utf8(data);
  return utf8(JSON.stringify(data) ?? 'null');
}

export const dataSizeOf = (source) => (source instanceof Uint8Array ? source.length : source.size);

// The chunks of a Blob-like's stream as Uint8Arrays, one at a time.
export async function eachChunk(source, handle) {
  const reader = source.stream().getReader();
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return;
      const chunk = value instanceof Uint8Array ? value
        : ArrayBuffer.isView(value) ? new Uint8Array(value.buffer, value.byteOffset, value.byteLength)
          : new Uint8Array(value);
      await handle(chunk);
    }
  } catch (error) {
    // Stop the source reading ahead; the first fault is the one to report.
    await reader.cancel().catch(() => {});
    throw error;
  } finally {
    reader.releaseLock();
  }
}

// CRC-32 and byte count of data from dataBytesOf, a Blob read once as a stream.
export async function crc32OfData(source) {
  if (source instanceof Uint8Array) return { crc: crc32(source), size: source.length };
  let state = crc32Begin();
  let size = 0;
  await eachChunk(source, (chunk) => {
    state = crc32Update(state, chunk);
    size += chunk.length;
  });
  return { crc: crc32End(state), size };
}
