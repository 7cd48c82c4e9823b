// Every call to Google (Drive metadata, uploads, downloads, Sheets) goes through one request:
// it carries a fresh token, renews it once when Google answers 401, waits and repeats when Google
// is busy (429, a rate-limit 403, 5xx), and turns every other failure into one German message.
import { message } from '../i18n/index.js';

// Repeats of a busy answer: exponential waits with jitter, at most MAX_REPEATS of them, and never
// past TOTAL_MS after the first attempt (Retry-After included) — a caller waits a minute at most.
export const BACKOFF = Object.freeze({ firstMs: 1000, longestMs: 16_000, totalMs: 60_000, maxRepeats: 6 });

// The reasons Google gives a 403 that only means "too many requests now".
const RATE_LIMIT_REASONS = new Set(['rateLimitExceeded', 'userRateLimitExceeded', 'RATE_LIMIT_EXCEEDED']);

const ERROR_BODY_LIMIT = 240;

// A failed answer: the German message, with the status and the body for callers that tell cases
// apart (a missing file is 404).
export class GoogleHttpError extends Error {
  constructor(status, body) {
    const shown = cutBody(body);
    super(shown ? message('drive.httpError', { status, body: shown }) : message('drive.httpErrorBare', { status }));
    this.name = 'GoogleHttpError';
    this.status = status;
    this.body = body;
  }
}

// The body as shown in a message: its first 240 characters (whole characters, never half of one).
export function cutBody(body) {
  const text = String(body ?? '').trim();
  const characters = Array.from(text);
  return characters.length > ERROR_BODY_LIMIT ? characters.slice(0, ERROR_BODY_LIMIT).join('') : text;
}

// An error page is shown as its text: tags dropped, white space folded.
export function errorBodyText(text, contentType = '') {
  if (!/html/i.test(contentType)) return String(text ?? '');
  return String(text ?? '')
    .replace(/<(script|style)\b[\s\S]*?<\/\1\s*>/gi, ' ')
    .replace(/<[^>]*>/g, ' ')
    .replace(/&nbsp;/g, ' ')
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&quot;/g, '"')
    .replace(/&#39;/g, "'")
    .replace(/&amp;/g, '&')
    .replace(/\s+/g, ' ')
    .trim();
}

function errorReasons(body) {
  try {
    const error = JSON.parse(body)?.error;
    return [...(error?.errors ?? []), ...(error?.details ?? [])].map((item) => item?.reason).filter(Boolean);
  } catch {
    return [];
  }
}

// Whether an answer only says "not now": worth waiting for and repeating.
export function isBusyAnswer(status, body) {
  if (status === 429 || (status >= 500 && status <= 599)) return true;
  return status === 403 && errorReasons(body).some((reason) => RATE_LIMIT_REASONS.has(reason));
}

// Retry-After in milliseconds (seconds or an HTTP date), or null when absent or unreadable.
export function retryAfterMs(value, nowMs) {
  const text = String(value ?? '').trim();
  if (!text) return null;
  if (/^\d+$/.test(text)) return Number(text) * 1000;
  const at = Date.parse(text);
  return Number.isNaN(at) ? null : Math.max(0, at - nowMs);
}

// The wait before repeat number `repeat` (0 for the first): half the exponential step fixed, half
// drawn, so that clients refused together do not come back together; never shorter than asked.
export function backoffDelay(repeat, random, askedMs = null) {
  const step = Math.min(BACKOFF.longestMs, BACKOFF.firstMs * 2 ** repeat);
  const drawn = step / 2 + (step / 2) * random();
  return askedMs === null ? drawn : Math.max(askedMs, drawn);
}

const isRead = (method) => method === 'GET' || method === 'HEAD';

function originOf(address) {
  try {
    return new URL(address).origin;
  } catch {
    return null;
  }
}

async function readSuccess(response, as) {
  if (as === 'response') return response;
  if (response.status === 204) return null;
  if (as === 'arrayBuffer') return response.arrayBuffer();
  if (as === 'blob') return response.blob();
  const text = await response.text();
  if (as === 'text') return text;
  if (!(response.headers.get('content-type') || '').toLowerCase().includes('application/json')) return text;
  if (!text.trim()) return null;
  try {
    return JSON.parse(text);
  } catch (error) {
    throw new Error(message('drive.badReply'), { cause: error });
  }
}

async function failureOf(response) {
  let text = '';
  try {
    text = errorBodyText(await response.text(), response.headers.get('content-type') || '');
  } catch {
    text = '';
  }
  return new GoogleHttpError(response.status, text);
}

// tokens: { current() → a usable token (renewed when needed), refused(token) → forget it }.
// allowedBases: the only places the token is sent to.
export function createGoogleRequest({ fetch, now, sleep, random, tokens, allowedBases }) {
  const origins = new Set(allowedBases.map(originOf).filter(Boolean));

  // options: the fetch options (method, headers, body, signal) and
  //   as: 'auto' (JSON by content type, else text; null for 204), 'text', 'arrayBuffer', 'blob'
  //       or 'response' (the answer itself, for headers such as Location);
  //   acceptStatus: further statuses that count as success (a resumable upload's 308);
  //   checkWrite: a write may be repeated after a busy answer only with this — true when sending
  //       it again cannot do harm, or a function called before each repeat that looks whether the
  //       write took effect after all: it resolves to { done: true, value } to end with value,
  //       anything else to repeat.
  // A 401 is sent again once with a renewed token, writes included: Google answers it before
  // doing anything.
  return async function googleRequest(url, options = {}) {
    const { as = 'auto', acceptStatus = [], checkWrite = null, ...init } = options;
    if (!origins.has(originOf(url))) throw new Error(message('drive.foreignAddress', { address: String(url) }));
    const method = String(init.method || 'GET').toUpperCase();
    const mayRepeat = isRead(method) || Boolean(checkWrite);
    const started = now();
    let renewedAfter401 = false;
    let repeats = 0;
    for (;;) {
      const token = await tokens.current();
      const headers = new Headers(init.headers || {});
      headers.set('Authorization', `Bearer ${token}`);
      let response;
      try {
        // The default cache mode: Chromium keeps its CORS preflight answers only for it (any other
        // mode sends a preflight before every request, twice the round trips). Google's answers
        // forbid storing them or demand revalidation, so no stale answer is served all the same.
        response = await fetch(url, { ...init, method, headers, cache: 'default' });
      } catch (error) {
        if (error?.name === 'AbortError') throw error;
        throw new Error(message('drive.unreachable'), { cause: error });
      }
      if (response.ok || acceptStatus.includes(response.status)) return readSuccess(response, as);
      if (response.status === 401 && !renewedAfter401) {
        renewedAfter401 = true;
        await response.body?.cancel?.().catch(() => {});
        tokens.refused(token);
        continue;
      }
      const failure = await failureOf(response);
      if (!mayRepeat || repeats >= BACKOFF.maxRepeats || !isBusyAnswer(response.status, failure.body)) throw failure;
      const wait = backoffDelay(repeats, random, retryAfterMs(response.headers.get('retry-after'), now()));
      if (now() - started + wait > BACKOFF.totalMs) throw failure;
      await sleep(wait);
      repeats += 1;
      if (typeof checkWrite === 'function' && !isRead(method)) {
        const outcome = await checkWrite();
        if (outcome?.done) return outcome.value;
      }
    }
  };
}
