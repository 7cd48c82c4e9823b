// The body of a multipart upload: the file's metadata as JSON, then its bytes untouched.
import { TEXT_MIME } from './drive-paths.js';

const encoder = new TextEncoder();

// quarnel_{ms}_{hex}: the time in milliseconds and sixteen random hexadecimal digits.
export function multipartBoundary(nowMs = Date.now(), random = Math.random) {
  let hex = '';
  for (let index = 0; index < 16; index += 1) hex += Math.floor(random() * 16).toString(16);
  return `quarnel_${nowMs}_${hex}`;
}

// metadata: { name, parents }; bytes: Uint8Array. Returns { contentType, body } with body the bytes
// to send: lines end with CR LF, the closing delimiter is --{boundary}--.
export function multipartBody({ boundary, metadata, contentType, bytes }) {
  const head = encoder.encode(
    `--${boundary}\r\nContent-Type: ${TEXT_MIME}\r\n\r\n${JSON.stringify(metadata)}\r\n`
    + `--${boundary}\r\nContent-Type: ${contentType}\r\n\r\n`,
  );
  const tail = encoder.encode(`\r\n--${boundary}--`);
  const body = new Uint8Array(head.length + bytes.length + tail.length);
  body.set(head, 0);
  body.set(bytes, head.length);
  body.set(tail, head.length + bytes.length);
  return { contentType: `multipart/related; boundary=${boundary}`, body };
}
