// The CRC-32 against zlib's for known texts, and in pieces as in one.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { crc32 as zlibCrc32 } from 'node:zlib';
import { crc32, crc32Begin, crc32End, crc32Update } from '../../www/js/formats/crc32.js';

const bytes = (text) => new TextEncoder().encode(text);

test('the CRC-32 of known inputs', () => {
  const cases = [['', 0], ['123456789', 0xcbf43926], ['The quick brown fox jumps over the lazy dog', 0x414fa339]];
  for (const [input, expected] of cases) assert.equal(crc32(bytes(input)), expected, input);
  const random = Uint8Array.from({ length: 100_000 }, (_, i) => (i * 2654435761) >>> 24);
  if (typeof zlibCrc32 === 'function') {
    assert.equal(crc32(random), zlibCrc32(random));
    // Every length around the eight-byte steps, from an odd start.
    for (let length = 0; length <= 33; length += 1) assert.equal(crc32(random.subarray(3, 3 + length)), zlibCrc32(random.subarray(3, 3 + length)), `length ${length}`);
  }
  let state = crc32Begin();
  for (let start = 0; start < random.length; start += 7777) state = crc32Update(state, random.subarray(start, start + 7777));
  assert.equal(crc32End(state), crc32(random));
});
