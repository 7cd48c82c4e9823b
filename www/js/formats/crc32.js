// CRC-32 as ZIP and PNG define it (reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF, final
// complement), table-driven, over bytes given in one piece or in pieces. The one CRC-32 of the page.

const TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n += 1) {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

// Continues a running value over more bytes: start with crc32Begin(), feed crc32Update() with each
// piece, read the result with crc32End().
export const crc32Begin = () => 0xffffffff;

export function crc32Update(state, bytes) {
  let c = state;
  for (let i = 0; i < bytes.length; i += 1) c = TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return c >>> 0;
}

export const crc32End = (state) => (state ^ 0xffffffff) >>> 0;

// The CRC-32 of bytes in one piece.
export function crc32(bytes) {
  return crc32End(crc32Update(crc32Begin(), bytes));
}
