// CRC-32 as ZIP and PNG define it (reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF, final
// complement), table-driven, over bytes given in one piece or in pieces. The one CRC-32 of the page.
// Eight bytes are folded in per step through eight tables ("slicing by 8"): backups run every
// picture through it, and this is about twice as fast as one table.

const TABLES = (() => {
  const tables = Array.from({ length: 8 }, () => new Uint32Array(256));
  for (let n = 0; n < 256; n += 1) {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    tables[0][n] = c >>> 0;
  }
  for (let n = 0; n < 256; n += 1) {
    for (let t = 1; t < 8; t += 1) tables[t][n] = (tables[t - 1][n] >>> 8) ^ tables[0][tables[t - 1][n] & 0xff];
  }
  return tables;
})();
const [T0, T1, T2, T3, T4, T5, T6, T7] = TABLES;

// Continues a running value over more bytes: start with crc32Begin(), feed crc32Update() with each
// piece, read the result with crc32End().
export const crc32Begin = () => 0xffffffff;

export function crc32Update(state, bytes) {
  let c = state;
  let i = 0;
  const end8 = bytes.length - (bytes.length % 8);
  for (; i < end8; i += 8) {
    const low = c ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24));
    c = T7[low & 0xff] ^ T6[(low >>> 8) & 0xff] ^ T5[(low >>> 16) & 0xff] ^ T4[low >>> 24]
      ^ T3[bytes[i + 4]] ^ T2[bytes[i + 5]] ^ T1[bytes[i + 6]] ^ T0[bytes[i + 7]];
  }
  for (; i < bytes.length; i += 1) c = T0[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return c >>> 0;
}

export const crc32End = (state) => (state ^ 0xffffffff) >>> 0;

// The CRC-32 of bytes in one piece.
export function crc32(bytes) {
  return crc32End(crc32Update(crc32Begin(), bytes));
}
