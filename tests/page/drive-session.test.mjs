// The Google Drive session: the token's life (renewal a minute before expiry, one shared renewal,
// one repeat after a 401), the error texts, the bounded repeats when Google is busy, the binding of
// the Quarnel folder, and the sign-in, restore, logout and pick with their keys and events.
// The host's sign-in commands are a stub, the clock is fake and Drive is a small in-memory fetch.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { BACKOFF, cutBody, errorBodyText } from '../../www/js/drive/google-request.js';
import { driveQueryValue, FOLDER_MIME } from '../../www/js/drive/root-binding.js';
import { STORAGE_KEYS } from '../../www/js/drive/session-state.js';
import { createDriveSession } from '../../www/js/drive/session.js';
import { PAGE_EVENTS } from '../../www/js/page-events.js';
import { MemoryStorage } from '../support/drive-session-env.mjs';

const DRIVE = 'http://127.0.0.1:9/drive-base';
const SHEETS = 'http://127.0.0.1:8';
const START = Date.UTC(2025, 5, 1);

const json = (status, body, headers = {}) =>
  new Response(body === null ? null : JSON.stringify(body), { status, headers: { 'content-type': 'application/json; charset=UTF-8', ...headers } });
const text = (status, body, type = 'text/plain') => new Response(body, { status, headers: { 'content-type': type } });
const deferred = () => {
  let resolve;
  const promise = new Promise((r) => {
    resolve = r;
  });
  return { promise, resolve };
};

// A Drive of a few files: get by id, the two folder queries the binding sends, and create.
// failChildrenOf: folder ids whose marker query fails.
function fakeDrive({ files = [], failChildrenOf = [] } = {}) {
  const state = { files: files.map((file) => ({ parents: ['root'], trashed: false, ...file })), created: [] };
  const unquote = (quoted) => quoted.slice(1, -1).replace(/\\(.)/g, '$1');
  state.route = (url, init) => {
    const path = url.pathname.replace(new URL(DRIVE).pathname, '');
    const method = init.method || 'GET';
    if (method === 'GET' && path.startsWith('/drive/v3/files/')) {
      const id = decodeURIComponent(path.slice('/drive/v3/files/'.length));
      const file = state.files.find((f) => f.id === id);
      return file ? json(200, file) : json(404, { error: { code: 404, message: `File not found: ${id}.` } });
    }
    if (method === 'GET' && path === '/drive/v3/files') {
      const q = url.searchParams.get('q');
      const top = /^name = 'Quarnel' and mimeType = 'application\/vnd\.google-apps\.folder' and 'root' in parents and trashed = false$/;
      if (top.test(q)) {
        return json(200, { files: state.files.filter((f) => f.name === 'Quarnel' && f.mimeType === FOLDER_MIME && f.parents.includes('root') && !f.trashed) });
      }
      const children = /^('(?:[^'\\]|\\.)*') in parents and trashed = false and name = 'drive-state\.json'$/.exec(q);
      if (children) {
        const parent = unquote(children[1]);
        if (failChildrenOf.includes(parent)) return text(400, 'Invalid Value');
        return json(200, { files: state.files.filter((f) => f.parents.includes(parent) && f.name === 'drive-state.json' && !f.trashed) });
      }
      return json(400, { error: { code: 400, message: `Invalid Value: ${q}` } });
    }
    if (method === 'POST' && path === '/drive/v3/files') {
      const body = JSON.parse(init.body);
      const file = { id: `new${state.created.length + 1}`, trashed: false, createdTime: '2025-06-01T00:00:00Z', ...body };
      state.files.push(file);
      state.created.push(file);
      return json(200, file);
    }
    return json(404, { error: { code: 404 } });
  };
  return state;
}

// The session with a stub host, a fake clock and a logged fetch. route(url, init) answers every
// request (default: the fake Drive).
function harness({
  configured = true, builtInClientId = 'built-in.apps.googleusercontent.com', mode = 'drive', withHost = true,
  drive = fakeDrive(), route = null, stored = {}, restoreReply = null, loginReply = null, pickReply = null,
} = {}) {
  let clock = START;
  let issued = 0;
  const storage = new MemoryStorage();
  for (const [key, value] of Object.entries(stored)) storage.setItem(key, value);
  const calls = [];
  const events = [];
  const sleeps = [];
  const requests = [];
  let answer = route ?? drive.route;
  const token = () => `token-${++issued}`;
  const host = {
    googleOauthConfig: async () => {
      calls.push(['config']);
      return { configured, clientId: configured ? builtInClientId : '' };
    },
    googleOauthLogin: async (args) => {
      calls.push(['login', args]);
      return loginReply ? loginReply(args) : { accessToken: token(), expiresIn: 3600 };
    },
    googleOauthRestore: async (args) => {
      calls.push(['restore', args]);
      return restoreReply ? restoreReply(args) : { accessToken: token(), expiresIn: 3600 };
    },
    googleOauthLogout: async () => {
      calls.push(['logout']);
      return null;
    },
    googleOauthPickSharedFile: async (args) => {
      calls.push(['pick', args]);
      return pickReply ? pickReply(args) : { accessToken: token(), expiresIn: 3600, pickedFileIds: 'sheet-1,' };
    },
  };
  const fetch = async (address, init) => {
    const url = new URL(address);
    requests.push({ url, method: init.method, auth: init.headers.get('Authorization'), cache: init.cache });
    return answer(url, init);
  };
  const session = createDriveSession({
    host, fetch, storage, now: () => clock, random: () => 0.5,
    sleep: async (ms) => {
      sleeps.push(ms);
      clock += ms;
    },
    bases: { drive: `${DRIVE}/`, sheets: SHEETS },
    dispatch: (name, detail) => events.push([name, detail]),
    language: () => 'de', hasHost: () => withHost, isDriveMaster: () => mode === 'drive',
  });
  const count = (name) => calls.filter(([called]) => called === name).length;
  return {
    session, storage, calls, events, sleeps, requests, drive, count,
    setRoute: (next) => {
      answer = next;
    },
    advance: (ms) => {
      clock += ms;
    },
  };
}

// A session signed in and bound to the folder root-1 (token-1), whose later requests route answers.
const connected = async ({ route, ...options } = {}) => {
  const h = harness({ drive: fakeDrive({ files: [{ id: 'root-1', name: 'Quarnel', mimeType: FOLDER_MIME }] }), ...options });
  await h.session.authorize();
  h.requests.length = 0;
  if (route) h.setRoute(route);
  return h;
};

test('a token is used while more than a minute is left, else renewed first', async () => {
  const cases = [
    { left: 61_000, renewed: false },
    { left: 60_000, renewed: true },
    { left: 59_000, renewed: true },
    { left: -5_000, renewed: true },
  ];
  for (const { left, renewed } of cases) {
    const h = await connected({ route: () => json(200, { ok: true }) });
    h.advance(3600_000 - left);
    await h.session.request(`${DRIVE}/drive/v3/about`);
    assert.equal(h.count('restore'), renewed ? 1 : 0, `${left} ms left`);
    assert.equal(h.requests[0].auth, renewed ? 'Bearer token-2' : 'Bearer token-1', `${left} ms left`);
    assert.equal(h.requests[0].cache, 'default', 'preflight answers are kept only in the default mode');
    if (renewed) assert.deepEqual(h.calls.at(-1), ['restore', { clientId: 'built-in.apps.googleusercontent.com' }]);
  }
});

test('a lifetime the host leaves out counts as an hour, a negative one as none', async () => {
  for (const [expiresIn, expiresAt] of [[undefined, START + 3600_000], [null, START + 3600_000], [-30, START], [120, START + 120_000]]) {
    const h = harness({ pickReply: () => ({ accessToken: 't', expiresIn, pickedFileIds: 'f' }) });
    const { connection } = await h.session.pickSharedFile();
    assert.equal(connection.expiresAt, expiresAt, String(expiresIn));
  }
});

test('twenty requests meeting an expired token share one renewal', async () => {
  const gate = deferred();
  const h = await connected({ route: () => json(200, { ok: true }), restoreReply: async () => {
    await gate.promise;
    return { accessToken: 'renewed', expiresIn: 3600 };
  } });
  h.advance(3600_000);
  const pending = Array.from({ length: 20 }, (_, i) => h.session.request(`${DRIVE}/drive/v3/files/f${i}`));
  await new Promise((resolve) => setImmediate(resolve));
  gate.resolve();
  await Promise.all(pending);
  assert.equal(h.count('restore'), 1);
  assert.equal(h.requests.length, 20);
  assert.ok(h.requests.every((r) => r.auth === 'Bearer renewed'));
});

test('a 401 renews once and repeats once; a second 401 reports the second answer', async () => {
  const cases = [
    { answers: [[401, 'expired'], [200, '{"id":"x"}']], method: 'GET', result: { id: 'x' } },
    { answers: [[401, 'expired'], [200, '{"id":"w"}']], method: 'POST', result: { id: 'w' } },
    { answers: [[401, 'first refusal'], [401, 'second refusal']], method: 'GET', error: 'Google Drive HTTP 401: second refusal' },
  ];
  for (const { answers, method, result, error } of cases) {
    const queue = [...answers];
    const h = await connected({ route: () => {
      const [status, body] = queue.shift();
      return text(status, body, status === 200 ? 'application/json' : 'text/plain');
    } });
    const call = h.session.request(`${DRIVE}/drive/v3/files/x`, { method, body: method === 'POST' ? '{}' : undefined });
    if (error) {
      const failure = await call.catch((e) => e);
      assert.equal(failure.message, error);
      assert.equal(failure.status, 401);
    } else {
      assert.deepEqual(await call, result);
    }
    assert.equal(h.count('restore'), 1, `${method} ${answers.map(([s]) => s)}`);
    assert.deepEqual(h.requests.map((r) => r.auth), ['Bearer token-1', 'Bearer token-2']);
  }
});

test('answers: JSON by content type, text otherwise, null for 204; failures with the body cut to 240 characters as text', async () => {
  const long = `${'x'.repeat(239)}é${'y'.repeat(100)}`;
  const cases = [
    { answer: () => json(200, { files: [] }), result: { files: [] } },
    { answer: () => text(200, 'plain'), result: 'plain' },
    { answer: () => new Response(null, { status: 204 }), result: null },
    { answer: () => text(404, ''), error: 'Google Drive HTTP 404' },
    { answer: () => text(400, '   '), error: 'Google Drive HTTP 400' },
    { answer: () => text(400, long), error: `Google Drive HTTP 400: ${'x'.repeat(239)}é` },
    { answer: () => text(404, '<html><head><style>p{}</style></head><body><p>Not&nbsp;<b>Found</b> &lt;x&gt;</p></body></html>', 'text/html; charset=UTF-8'), error: 'Google Drive HTTP 404: Not Found <x>' },
  ];
  for (const { answer, result, error } of cases) {
    const h = await connected({ route: answer });
    const outcome = await h.session.request(`${DRIVE}/drive/v3/files/x`).then((value) => ({ value }), (e) => ({ e }));
    if (error) assert.equal(outcome.e?.message, error);
    else assert.deepEqual(outcome.value, result);
  }
  assert.equal(cutBody('a'.repeat(500)).length, 240);
  assert.equal(errorBodyText('<b>x</b>', 'application/json'), '<b>x</b>');
});

test('without a token in the reply or without a client id nothing is sent', async () => {
  const noToken = await connected({ route: () => json(200, {}), restoreReply: () => ({ expiresIn: 3600 }) });
  noToken.advance(3600_000);
  await assert.rejects(noToken.session.request(`${DRIVE}/drive/v3/about`), { message: 'Google hat kein Zugriffstoken geliefert.' });
  assert.equal(noToken.requests.length, 0);

  const noClient = harness({ configured: false, route: () => json(200, {}) });
  await assert.rejects(noClient.session.request(`${DRIVE}/drive/v3/about`), { message: 'Google Desktop-Client-ID fehlt.' });
  assert.equal(noClient.count('restore'), 0);
  assert.equal(noClient.requests.length, 0);

  const signIn = harness({ configured: false });
  await assert.rejects(signIn.session.authorize(), { message: 'Bitte die Google Desktop-Client-ID eintragen.' });
  assert.equal(signIn.count('login'), 0);

  const emptyLogin = harness({ loginReply: () => ({ accessToken: '' }) });
  await assert.rejects(emptyLogin.session.authorize(), { message: 'Google hat kein Zugriffstoken geliefert.' });
  assert.deepEqual(emptyLogin.events, [[PAGE_EVENTS.driveAuthFailed, { message: 'Google hat kein Zugriffstoken geliefert.', manual: true }]]);
  assert.equal(emptyLogin.session.connection().connected, false);
});

test('the token goes to the two Google addresses only', async () => {
  const h = await connected({ route: () => json(200, {}) });
  await h.session.request(`${SHEETS}/v4/spreadsheets/s`);
  await assert.rejects(h.session.request('http://127.0.0.1:7/drive/v3/files'), /wurde nicht gesendet/);
  assert.deepEqual(h.requests.map((r) => r.url.port), ['8']);

  // Without the host's addresses nothing leaves the page.
  let sent = 0;
  const bare = createDriveSession({
    host: { googleOauthRestore: async () => ({ accessToken: 't' }) }, storage: new MemoryStorage(), bases: { drive: '', sheets: '' },
    fetch: async () => {
      sent += 1;
      return json(200, {});
    },
  });
  await assert.rejects(bare.request(`${bare.bases.drive}/drive/v3/files`), /wurde nicht gesendet/);
  assert.equal(sent, 0);
});

test('busy answers are repeated with growing waits within a minute; nothing else is', async () => {
  const rateLimit = { error: { code: 403, errors: [{ domain: 'usageLimits', reason: 'userRateLimitExceeded' }] } };
  const disabled = { error: { code: 403, errors: [{ domain: 'usageLimits', reason: 'accessNotConfigured' }] } };
  const cases = [
    { name: '503 twice, then success', answers: [[503], [503], [200]], sent: 3, ok: true },
    { name: 'rate-limit 403, then success', answers: [[403, rateLimit], [200]], sent: 2, ok: true },
    { name: '429 with Retry-After 7', answers: [[429, {}, { 'retry-after': '7' }], [200]], sent: 2, ok: true, firstWaitAtLeast: 7000 },
    { name: '429 asking for two minutes', answers: [[429, {}, { 'retry-after': '120' }]], sent: 1, status: 429 },
    { name: 'the API switched off', answers: [[403, disabled]], sent: 1, status: 403 },
    { name: '404', answers: [[404]], sent: 1, status: 404 },
    { name: '400', answers: [[400]], sent: 1, status: 400 },
    { name: 'an unchecked write meeting 503', method: 'POST', answers: [[503]], sent: 1, status: 503 },
    { name: 'a checked write meeting 503', method: 'POST', checkWrite: true, answers: [[503], [200]], sent: 2, ok: true },
    { name: 'always 500', answers: Array.from({ length: 50 }, () => [500]), status: 500, bounded: true },
    { name: 'always 429 asking 25 s', answers: Array.from({ length: 50 }, () => [429, {}, { 'retry-after': '25' }]), sent: 3, status: 429, bounded: true },
  ];
  for (const { name, answers, method = 'GET', checkWrite, sent, ok, status, firstWaitAtLeast, bounded } of cases) {
    const queue = [...answers];
    const h = await connected({ route: () => {
      const [code, body = {}, headers = {}] = queue.shift();
      return code === 200 ? json(200, { done: true }) : json(code, body, headers);
    } });
    const outcome = await h.session.request(`${DRIVE}/drive/v3/files/x`, { method, body: method === 'POST' ? '{}' : undefined, checkWrite })
      .then((value) => ({ value }), (error) => ({ error }));
    if (ok) assert.deepEqual(outcome.value, { done: true }, name);
    else assert.equal(outcome.error?.status, status, name);
    if (sent !== undefined) assert.equal(h.requests.length, sent, name);
    if (firstWaitAtLeast) assert.ok(h.sleeps[0] >= firstWaitAtLeast, name);
    const waited = h.sleeps.reduce((sum, ms) => sum + ms, 0);
    assert.ok(waited <= BACKOFF.totalMs, `${name}: waited ${waited} ms`);
    if (bounded) assert.ok(h.requests.length <= BACKOFF.maxRepeats + 1, name);
    for (let i = 1; i < h.sleeps.length; i += 1) assert.ok(h.sleeps[i] >= h.sleeps[i - 1], `${name}: waits grow`);
  }
});

test('a write that checks what it did ends with what it found, and a failed connection is not repeated', async () => {
  const h = await connected({ route: () => json(503, {}) });
  let checks = 0;
  const value = await h.session.request(`${DRIVE}/drive/v3/files`, {
    method: 'POST', body: '{}', checkWrite: async () => {
      checks += 1;
      return { done: true, value: 'found after all' };
    },
  });
  assert.equal(value, 'found after all');
  assert.equal(checks, 1);
  assert.equal(h.requests.length, 1);

  let sent = 0;
  const offline = await connected({ route: () => {
    sent += 1;
    throw new TypeError('Failed to fetch');
  } });
  const failure = await offline.session.request(`${DRIVE}/drive/v3/about`).catch((e) => e);
  assert.equal(failure.message, 'Google ist nicht erreichbar. Bitte die Internetverbindung prüfen.');
  assert.equal(sent, 1);
});

test('query values escape backslash and single quote', () => {
  const cases = [
    ['Quarnel', "'Quarnel'"],
    ["O'Brien", "'O\\'Brien'"],
    ['a\\b', "'a\\\\b'"],
    ["\\'", "'\\\\\\''"],
  ];
  for (const [value, quoted] of cases) assert.equal(driveQueryValue(value), quoted);
});

const folder = (id, extra = {}) => ({ id, name: 'Quarnel', mimeType: FOLDER_MIME, parents: ['root'], ...extra });
const marker = (parent, id = `m-${parent}`) => ({ id, name: 'drive-state.json', mimeType: 'application/json', parents: [parent] });

test('the Quarnel folder: a stored id only while it is a live Quarnel folder, else the unique one at the top of My Drive', async () => {
  const multiple = (ids) => `Mehrere Quarnel-Ordner wurden gefunden. Aus Sicherheitsgründen wird keiner automatisch gewählt. Bitte die korrekte Drive-Ordner-ID eintragen. Gefunden: ${ids}`;
  const cases = [
    { name: 'stored id valid', stored: 'keep', files: [folder('keep', { parents: ['elsewhere'] }), folder('other')], bound: 'keep', note: 'gespeicherte Ordner-ID', searched: false },
    { name: 'stored id trashed', stored: 'old', files: [folder('old', { trashed: true, parents: ['x'] }), folder('live')], bound: 'live', note: 'eindeutig gefunden' },
    { name: 'stored id renamed', stored: 'old', files: [folder('old', { name: 'Quarnel alt', parents: ['x'] }), folder('live')], bound: 'live', note: 'eindeutig gefunden' },
    { name: 'stored id not a folder', stored: 'old', files: [{ id: 'old', name: 'Quarnel', mimeType: 'text/plain', parents: ['x'] }, folder('live')], bound: 'live', note: 'eindeutig gefunden' },
    { name: 'stored id gone', stored: 'gone', files: [folder('live')], bound: 'live', note: 'eindeutig gefunden' },
    { name: 'no folder', files: [], bound: 'new1', note: 'neu angelegt' },
    { name: 'one folder', files: [folder('a')], bound: 'a', note: 'eindeutig gefunden' },
    { name: 'two, marker in one', files: [folder('a'), folder('b'), marker('b')], bound: 'b', note: 'eindeutiger drive-state Master' },
    { name: 'two, marker in both', files: [folder('a'), folder('b'), marker('a'), marker('b')], error: multiple('a, b') },
    { name: 'two, marker in neither', files: [folder('a'), folder('b')], error: multiple('a, b') },
    { name: 'two, two markers in one', files: [folder('a'), folder('b'), marker('a', 'm1'), marker('a', 'm2')], error: multiple('a, b') },
    { name: 'marker check of the other fails', files: [folder('a'), folder('b'), marker('a')], failChildrenOf: ['b'], bound: 'a', note: 'eindeutiger drive-state Master' },
    { name: 'marker check of the marked one fails', files: [folder('a'), folder('b'), marker('a')], failChildrenOf: ['a'], error: multiple('a, b') },
    { name: 'a quote and a backslash in an id', files: [folder("q'u\\ote"), folder('b'), marker("q'u\\ote")], bound: "q'u\\ote", note: 'eindeutiger drive-state Master' },
  ];
  for (const { name, stored, files, failChildrenOf, bound, note, error, searched = true } of cases) {
    const drive = fakeDrive({ files, failChildrenOf });
    const h = harness({ drive, stored: stored ? { [STORAGE_KEYS.rootId]: stored } : {} });
    const outcome = await h.session.authorize().then((value) => ({ value }), (e) => ({ e }));
    if (error) {
      assert.equal(outcome.e?.message, error, name);
      assert.equal(h.session.connection().connected, false, name);
      assert.deepEqual(h.events.map(([event]) => event), [PAGE_EVENTS.driveAuthFailed], name);
      assert.equal(drive.created.length, 0, name);
      continue;
    }
    assert.equal(outcome.e, undefined, `${name}: ${outcome.e?.message}`);
    assert.equal(outcome.value.rootFolderId, bound, name);
    assert.equal(h.storage.getItem(STORAGE_KEYS.rootId), bound, name);
    assert.deepEqual(h.session.status(), {
      lines: ['Mit Google Drive verbunden', `Drive-Ordner: Quarnel (${bound})`, `Bindung: ${note}.`], tone: 'ok',
    }, name);
    const [[event, detail]] = h.events;
    assert.equal(event, PAGE_EVENTS.driveConnected, name);
    assert.equal(detail.folder.id, bound, name);
    assert.equal(detail.restored, false, name);
    assert.equal(detail.profile, null, name);
    const searches = h.requests.filter((r) => r.url.pathname.endsWith('/drive/v3/files') && r.method === 'GET');
    assert.equal(searches.length > 0, searched, name);
  }
  const created = fakeDrive();
  await harness({ drive: created }).session.authorize();
  assert.deepEqual(created.created.map(({ name, mimeType, parents }) => ({ name, mimeType, parents })), [{ name: 'Quarnel', mimeType: FOLDER_MIME, parents: ['root'] }]);
});

test('a typed folder id travels encoded, and a failing look at the stored id keeps it', async () => {
  const h = harness({ drive: fakeDrive({ files: [folder('live')] }) });
  await h.session.authorize({ folderId: 'a/?b#c' });
  assert.equal(h.requests[0].url.pathname, '/drive-base/drive/v3/files/a%2F%3Fb%23c');
  assert.equal(h.session.connection().rootFolderId, 'live');

  const broken = harness({ stored: { [STORAGE_KEYS.rootId]: 'keep' }, route: () => json(400, { error: { message: 'Bad Request' } }) });
  await assert.rejects(broken.session.authorize(), { message: /^Google Drive HTTP 400/ });
  assert.equal(broken.storage.getItem(STORAGE_KEYS.rootId), 'keep');
  assert.equal(broken.requests.length, 1);
});

test('sign-in: the client id passed and kept, the status lines, a sign-in that could not be kept, and failure', async () => {
  const built = harness({ drive: fakeDrive({ files: [folder('a')] }) });
  await built.session.authorize({ clientId: 'typed-but-ignored' });
  assert.deepEqual(built.calls.filter(([n]) => n === 'login'), [['login', { clientId: null, language: 'de' }]]);
  assert.equal(built.storage.getItem(STORAGE_KEYS.clientId), 'built-in.apps.googleusercontent.com');

  const typed = harness({ configured: false, drive: fakeDrive({ files: [folder('a')] }), loginReply: () => ({ accessToken: 't', stored: false }) });
  await typed.session.authorize({ clientId: ' typed.apps ' });
  assert.deepEqual(typed.calls.filter(([n]) => n === 'login'), [['login', { clientId: 'typed.apps', language: 'de' }]]);
  assert.equal(typed.storage.getItem(STORAGE_KEYS.clientId), 'typed.apps');
  assert.equal(typed.session.status().lines.length, 4);
  assert.match(typed.session.status().lines[3], /nicht gespeichert/);

  const refused = harness({ loginReply: () => {
    throw new Error('Google-Anmeldung abgebrochen: access_denied');
  } });
  await assert.rejects(refused.session.authorize(), { message: 'Google-Anmeldung abgebrochen: access_denied' });
  assert.deepEqual(refused.session.status(), { lines: ['Google Drive: Google-Anmeldung abgebrochen: access_denied'], tone: 'error' });
  assert.deepEqual(refused.events, [[PAGE_EVENTS.driveAuthFailed, { message: 'Google-Anmeldung abgebrochen: access_denied', manual: true }]]);
  assert.deepEqual(refused.session.connection(), {
    connected: false, accessToken: '', profile: null, rootFolderId: '', scope: 'https://www.googleapis.com/auth/drive.file', expiresAt: 0,
  });
});

test('tokens stay in memory; the legacy profile key goes at sign-in, restore and logout; logout keeps the folder', async () => {
  for (const step of ['authorize', 'restoreForStartup', 'logout']) {
    const h = harness({ drive: fakeDrive({ files: [folder('a')] }), stored: { [STORAGE_KEYS.legacyProfile]: '{"name":"x"}' } });
    await h.session[step]();
    assert.equal(h.storage.getItem(STORAGE_KEYS.legacyProfile), null, step);
    for (const value of h.storage.items.values()) assert.doesNotMatch(value, /token-/, step);
  }
  const h = await connected({ route: () => json(200, {}) });
  const hostLogout = h.calls.length;
  await h.session.logout();
  assert.equal(h.calls.length, hostLogout + 1);
  assert.equal(h.session.connection().connected, false);
  assert.equal(h.storage.getItem(STORAGE_KEYS.rootId), 'root-1');
  assert.deepEqual(h.events.at(-1), [PAGE_EVENTS.driveDisconnected, {}]);
  assert.deepEqual(h.session.status(), { lines: ['Google Drive ist getrennt.'], tone: 'neutral' });

  const refusing = createDriveSession({
    host: { googleOauthLogout: async () => {
      throw new Error('Zugriff verweigert');
    } }, fetch: async () => json(200, {}), storage: new MemoryStorage(),
  });
  assert.equal((await refusing.logout()).connected, false);

  const reset = await connected({ route: () => json(200, {}) });
  reset.session.resetFolderBinding();
  assert.equal(reset.storage.getItem(STORAGE_KEYS.rootId), null);
  assert.equal(reset.session.connection().rootFolderId, '');
  assert.equal(reset.session.connection().connected, true);
});

test('the start-up restore runs once per page life and never asks the host in the local master', async () => {
  const local = harness({ mode: 'local' });
  assert.equal(await local.session.restoreForStartup(), false);
  assert.equal(await local.session.restoreForStartup(), false);
  assert.deepEqual(local.calls, []);
  assert.match(local.session.status().lines[0], /^Lokaler Speicher ist aktiv/);

  const noHost = harness({ withHost: false });
  assert.equal(await noHost.session.restoreForStartup(), false);
  assert.deepEqual(noHost.calls, []);

  const drive = harness({ drive: fakeDrive({ files: [folder('a')] }) });
  const [first, second] = await Promise.all([drive.session.restoreForStartup(), drive.session.restoreForStartup()]);
  assert.equal(first, true);
  assert.equal(second, true);
  assert.equal(await drive.session.restoreForStartup(), true);
  assert.deepEqual(drive.calls, [['config'], ['restore', { clientId: null }]]);
  assert.equal(drive.events[0][0], PAGE_EVENTS.driveConnected);
  assert.equal(drive.events[0][1].restored, true);
  assert.equal(drive.session.status().lines[0], 'Automatisch mit Google Drive verbunden');

  const stored = harness({ configured: false, stored: { [STORAGE_KEYS.clientId]: 'kept.apps' }, drive: fakeDrive({ files: [folder('a')] }) });
  assert.equal(await stored.session.restoreForStartup(), true);
  assert.deepEqual(stored.calls.at(-1), ['restore', { clientId: 'kept.apps' }]);

  const none = harness({ configured: false });
  assert.equal(await none.session.restoreForStartup(), false);
  assert.equal(none.count('restore'), 0);
  assert.deepEqual(none.events, [[PAGE_EVENTS.driveAuthFailed, { message: 'Google Desktop-Client-ID fehlt.', restore: true }]]);

  const refused = harness({ restoreReply: () => {
    throw new Error('Keine gespeicherte Google-Anmeldung vorhanden.');
  } });
  assert.equal(await refused.session.restoreForStartup(), false);
  assert.deepEqual(refused.events, [[PAGE_EVENTS.driveAuthFailed, { message: 'Keine gespeicherte Google-Anmeldung vorhanden.', restore: true }]]);
  assert.deepEqual(refused.session.status(), {
    lines: ['Google Drive konnte nicht automatisch verbunden werden. Öffnen Sie bei Bedarf die erweiterte Einrichtung.'], tone: 'error',
  });
});

test('the build\'s OAuth setup is asked once; a failing answer counts as none configured', async () => {
  const h = harness({ drive: fakeDrive({ files: [folder('a')] }) });
  await h.session.authorize();
  await h.session.logout();
  await h.session.authorize();
  assert.equal(h.count('config'), 1);

  const failing = createDriveSession({
    host: { googleOauthConfig: async () => {
      throw new Error('kaputt');
    } }, fetch: async () => json(200, {}), storage: new MemoryStorage(),
  });
  assert.deepEqual(await failing.oauthConfig(), { configured: false, clientId: '' });
});

test('picking a shared file: exactly one id, its token taken over; unavailable without the host', async () => {
  const h = harness();
  const picked = await h.session.pickSharedFile();
  assert.equal(picked.fileId, 'sheet-1');
  assert.equal(picked.connection.accessToken, 'token-1');
  assert.deepEqual(h.calls.at(-1), ['pick', { clientId: null, language: 'de' }]);

  const host = {
    googleOauthConfig: async () => ({ configured: true, clientId: 'c' }),
    googleOauthPickSharedFile: async () => ({ accessToken: 't', pickedFileIds: 'a,b' }),
  };
  const session = createDriveSession({ host, fetch: async () => json(200, {}), storage: new MemoryStorage() });
  await assert.rejects(session.pickSharedFile(), { message: 'Bitte genau eine Freigabe auswählen.' });
  assert.equal(session.connection().connected, false);

  await assert.rejects(harness({ withHost: false }).session.pickSharedFile(), { message: 'Google Picker ist nur in der Windows-App verfügbar.' });
});

test('ensuring a fresh token renews one that is about to run out and does nothing while disconnected', async () => {
  const idle = harness();
  assert.equal((await idle.session.ensureFreshToken()).connected, false);
  assert.deepEqual(idle.calls, []);

  const h = await connected({ route: () => json(200, {}) });
  h.advance(3600_000 - 30_000);
  assert.equal((await h.session.ensureFreshToken()).accessToken, 'token-2');
  h.advance(60_000);
  assert.equal((await h.session.ensureFreshToken()).accessToken, 'token-2');
  assert.equal(h.count('restore'), 1);
});

test('a renewal that ends after a logout does not bring the connection back', async () => {
  const gate = deferred();
  const h = await connected({ route: () => json(200, {}), restoreReply: async () => {
    await gate.promise;
    return { accessToken: 'late', expiresIn: 3600 };
  } });
  h.advance(3600_000);
  const request = h.session.request(`${DRIVE}/drive/v3/about`);
  await new Promise((resolve) => setImmediate(resolve));
  await h.session.logout();
  gate.resolve();
  await assert.rejects(request, { message: 'Google Drive ist nicht verbunden.' });
  assert.equal(h.session.connection().connected, false);
  assert.equal(h.requests.length, 0);
});
