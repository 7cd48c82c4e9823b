// Faults the tests switch on, and the request log with its counts.
//
// A match selects requests by any of: api ('drive', 'sheets', 'oauth'), op (for example
// 'files.list', 'values.batchGet', 'oauth.token'), method, kind ('read' or 'write'), account,
// client, path (a RegExp, or a text the path and query contain), or a function of the request.
// Rules count the requests they match from the moment they are added.
import { apiDisabled, rateLimited, serverError, unauthorized, notFound, ApiError } from './errors.mjs';

export function matchesRequest(match = {}, request) {
  if (typeof match === 'function') return Boolean(match(request));
  for (const key of ['api', 'op', 'method', 'kind', 'account', 'client']) {
    if (match[key] === undefined) continue;
    const wanted = Array.isArray(match[key]) ? match[key] : [match[key]];
    if (!wanted.includes(request[key])) return false;
  }
  if (match.path instanceof RegExp && !match.path.test(request.url)) return false;
  if (typeof match.path === 'string' && !request.url.includes(match.path)) return false;
  if (typeof match.when === 'function' && !match.when(request)) return false;
  return true;
}

// error: a status number, or 'rateLimit', 'disabled', 'unauthorized', 'notFound', 'server'.
function errorFor(error, request, retryAfter) {
  const api = request.api === 'sheets' ? 'sheets' : 'drive';
  if (error instanceof ApiError) return error;
  if (error === 'rateLimit') return rateLimited(api, request.kind, retryAfter);
  if (error === 'disabled') return apiDisabled(api);
  if (error === 'unauthorized') return unauthorized(false);
  if (error === 'notFound') return notFound(api, 'file', request.fileId ?? '');
  if (error === 'server') return serverError(api, 500);
  if (typeof error === 'number') {
    if (error === 429 || (error === 403 && api === 'drive')) return rateLimited(api, request.kind, retryAfter);
    if (error === 401) return unauthorized(false);
    if (error === 404) return notFound(api, 'file', request.fileId ?? '');
    const built = error >= 500 ? serverError(api, error) : new ApiError(error, `Injected ${error}`);
    if (retryAfter !== undefined) built.headers = { ...(built.headers ?? {}), 'Retry-After': String(retryAfter) };
    return built;
  }
  throw new Error(`unknown injected error ${error}`);
}

export class Faults {
  constructor() {
    this.rules = [];
  }

  // Fails the nth matching request (and the times − 1 after it) with error (see errorFor).
  fail(match, { error = 503, nth = 1, times = 1, retryAfter } = {}) {
    return this.#add({ kind: 'fail', match, nth, times, error, retryAfter });
  }

  // The nth matching request is carried out, then its connection is dropped without an answer.
  dropAfterApply(match, { nth = 1, times = 1 } = {}) {
    return this.#add({ kind: 'drop-after', match, nth, times });
  }

  // The nth matching request is dropped before anything is done.
  dropBeforeApply(match, { nth = 1, times = 1 } = {}) {
    return this.#add({ kind: 'drop-before', match, nth, times });
  }

  // Every matching request waits ms before it is handled.
  latency(ms, match = {}) {
    return this.#add({ kind: 'latency', match, ms, nth: 1, times: Infinity });
  }

  // Matching requests wait until released. The handle tells how many wait and releases them.
  hold(match = {}) {
    const rule = this.#add({ kind: 'hold', match, nth: 1, times: Infinity });
    const waiting = [];
    const watchers = [];
    const notify = () => {
      for (const watcher of [...watchers]) {
        if (waiting.length >= watcher.count) {
          watchers.splice(watchers.indexOf(watcher), 1);
          watcher.done();
        }
      }
    };
    rule.releaseAll = () => {
      for (const resume of waiting.splice(0)) resume();
    };
    rule.park = () => new Promise((resume) => {
      waiting.push(resume);
      notify();
    });
    return {
      get waiting() {
        return waiting.length;
      },
      // Resolves once count requests are held.
      held: (count = 1) => new Promise((done) => {
        watchers.push({ count, done });
        notify();
      }),
      releaseOne: () => waiting.shift()?.(),
      // Lets every held request go and stops holding.
      release: () => {
        this.remove(rule);
        rule.releaseAll();
      },
    };
  }

  remove(rule) {
    const index = this.rules.indexOf(rule);
    if (index >= 0) this.rules.splice(index, 1);
  }

  clear() {
    for (const rule of [...this.rules]) if (rule.kind === 'hold') rule.releaseAll?.();
    this.rules.length = 0;
  }

  #add(rule) {
    rule.seen = 0;
    this.rules.push(rule);
    return rule;
  }

  // Which rules fire for this request, counting it for each rule it matches.
  #firing(request, kinds) {
    const fired = [];
    for (const rule of [...this.rules]) {
      if (!kinds.includes(rule.kind) || !matchesRequest(rule.match, request)) continue;
      rule.seen += 1;
      if (rule.seen >= rule.nth && rule.seen < rule.nth + rule.times) fired.push(rule);
    }
    return fired;
  }

  // Before authentication: latency and holds (a preflight meets latency only).
  async delay(request, { preflight = false } = {}) {
    for (const rule of this.#firing(request, preflight ? ['latency'] : ['latency', 'hold'])) {
      if (rule.kind === 'latency') await new Promise((done) => setTimeout(done, rule.ms));
      else await rule.park();
    }
  }

  // After authentication: { error } to answer with, { drop: 'before' | 'after' }, or nothing.
  verdict(request) {
    const fired = this.#firing(request, ['fail', 'drop-before', 'drop-after']);
    const first = fired[0];
    if (!first) return {};
    if (first.kind === 'fail') return { error: errorFor(first.error, request, first.retryAfter) };
    return { drop: first.kind === 'drop-before' ? 'before' : 'after' };
  }
}

// Every request the stand-in answered (or dropped), without tokens.
export class RequestLog {
  constructor() {
    this.entries = [];
  }

  add(entry) {
    this.entries.push(entry);
  }

  // A position to count from: log.since(mark).
  mark() {
    return this.entries.length;
  }

  filter(match = {}, from = 0) {
    return this.entries.slice(from).filter((entry) => matchesRequest(match, entry));
  }

  // Counts of the matching entries: total, by api, op, kind and status, and bytes each way.
  counts(match = {}, from = 0) {
    const out = { total: 0, byApi: {}, byOp: {}, byKind: {}, byStatus: {}, bytesIn: 0, bytesOut: 0 };
    for (const entry of this.filter(match, from)) {
      out.total += 1;
      out.byApi[entry.api] = (out.byApi[entry.api] ?? 0) + 1;
      out.byOp[entry.op] = (out.byOp[entry.op] ?? 0) + 1;
      out.byKind[entry.kind] = (out.byKind[entry.kind] ?? 0) + 1;
      out.byStatus[entry.status] = (out.byStatus[entry.status] ?? 0) + 1;
      out.bytesIn += entry.bytesIn;
      out.bytesOut += entry.bytesOut;
    }
    return out;
  }

  clear() {
    this.entries.length = 0;
  }
}
