// A ZIP archive of any size written straight into a file: each entry is read twice (once for its
// CRC-32, once to copy it), so no data descriptors are needed and only one chunk of one entry is in
// memory at a time. ZIP64 end records and extra fields are written as soon as a count or an offset
// reaches the all-ones value of its classic field, since readers take that value as "see ZIP64".
import { message } from '../i18n/message.js';
import {
  assertSafeEntryName, centralHeader, crc32OfData, dataBytesOf, dataSizeOf, eachChunk, endRecord, localHeader,
  utf8, ZIP_LIMITS, zip64EndRecord, zip64Locator,
} from './zip-records.js';

// Central headers are handed to the file in pieces of about this size rather than one by one.
const DIRECTORY_BATCH = 1 << 20;
// Data in memory up to this size goes to the file together with its local header, one write for
// the two (each write to a file stream costs a round trip).
const JOINED_WRITE = 1 << 16;

function concatBytes(parts) {
  const bytes = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

// writable: anything with an awaitable write(Uint8Array or Blob), such as a FileSystemWritableFileStream.
// thresholds { entries, offset }: where ZIP64 starts (never above the classic limits); smaller
// values make the ZIP64 records testable on small archives. checksum(source) → { crc, size }: how an
// entry's CRC-32 is taken, by default one streaming pass over the data.
// add(name, data) appends one entry (data as dataBytesOf takes it); finish() writes the central
// directory and end records and resolves to the number of bytes written in all. Calls run one after
// another in the order made. A refused entry leaves the archive as it was; a failure while an entry
// or the directory is being written leaves it unusable, and every later call fails with that error.
export function createZipStreamWriter(writable, { thresholds = {}, checksum = crc32OfData } = {}) {
  const limits = {
    entries: Math.min(thresholds.entries ?? ZIP_LIMITS.entries, ZIP_LIMITS.entries),
    offset: Math.min(thresholds.offset ?? ZIP_LIMITS.offset, ZIP_LIMITS.offset),
  };
  const entries = [];
  let position = 0;
  let failure = null;
  let finished = false;
  let queue = Promise.resolve();

  function serially(task) {
    const run = queue.then(() => {
      if (failure) throw failure;
      if (finished) throw new Error('The ZIP archive is already finished.');
      return task();
    });
    queue = run.catch(() => {});
    return run;
  }

  async function write(bytes) {
    const length = bytes instanceof Blob ? bytes.size : bytes.length;
    if (length === 0) return;
    await writable.write(bytes);
    position += length;
  }

  // Once the file has been touched, a fault leaves a half-written archive behind.
  async function writing(work) {
    try {
      return await work();
    } catch (error) {
      failure = error;
      throw error;
    }
  }

  function add(name, data) {
    return serially(async () => {
      assertSafeEntryName(name);
      const source = dataBytesOf(data);
      const declared = dataSizeOf(source);
      if (declared >= ZIP_LIMITS.size) throw new Error(message('zip.tooLarge', { name }));
      const { crc, size } = await checksum(source);
      if (size !== declared) throw new Error(message('zip.checkFailed', { name }));
      const nameBytes = utf8(name);
      const offset = position;
      await writing(async () => {
        const header = localHeader({ nameBytes, crc, size });
        if (source instanceof Uint8Array) {
          if (size <= JOINED_WRITE) {
            await write(concatBytes([header, source]));
          } else {
            await write(header);
            await write(source);
          }
          return;
        }
        await write(header);
        if (source instanceof Blob) {
          // A Blob goes to the file in one write: the engine copies it natively, many times
          // faster than pieces passed through the page. A file that changed since the CRC pass
          // cannot be read any more, so it fails here instead of writing other bytes.
          await write(source);
          return;
        }
        let copied = 0;
        await eachChunk(source, async (chunk) => {
          copied += chunk.length;
          if (copied > size) throw new Error(message('zip.checkFailed', { name }));
          await write(chunk);
        });
        // The data changed between the two passes.
        if (copied !== size) throw new Error(message('zip.checkFailed', { name }));
      });
      entries.push({ nameBytes, crc, size, offset });
    });
  }

  function finish() {
    return serially(() => writing(async () => {
      finished = true;
      const directoryOffset = position;
      let batch = [];
      let batchSize = 0;
      for (const entry of entries) {
        const header = centralHeader({ ...entry, zip64: entry.offset >= limits.offset });
        batch.push(header);
        batchSize += header.length;
        if (batchSize >= DIRECTORY_BATCH) {
          await write(concatBytes(batch));
          batch = [];
          batchSize = 0;
        }
      }
      await write(concatBytes(batch));
      const directorySize = position - directoryOffset;
      const zip64 = entries.length >= limits.entries
        || directoryOffset >= limits.offset
        || directorySize >= limits.offset;
      const tail = [];
      if (zip64) {
        tail.push(
          zip64EndRecord({ entries: entries.length, directorySize, directoryOffset }),
          zip64Locator({ zip64EndOffset: position }),
        );
      }
      tail.push(endRecord({
        entries: zip64 ? ZIP_LIMITS.entries : entries.length,
        directorySize: directorySize >= limits.offset ? ZIP_LIMITS.size : directorySize,
        directoryOffset: directoryOffset >= limits.offset ? ZIP_LIMITS.offset : directoryOffset,
      }));
      await write(concatBytes(tail));
      return position;
    }));
  }

  return { add, finish };
}
