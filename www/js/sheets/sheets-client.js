// The Sheets API v4 requests of the data workbook, each through the renewing Google request (fresh
// token, back-off on busy answers) and paced below Google's per-user quota. Input is always RAW,
// so no text from a record is read as a formula; output is UNFORMATTED_VALUE.
import { message } from '../i18n/index.js';

const ERROR_BODY_LIMIT = 260;
const API_DISABLED = /has not been used|is disabled|SERVICE_DISABLED|accessNotConfigured/i;

// A failed Sheets answer: "Google Sheets HTTP {status} · {body}" with the body's first 260
// characters, and the hint to enable the API when Google says it is off.
export class SheetsHttpError extends Error {
  constructor(status, body) {
    super(sheetsErrorMessage(status, body));
    this.name = 'SheetsHttpError';
    this.status = status;
    this.body = body;
  }
}

export function sheetsErrorMessage(status, body) {
  const text = Array.from(String(body ?? '').trim());
  const shown = text.length > ERROR_BODY_LIMIT ? text.slice(0, ERROR_BODY_LIMIT).join('') : text.join('');
  const base = shown ? message('sheets.httpError', { status, body: shown }) : message('sheets.httpErrorBare', { status });
  return status === 403 && API_DISABLED.test(String(body ?? '')) ? `${base} · ${message('sheets.apiDisabled')}` : base;
}

// Google counts reads and writes per user and minute, shared with the user's other devices; this
// device keeps each below `perMinute` within any sliding minute, waiting when it would go over.
export function createPacer({ now, sleep, perMinute = 50, windowMs = 60_000 }) {
  const spent = { read: [], write: [] };
  let turn = Promise.resolve();
  async function take(kind) {
    const times = spent[kind];
    for (;;) {
      const since = now() - windowMs;
      while (times.length && times[0] <= since) times.shift();
      if (times.length < perMinute) break;
      await sleep(times[0] + windowMs - now() + 1);
    }
    times.push(now());
  }
  // Callers take their turn one after another, so two waiting callers never both pass one gap.
  return {
    take(kind) {
      const mine = turn.then(() => take(kind === 'read' ? 'read' : 'write'));
      turn = mine.catch(() => {});
      return mine;
    },
  };
}

// A range in a URL path: the quoted tab name and cells, every reserved character encoded.
export const encodeRange = (range) => encodeURIComponent(range);

const READ_OPTIONS = 'valueRenderOption=UNFORMATTED_VALUE&majorDimension=ROWS';
const ECHO_OPTIONS = 'includeValuesInResponse=true&responseValueRenderOption=UNFORMATTED_VALUE';

// request: the renewing Google request; base: the Sheets API origin; pacer: shared by every
// client of this account.
export function createSheetsClient({ request, base, pacer }) {
  const root = `${String(base).replace(/\/+$/, '')}/v4/spreadsheets`;
  const at = (id, rest = '') => `${root}/${encodeURIComponent(id)}${rest}`;

  async function call(kind, url, options = {}) {
    await pacer.take(kind);
    try {
      return await request(url, options);
    } catch (error) {
      if (typeof error?.status === 'number') throw new SheetsHttpError(error.status, error.body);
      throw error;
    }
  }
  const json = (method, body, extra = {}) => ({ method, headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body), ...extra });

  return {
    // Tab properties with their grid sizes.
    getSpreadsheet(id, fields = 'spreadsheetId,sheets.properties(sheetId,title,index,gridProperties)') {
      return call('read', at(id, `?fields=${encodeURIComponent(fields)}`));
    },
    getValues(id, range) {
      return call('read', at(id, `/values/${encodeRange(range)}?${READ_OPTIONS}`));
    },
    batchGet(id, ranges) {
      const query = ranges.map((range) => `ranges=${encodeRange(range)}`).join('&');
      return call('read', at(id, `/values:batchGet?${query}${query ? '&' : ''}${READ_OPTIONS}`));
    },
    // Writing the same cells again does no harm, so a busy answer may be repeated.
    update(id, range, values, { echo = false } = {}) {
      const query = `valueInputOption=RAW${echo ? `&${ECHO_OPTIONS}` : ''}`;
      return call('write', at(id, `/values/${encodeRange(range)}?${query}`),
        json('PUT', { range, majorDimension: 'ROWS', values }, { checkWrite: true }));
    },
    // With echo, the answer holds each range's values as stored, to be verified.
    batchUpdateValues(id, data, { echo = false } = {}) {
      return call('write', at(id, '/values:batchUpdate'), json('POST', {
        valueInputOption: 'RAW',
        data: data.map((entry) => ({ range: entry.range, majorDimension: 'ROWS', values: entry.values })),
        ...(echo ? { includeValuesInResponse: true, responseValueRenderOption: 'UNFORMATTED_VALUE' } : {}) },
      { checkWrite: true }));
    },
    // An append sent twice adds two rows: it is repeated only through checkWrite, which looks
    // whether the first one took effect.
    append(id, range, values, { checkWrite = null } = {}) {
      const query = `valueInputOption=RAW&insertDataOption=INSERT_ROWS&${ECHO_OPTIONS}`;
      return call('write', at(id, `/values/${encodeRange(range)}:append?${query}`),
        json('POST', { range, majorDimension: 'ROWS', values }, { checkWrite }));
    },
    clear(id, range) {
      return call('write', at(id, `/values/${encodeRange(range)}:clear`), json('POST', {}, { checkWrite: true }));
    },
    batchClear(id, ranges) {
      return call('write', at(id, '/values:batchClear'), json('POST', { ranges }, { checkWrite: true }));
    },
    // Structure changes (tabs, grid sizes, row deletions) are not safe to send twice in general;
    // the caller passes checkWrite when they are.
    batchUpdate(id, requests, { checkWrite = null } = {}) {
      return call('write', at(id, ':batchUpdate'), json('POST', { requests }, { checkWrite }));
    },
  };
}
