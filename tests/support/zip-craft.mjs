// Hand-made ZIP archives for the reader's tests. Every recorded value can be set wrong on purpose,
// entries can sit gigabytes apart (a sparse stand-in file answers slices of such an archive
// without holding it), and the layout tells where each record lies so tests can damage one field.
import { deflateRawSync } from 'node:zlib';
import { crc32 } from '../../www/js/formats/crc32.js';

const encoder = new TextEncoder();
const EMPTY = new Uint8Array(0);
const asBytes = (data) => (typeof data === 'string' ? (data ? encoder.encode(data) : EMPTY) : data ?? EMPTY);

// Records come out of shared pools: archives of 70,000 entries stay quick to make.
let pool = new Uint8Array(0);
let poolUsed = 0;

function record(length, fill) {
  if (poolUsed + length > pool.length) {
    pool = new Uint8Array(Math.max(length, 1 << 20));
    poolUsed = 0;
  }
  const bytes = pool.subarray(poolUsed, poolUsed + length);
  poolUsed += length;
  fill(new DataView(pool.buffer, bytes.byteOffset, length), bytes);
  return bytes;
}

function setUint64(view, at, value) {
  view.setUint32(at, value % 0x100000000, true);
  view.setUint32(at + 4, Math.floor(value / 0x100000000), true);
}

const pick = (value, fallback) => (value === undefined ? fallback : value);

// entries: { name, data, method (0 or 8; 8 deflates data), payload (bytes written instead),
//   crc, size, compressed (recorded values instead of the true ones), offset (recorded local
//   header offset), zip64 (sizes and offset moved into a ZIP64 extra field), at (where the local
//   header starts, after a gap), localExtra (bytes of the local extra field), nameBytes }
// options: { zip64 (write the ZIP64 end record and locator), end: { count, size, offset },
//   zip64End: { count, size, offset }, locatorOffset, comment, commentLength, trailing }
export function craftZip(entries, options = {}) {
  const regions = [];
  let position = 0;
  const put = (bytes, at = position) => {
    regions.push({ at, bytes });
    position = at + bytes.length;
    return at;
  };
  const layout = { locals: [], centrals: [], starts: [] };
  const written = entries.map((entry) => {
    const raw = asBytes(entry.data);
    const method = entry.method ?? 0;
    const payload = entry.payload ?? (method === 8 ? new Uint8Array(deflateRawSync(raw)) : raw);
    const nameBytes = entry.nameBytes ?? encoder.encode(entry.name);
    const localExtra = entry.localExtra ?? EMPTY;
    const facts = {
      nameBytes,
      method,
      crc: pick(entry.crc, crc32(raw)),
      size: pick(entry.size, raw.length),
      compressed: pick(entry.compressed, payload.length),
      zip64: Boolean(entry.zip64),
      flags: entry.flags ?? 0x0800,
    };
    const local = put(record(30 + nameBytes.length + localExtra.length, (view, bytes) => {
      view.setUint32(0, 0x04034b50, true);
      view.setUint16(4, 20, true);
      view.setUint16(6, facts.flags, true);
      view.setUint16(8, method, true);
      view.setUint32(14, facts.crc, true);
      view.setUint32(18, Math.min(facts.compressed, 0xffffffff), true);
      view.setUint32(22, Math.min(facts.size, 0xffffffff), true);
      view.setUint16(26, nameBytes.length, true);
      view.setUint16(28, localExtra.length, true);
      bytes.set(nameBytes, 30);
      bytes.set(localExtra, 30 + nameBytes.length);
    }), entry.at ?? position);
    layout.locals.push(local);
    layout.starts.push(position);
    put(payload);
    return { ...facts, offset: pick(entry.offset, local) };
  });

  const directoryOffset = position;
  for (const entry of written) {
    const extraLength = entry.zip64 ? 28 : 0;
    layout.centrals.push(put(record(46 + entry.nameBytes.length + extraLength, (view, bytes) => {
      view.setUint32(0, 0x02014b50, true);
      view.setUint16(4, entry.zip64 ? 45 : 20, true);
      view.setUint16(6, entry.zip64 ? 45 : 20, true);
      view.setUint16(8, entry.flags, true);
      view.setUint16(10, entry.method, true);
      view.setUint32(16, entry.crc, true);
      view.setUint32(20, entry.zip64 ? 0xffffffff : entry.compressed, true);
      view.setUint32(24, entry.zip64 ? 0xffffffff : entry.size, true);
      view.setUint16(28, entry.nameBytes.length, true);
      view.setUint16(30, extraLength, true);
      view.setUint32(42, entry.zip64 ? 0xffffffff : entry.offset, true);
      bytes.set(entry.nameBytes, 46);
      if (entry.zip64) {
        const at = 46 + entry.nameBytes.length;
        view.setUint16(at, 1, true);
        view.setUint16(at + 2, 24, true);
        setUint64(view, at + 4, entry.size);
        setUint64(view, at + 12, entry.compressed);
        setUint64(view, at + 20, entry.offset);
      }
    })));
  }
  const directorySize = position - directoryOffset;
  Object.assign(layout, { directoryOffset, directorySize });
  const count = written.length;

  if (options.zip64) {
    const values = { count, size: directorySize, offset: directoryOffset, ...options.zip64End };
    layout.zip64EndOffset = put(record(56, (view) => {
      view.setUint32(0, 0x06064b50, true);
      setUint64(view, 4, 44);
      view.setUint16(12, 45, true);
      view.setUint16(14, 45, true);
      setUint64(view, 24, values.count);
      setUint64(view, 32, values.count);
      setUint64(view, 40, values.size);
      setUint64(view, 48, values.offset);
    }));
    layout.locatorOffset = put(record(20, (view) => {
      view.setUint32(0, 0x07064b50, true);
      setUint64(view, 8, pick(options.locatorOffset, layout.zip64EndOffset));
      view.setUint32(16, 1, true);
    }));
  }
  const comment = asBytes(options.comment);
  const end = {
    count: Math.min(count, 0xffff),
    size: Math.min(directorySize, 0xffffffff),
    offset: Math.min(directoryOffset, 0xffffffff),
    ...options.end,
  };
  layout.endOffset = put(record(22, (view) => {
    view.setUint32(0, 0x06054b50, true);
    view.setUint16(8, end.count, true);
    view.setUint16(10, end.count, true);
    view.setUint32(12, end.size, true);
    view.setUint32(16, end.offset, true);
    view.setUint16(20, pick(options.commentLength, comment.length), true);
  }));
  put(comment);
  put(asBytes(options.trailing));
  return { regions, size: position, layout };
}

// The archive as one piece of bytes (for archives small enough to hold).
export function zipBytes(craft) {
  const bytes = new Uint8Array(craft.size);
  for (const { at, bytes: part } of craft.regions) bytes.set(part, at);
  return bytes;
}

export const zipBlob = (craft) => new Blob([zipBytes(craft)]);

// The regions that hold bytes of [from, to), in the order they were written (a later region
// wins where an entry was placed back over another on purpose). Regions that follow each other
// are found by halving.
function regionsWithin(regions, from, to) {
  regions.ordered ??= regions.every((region, i) => i === 0 || region.at >= regions[i - 1].at + regions[i - 1].bytes.length);
  const touches = (region) => region.at < to && region.at + region.bytes.length > from;
  if (!regions.ordered) return regions.filter(touches);
  let low = 0;
  let high = regions.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (regions[middle].at + regions[middle].bytes.length <= from) low = middle + 1;
    else high = middle;
  }
  const found = [];
  for (let i = low; i < regions.length && regions[i].at < to; i += 1) found.push(regions[i]);
  return found;
}

// A stand-in for a File: answers size, slice() and arrayBuffer() from the crafted regions (zeros
// between them) and logs every range actually read, so tests can tell what the reader touched.
export class SparseFile {
  constructor(regions, size, base = 0, reads = []) {
    Object.assign(this, { regions, size, base, reads });
  }

  static of(craft) {
    return new SparseFile(craft.regions, craft.size);
  }

  static fromBytes(bytes) {
    return new SparseFile([{ at: 0, bytes }], bytes.length);
  }

  slice(start = 0, end = this.size) {
    const from = Math.max(0, Math.min(start, this.size));
    const to = Math.max(from, Math.min(end, this.size));
    return new SparseFile(this.regions, to - from, this.base + from, this.reads);
  }

  async arrayBuffer() {
    const from = this.base;
    const to = from + this.size;
    this.reads.push([from, to]);
    const out = new Uint8Array(this.size);
    for (const { at, bytes } of regionsWithin(this.regions, from, to)) {
      const lo = Math.max(at, from);
      const hi = Math.min(at + bytes.length, to);
      if (lo < hi) out.set(bytes.subarray(lo - at, hi - at), lo - from);
    }
    return out.buffer;
  }

  bytesRead() {
    return this.reads.reduce((sum, [from, to]) => sum + (to - from), 0);
  }
}

// A loader of fflate's streaming Inflate that counts every byte the decompressor hands out, so
// tests can bound what an archive made the reader produce.
export function countingInflate() {
  const counter = { produced: 0 };
  counter.load = async () => {
    const { Inflate } = await import('fflate');
    return class CountingInflate extends Inflate {
      constructor(ondata) {
        super((chunk, final) => {
          counter.produced += chunk.length;
          ondata(chunk, final);
        });
      }
    };
  };
  return counter;
}

// An archive of `count` empty stored entries named by `nameOf(i)` (ASCII), with ZIP64 end records,
// written into one buffer: craftZip's per-entry records are too slow for tens of thousands.
export function craftManyEmpty(count, nameOf) {
  const names = Array.from({ length: count }, (_, i) => nameOf(i));
  const nameBytes = names.reduce((sum, name) => sum + name.length, 0);
  const directoryOffset = 30 * count + nameBytes;
  const directorySize = 46 * count + nameBytes;
  const size = directoryOffset + directorySize + 56 + 20 + 22;
  const bytes = new Uint8Array(size);
  const view = new DataView(bytes.buffer);
  const starts = [];
  let local = 0;
  let central = directoryOffset;
  const writeName = (at, name) => {
    for (let i = 0; i < name.length; i += 1) bytes[at + i] = name.charCodeAt(i);
  };
  names.forEach((name) => {
    view.setUint32(local, 0x04034b50, true);
    view.setUint16(local + 4, 20, true);
    view.setUint16(local + 26, name.length, true);
    writeName(local + 30, name);
    view.setUint32(central, 0x02014b50, true);
    view.setUint16(central + 4, 20, true);
    view.setUint16(central + 6, 20, true);
    view.setUint16(central + 28, name.length, true);
    view.setUint32(central + 42, local, true);
    writeName(central + 46, name);
    starts.push(local + 30 + name.length);
    local += 30 + name.length;
    central += 46 + name.length;
  });
  const zip64EndOffset = central;
  view.setUint32(central, 0x06064b50, true);
  setUint64(view, central + 4, 44);
  view.setUint16(central + 12, 45, true);
  view.setUint16(central + 14, 45, true);
  setUint64(view, central + 24, count);
  setUint64(view, central + 32, count);
  setUint64(view, central + 40, directorySize);
  setUint64(view, central + 48, directoryOffset);
  view.setUint32(central + 56, 0x07064b50, true);
  setUint64(view, central + 64, zip64EndOffset);
  view.setUint32(central + 72, 1, true);
  const endOffset = central + 76;
  view.setUint32(endOffset, 0x06054b50, true);
  view.setUint16(endOffset + 8, Math.min(count, 0xffff), true);
  view.setUint16(endOffset + 10, Math.min(count, 0xffff), true);
  view.setUint32(endOffset + 12, directorySize, true);
  view.setUint32(endOffset + 16, directoryOffset, true);
  return { regions: [{ at: 0, bytes }], size, layout: { starts, endOffset, directoryOffset, directorySize } };
}
