// Drive's multipart upload body, read strictly: `multipart/related` with a boundary, exactly two
// parts (JSON metadata, then the content with its own type), lines ending in CR LF, the closing
// delimiter `--boundary--`. Anything else is refused, so that a body a lenient server would
// still take is caught here.

export class MultipartError extends Error {}

const CRLF = Buffer.from('\r\n');

function boundaryOf(contentType) {
  const match = /^\s*multipart\/related\s*;(.*)$/i.exec(contentType ?? '');
  if (!match) throw new MultipartError('Content-Type is not multipart/related');
  for (const part of match[1].split(';')) {
    const [key, ...rest] = part.split('=');
    if (key.trim().toLowerCase() !== 'boundary') continue;
    let value = rest.join('=').trim();
    if (value.startsWith('"') && value.endsWith('"') && value.length >= 2) value = value.slice(1, -1);
    if (!value || value.length > 70 || /[^0-9A-Za-z'()+_,\-./:=? ]/.test(value) || value.endsWith(' ')) {
      throw new MultipartError('invalid boundary');
    }
    return value;
  }
  throw new MultipartError('no boundary in Content-Type');
}

function readHeaders(block) {
  const headers = {};
  for (const line of block.split('\r\n')) {
    const colon = line.indexOf(':');
    if (colon <= 0) throw new MultipartError(`malformed part header ${JSON.stringify(line)}`);
    const name = line.slice(0, colon).trim().toLowerCase();
    if (!['content-type', 'content-transfer-encoding', 'content-length'].includes(name)) {
      throw new MultipartError(`unexpected part header ${name}`);
    }
    headers[name] = line.slice(colon + 1).trim();
  }
  return headers;
}

// (Content-Type header, body Buffer) → { metadata, contentType, content Buffer }.
export function parseMultipart(contentType, body) {
  const boundary = boundaryOf(contentType);
  const opening = Buffer.from(`--${boundary}\r\n`);
  const between = Buffer.from(`\r\n--${boundary}\r\n`);
  const closing = Buffer.from(`\r\n--${boundary}--`);
  if (!body.subarray(0, opening.length).equals(opening)) throw new MultipartError('the body does not begin with the boundary');
  const end = body.lastIndexOf(closing);
  if (end < 0) throw new MultipartError('no closing delimiter');
  const tail = body.subarray(end + closing.length);
  if (tail.length && !tail.equals(CRLF)) throw new MultipartError('bytes after the closing delimiter');

  const parts = [];
  let at = opening.length;
  for (;;) {
    const next = body.indexOf(between, at);
    const stop = next >= 0 && next < end ? next : end;
    parts.push(body.subarray(at, stop));
    if (stop === end) break;
    at = stop + between.length;
  }
  if (parts.length !== 2) throw new MultipartError(`expected 2 parts, found ${parts.length}`);

  const [first, second] = parts.map((part, index) => {
    const split = part.indexOf('\r\n\r\n');
    if (split < 0) throw new MultipartError(`part ${index + 1} has no blank line after its headers`);
    const head = part.subarray(0, split).toString('latin1');
    if (head.split('\r\n').some((line) => line.includes('\n') || line.includes('\r'))) {
      throw new MultipartError(`part ${index + 1}: header lines must end in CR LF`);
    }
    const headers = readHeaders(head);
    const content = part.subarray(split + 4);
    const encoding = headers['content-transfer-encoding']?.toLowerCase();
    if (encoding && encoding !== 'binary' && encoding !== '8bit') throw new MultipartError(`unsupported transfer encoding ${encoding}`);
    if (headers['content-length'] !== undefined && Number(headers['content-length']) !== content.length) {
      throw new MultipartError(`part ${index + 1}: Content-Length does not match`);
    }
    return { headers, content };
  });

  if (!/^application\/json\s*(;\s*charset=utf-8\s*)?$/i.test(first.headers['content-type'] ?? '')) {
    throw new MultipartError('the first part must be application/json');
  }
  let metadata;
  try {
    metadata = JSON.parse(first.content.toString('utf8'));
  } catch {
    throw new MultipartError('the metadata part is not JSON');
  }
  if (!metadata || typeof metadata !== 'object' || Array.isArray(metadata)) throw new MultipartError('the metadata part is not an object');
  const mediaType = second.headers['content-type'];
  if (!mediaType) throw new MultipartError('the content part has no Content-Type');
  return { metadata, contentType: mediaType, content: Buffer.from(second.content) };
}

// Builds a body the way Quarnel does, for tests and the second device.
export function buildMultipart(metadata, contentType, content, boundary = `stand_in_${Date.now()}_${Math.random().toString(16).slice(2)}`) {
  const body = Buffer.concat([
    Buffer.from(`--${boundary}\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n${JSON.stringify(metadata)}\r\n`
      + `--${boundary}\r\nContent-Type: ${contentType}\r\n\r\n`),
    Buffer.from(content),
    Buffer.from(`\r\n--${boundary}--`),
  ]);
  return { contentType: `multipart/related; boundary=${boundary}`, body };
}
