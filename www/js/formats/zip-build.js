// A small ZIP archive built in memory (a KMZ, a handful of files): stored entries, version 2.0
// throughout and the classic end record only, so it is meant for archives far below 4 GiB and
// 65,535 entries. Large archives go through the streaming writer (zip-stream.js).
import { message } from '../i18n/message.js';
import {
  assertSafeEntryName, centralHeader, crc32OfData, dataBytesOf, dataSizeOf, eachChunk, endRecord, localHeader, utf8,
  ZIP_LIMITS,
} from './zip-records.js';

export const ZIP_MIME = 'application/zip';

const BELOW_4_GIB = 'The in-memory ZIP builder writes archives below 4 GiB.';

// Bytes and Blobs as they are; a Blob-like that is no Blob read into one Uint8Array.
async function inMemory(source) {
  if (source instanceof Uint8Array || source instanceof Blob) return source;
  const chunks = [];
  await eachChunk(source, (chunk) => { chunks.push(chunk.slice()); });
  const bytes = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

// entries: [{ name, data }] with data as dataBytesOf takes it. onProgress(done, total, name) is
// called after each entry. Resolves to a Blob of type application/zip.
export async function buildZip(entries, { onProgress } = {}) {
  const list = [...entries];
  // Every name is checked before any work, so a bad one fails the whole archive at once.
  for (const { name } of list) assertSafeEntryName(name);
  if (list.length >= ZIP_LIMITS.entries) {
    throw new RangeError(`The in-memory ZIP builder holds fewer than ${ZIP_LIMITS.entries} entries.`);
  }
  const parts = [];
  const central = [];
  let offset = 0;
  for (const [index, { name, data }] of list.entries()) {
    const source = await inMemory(dataBytesOf(data));
    if (dataSizeOf(source) >= ZIP_LIMITS.size) throw new Error(message('zip.tooLarge', { name }));
    const nameBytes = utf8(name);
    const { crc, size } = await crc32OfData(source);
    if (offset >= ZIP_LIMITS.offset) throw new RangeError(BELOW_4_GIB);
    const header = localHeader({ nameBytes, crc, size });
    central.push(centralHeader({ nameBytes, crc, size, offset }));
    // Copied now, so bytes the caller changes later cannot disagree with the CRC taken here.
    parts.push(new Blob([header, source]));
    offset += header.length + size;
    onProgress?.(index + 1, list.length, name);
  }
  const directorySize = central.reduce((sum, header) => sum + header.length, 0);
  if (offset >= ZIP_LIMITS.offset || directorySize >= ZIP_LIMITS.size) throw new RangeError(BELOW_4_GIB);
  const end = endRecord({ entries: list.length, directorySize, directoryOffset: offset });
  return new Blob([...parts, ...central, end], { type: ZIP_MIME });
}
