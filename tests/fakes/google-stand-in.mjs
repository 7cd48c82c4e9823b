// Loopback stand-in for Google: the OAuth token endpoint (the one of oauth-token-server.mjs, whose
// tokens the APIs here accept), Drive API v3 with uploads, and Sheets API v4. Two ports on
// 127.0.0.1: the Google API base (token endpoint, Drive, uploads) and the Sheets base, so a request
// sent to the wrong base fails as it would at Google. Every call without a valid token is refused.
//
//   const google = await startGoogleStandIn();
//   launchHost({ env: google.env() });          // QUARNEL_GOOGLE_API_BASE, QUARNEL_SHEETS_API_BASE, OAuth
//   google.seed.path('Quarnel/fund-images/a.jpg', bytes);
//   google.faults.fail({ op: 'values.batchGet' }, { error: 'rateLimit', nth: 2 });
//   google.log.counts({ api: 'sheets', kind: 'write' });
//   await google.close();
//
// The browser may call it only from the page's origin quarnel://app: CORS answers carry that origin
// alone, on errors too, and preflights allow private-network access.
import { createServer } from 'node:http';
import { createTokenEndpoint } from './oauth-token-server.mjs';
import { Accounts } from './google/accounts.mjs';
import { DriveStore, FOLDER, SPREADSHEET } from './google/drive.mjs';
import { createDriveRoutes, driveOperation } from './google/drive-routes.mjs';
import { createSheetsRoutes, sheetsOperation } from './google/sheets.mjs';
import { applyWrite, cellsOf, newSheet, newWorkbook, sheetByTitle } from './google/sheets-grid.mjs';
import { ApiError, apiDisabled, errorAnswer, notFound, rateLimited, unauthorized } from './google/errors.mjs';
import { Faults, RequestLog } from './google/faults.mjs';

export const PAGE_ORIGIN = 'quarnel://app';
const BODY_LIMIT = 64 * 1024 * 1024;
const EXPOSED = 'Location, Range';

function corsHeaders(origin) {
  return origin === PAGE_ORIGIN ? { 'Access-Control-Allow-Origin': PAGE_ORIGIN, 'Access-Control-Expose-Headers': EXPOSED, Vary: 'Origin' } : {};
}

// Which api and operation a request is, from the port it came in on and its path.
function classify(port, method, url) {
  const { pathname, searchParams } = url;
  if (method === 'OPTIONS') return { api: port, op: 'preflight', kind: 'preflight', route: {} };
  const kind = method === 'GET' || method === 'HEAD' ? 'read' : 'write';
  if (port === 'google') {
    if (pathname === '/token') return { api: 'oauth', op: 'oauth.token', kind, route: {} };
    if (pathname === '/revoke') return { api: 'oauth', op: 'oauth.revoke', kind, route: {} };
    if (pathname === '/o/oauth2/v2/auth') return { api: 'oauth', op: 'oauth.auth', kind, route: {} };
    if (/^\/(upload\/)?drive\/v3\//.test(pathname)) {
      const route = driveOperation(method, pathname, searchParams);
      return { api: 'drive', op: route.op, kind, route };
    }
  } else if (pathname === '/v4/spreadsheets' || pathname.startsWith('/v4/spreadsheets/')) {
    const route = sheetsOperation(method, pathname);
    return { api: 'sheets', op: route.op, kind, route };
  }
  return { api: port === 'google' ? 'drive' : 'sheets', op: 'unknown', kind, route: {} };
}

export async function startGoogleStandIn({
  clientId = 'quarnel-test.apps.googleusercontent.com',
  clientSecret = 'GOCSPX-stand-in-secret',
  accounts: accountList = [{ id: 'user', email: 'quarnel.user@example.test', name: 'Quarnel Nutzer' }],
  expiresIn = 3599,
} = {}) {
  let offset = 0;
  const clock = { now: () => Date.now() + offset, advance: (ms) => { offset += ms; } };
  const accounts = new Accounts(clock);
  accounts.expiresIn = expiresIn;
  for (const entry of accountList) accounts.add(entry);
  const drive = new DriveStore({ clock, accounts, makeWorkbook: (title) => newWorkbook(title) });
  let driveRoutes = createDriveRoutes(drive);
  const sheetsRoutes = createSheetsRoutes(drive);
  const tokens = createTokenEndpoint({ clientId, clientSecret, grant: (args) => accounts.grant(args) });
  const faults = new Faults();
  const log = new RequestLog();
  let quota = null;
  const spent = new Map(); // `${account}|${api}|${kind}` → times
  const sockets = new Set();
  let sequence = 0;

  function withinQuota(request) {
    if (!quota || !quota.apis.includes(request.api)) return true;
    const key = `${request.account}|${request.api}|${request.kind}`;
    const since = clock.now() - quota.windowMs;
    const times = (spent.get(key) ?? []).filter((time) => time > since);
    spent.set(key, times);
    if (times.length >= (request.kind === 'read' ? quota.reads : quota.writes)) return false;
    times.push(clock.now());
    return true;
  }

  function oauthAnswer(request) {
    if (request.op === 'oauth.auth') {
      return { status: 400, headers: { 'Content-Type': 'text/plain; charset=utf-8' }, body: Buffer.from('The consent page is played by tests/fakes/consent-browser.mjs.') };
    }
    if (request.op === 'oauth.revoke') {
      const form = new URLSearchParams(request.body.toString('utf8'));
      const token = form.get('token') ?? request.query.get('token');
      const known = token && (accounts.tokens.has(token) || accounts.refresh.has(token));
      if (known) accounts.revoke({ token });
      return { status: known ? 200 : 400, body: known ? {} : { error: 'invalid_token', error_description: 'Token expired or revoked' } };
    }
    const answer = tokens.answer(request.method, request.pathname, request.headers['content-type'], request.body.toString('utf8'));
    return { status: answer.status, body: Buffer.from(answer.body), headers: { 'Content-Type': 'application/json; charset=utf-8' } };
  }

  async function respond(port, base, req, res, body) {
    const url = new URL(req.url, base);
    const origin = req.headers.origin;
    const { api, op, kind, route } = classify(port, req.method, url);
    const client = origin === PAGE_ORIGIN ? 'page' : String(req.headers['x-stand-in-client'] ?? 'node');
    const shownUrl = `${url.pathname}${url.search.replace(/([?&]access_token=)[^&]*/g, '$1…')}`;
    const request = { api, op, kind, route, method: req.method, url: shownUrl, pathname: url.pathname, query: url.searchParams,
      headers: req.headers, body, base, client, origin, account: null, fileId: route.fileId ?? route.spreadsheetId };
    const entry = { seq: (sequence += 1), time: clock.now(), api, op, kind, method: req.method, url: shownUrl, client, origin,
      account: null, status: 0, bytesIn: body.length, bytesOut: 0 };
    const finish = (status, headers, payload, statusMessage) => {
      entry.status = status;
      entry.bytesOut = payload?.length ?? 0;
      log.add(entry);
      res.writeHead(status, statusMessage ?? undefined, { ...headers, 'Content-Length': entry.bytesOut });
      res.end(payload ?? undefined);
    };
    // An answer lost on its way is cut after its first line: a connection that closes before any
    // byte of the answer is sent again by Chromium on its own (it takes it for a stale kept-alive
    // connection), and the page would meet a second apply instead of a lost answer.
    const drop = ({ answerStarted = false } = {}) => {
      entry.status = 'dropped';
      log.add(entry);
      if (answerStarted) req.socket.write('HTTP/1.1 200 OK\r\n', () => req.socket.destroy());
      else req.socket.destroy();
    };

    if (req.method === 'OPTIONS') {
      await faults.delay(request, { preflight: true });
      if (origin !== PAGE_ORIGIN) return finish(403, {}, Buffer.from('origin not allowed'));
      return finish(204, {
        ...corsHeaders(origin),
        'Access-Control-Allow-Methods': 'GET, POST, PUT, PATCH, DELETE',
        'Access-Control-Allow-Headers': req.headers['access-control-request-headers'] ?? 'authorization, content-type',
        'Access-Control-Allow-Private-Network': 'true',
        'Access-Control-Max-Age': '3600',
      }, null);
    }

    await faults.delay(request);
    let answer;
    let dropAfter = false;
    const errorApi = api === 'sheets' ? 'sheets' : 'drive';
    try {
      if (api === 'oauth') {
        const verdict = faults.verdict(request);
        if (verdict.drop === 'before') return drop();
        if (verdict.error) throw verdict.error;
        answer = oauthAnswer(request);
        dropAfter = verdict.drop === 'after';
      } else {
        const auth = accounts.check(req.headers.authorization);
        if (!auth.account) throw unauthorized(auth.missing);
        request.account = entry.account = auth.account.id;
        const verdict = faults.verdict(request);
        if (verdict.drop === 'before') return drop();
        if (verdict.error) throw verdict.error;
        if (auth.account.disabledApis.has(api)) throw apiDisabled(api);
        if (!withinQuota(request)) throw rateLimited(api, kind);
        if (op === 'unknown' || op.endsWith('.unknown')) throw notFound(errorApi, 'method');
        answer = api === 'drive' ? driveRoutes({ ...request, account: auth.account }) : sheetsRoutes({ ...request, account: auth.account });
        dropAfter = verdict.drop === 'after';
      }
    } catch (error) {
      if (!(error instanceof ApiError)) {
        console.error('google stand-in:', error);
        answer = errorAnswer(errorApi, new ApiError(500, `Stand-in failure: ${error.message}`, { reason: 'backendError' }));
      } else {
        answer = errorAnswer(errorApi, error);
      }
    }
    if (dropAfter) return drop({ answerStarted: true });
    const headers = { ...corsHeaders(origin), 'Cache-Control': 'no-cache, no-store, max-age=0, must-revalidate', ...(answer.headers ?? {}) };
    let payload = answer.body ?? null;
    if (payload !== null && !Buffer.isBuffer(payload)) {
      payload = Buffer.from(JSON.stringify(payload));
      headers['Content-Type'] = 'application/json; charset=UTF-8';
    }
    return finish(answer.status, headers, payload, answer.statusMessage);
  }

  async function listen(port) {
    let base;
    const server = createServer((req, res) => {
      const chunks = [];
      let size = 0;
      req.on('data', (chunk) => {
        size += chunk.length;
        if (size <= BODY_LIMIT) chunks.push(chunk);
      });
      req.on('end', () => {
        if (size > BODY_LIMIT) {
          res.writeHead(413, corsHeaders(req.headers.origin));
          res.end();
          return;
        }
        respond(port, base, req, res, Buffer.concat(chunks)).catch((error) => {
          console.error('google stand-in:', error);
          req.socket.destroy();
        });
      });
    });
    server.on('connection', (socket) => {
      sockets.add(socket);
      socket.on('close', () => sockets.delete(socket));
    });
    await new Promise((done) => server.listen(0, '127.0.0.1', done));
    base = `http://127.0.0.1:${server.address().port}`;
    return { server, base };
  }

  const google = await listen('google');
  const sheets = await listen('sheets');

  const accountOf = (id) => accounts.get(id);
  const parentId = (account, parent) => {
    const folder = drive.find(account, parent ?? 'root');
    if (!folder || folder.mimeType !== FOLDER) throw new Error(`no folder ${parent}`);
    return folder.id;
  };
  const fileOf = (id) => {
    const file = drive.files.get(id);
    if (!file) throw new Error(`no file ${id}`);
    return file;
  };

  // Seeding goes straight into the store: no request, no log entry.
  const seed = {
    folder({ account, parent, name, trashed = false }) {
      const owner = accountOf(account);
      const file = drive.create(owner, { name, mimeType: FOLDER, parents: [parentId(owner, parent)] });
      file.explicitlyTrashed = trashed;
      return file.id;
    },
    file({ account, parent, name, content = '', mimeType = 'application/octet-stream', modifiedTime, trashed = false }) {
      const owner = accountOf(account);
      const file = drive.create(owner, { name, mimeType, content, modifiedTime, parents: [parentId(owner, parent)] });
      file.explicitlyTrashed = trashed;
      return file.id;
    },
    // Folders along a path below My Drive, made where missing; the last segment is a file when
    // content is given, else a folder. Returns its id.
    path(path, content, { account, mimeType } = {}) {
      const owner = accountOf(account);
      const parts = path.split('/').filter(Boolean);
      let parent = drive.rootOf(owner);
      parts.forEach((name, index) => {
        if (index === parts.length - 1 && content !== undefined) {
          parent = seed.file({ account, parent, name, content, mimeType });
          return;
        }
        const existing = drive.children(parent).find((file) => file.name === name && file.mimeType === FOLDER && !file.explicitlyTrashed);
        parent = existing ? existing.id : seed.folder({ account, parent, name });
      });
      return parent;
    },
    // tabs: [{ title, rows, rowCount, columnCount }] or { title: rows }; the grid grows to fit
    // the rows and is at least 1000 × 26.
    spreadsheet({ account, parent, name = 'Quarnel', tabs = [{ title: 'Sheet1' }] }) {
      const owner = accountOf(account);
      const list = Array.isArray(tabs) ? tabs : Object.entries(tabs).map(([title, rows]) => ({ title, rows }));
      const file = drive.create(owner, { name, mimeType: SPREADSHEET, parents: [parentId(owner, parent)] });
      file.workbook = newWorkbook(name, list.map((tab) => ({
        title: tab.title,
        rowCount: Math.max(tab.rowCount ?? 1000, tab.rows?.length ?? 0),
        columnCount: Math.max(tab.columnCount ?? 26, ...(tab.rows ?? []).map((row) => row.length)),
      })));
      list.forEach((tab, index) => {
        if (tab.rows) applyWrite({ sheet: file.workbook.sheets[index], box: { startRow: 0, startCol: 0 }, rows: tab.rows });
      });
      return file.id;
    },
    // Writes rows into a tab (added when missing) from a 0-based row and column, growing the grid.
    cells(spreadsheetId, title, rows, { row = 0, col = 0 } = {}) {
      const { workbook } = fileOf(spreadsheetId);
      let sheet = sheetByTitle(workbook, title);
      if (!sheet) workbook.sheets.push(sheet = newSheet(workbook.sheets.length ? Math.max(...workbook.sheets.map((s) => s.sheetId)) + 1 : 0, title));
      sheet.rowCount = Math.max(sheet.rowCount, row + rows.length);
      sheet.columnCount = Math.max(sheet.columnCount, col + Math.max(0, ...rows.map((line) => line.length)));
      applyWrite({ sheet, box: { startRow: row, startCol: col }, rows });
    },
  };

  return {
    googleBase: google.base,
    sheetsBase: sheets.base,
    tokenUrl: `${google.base}/token`,
    clientId,
    clientSecret,
    // The host's environment for this stand-in.
    env: () => ({
      QUARNEL_GOOGLE_API_BASE: google.base,
      QUARNEL_SHEETS_API_BASE: sheets.base,
      QUARNEL_OAUTH_AUTH_ENDPOINT: `${google.base}/o/oauth2/v2/auth`,
      QUARNEL_OAUTH_TOKEN_ENDPOINT: `${google.base}/token`,
      QUARNEL_OAUTH_CLIENT_ID: clientId,
      QUARNEL_OAUTH_CLIENT_SECRET: clientSecret,
    }),
    clock,
    accounts: {
      add: (entry) => accounts.add(entry).id,
      // The account the next consent sign-in binds its refresh token to.
      signInAs: (id) => {
        accounts.get(id);
        accounts.signInAccount = id;
      },
      issueToken: (id, options = {}) => accounts.issue(id, options.expiresIn),
      setExpiresIn: (seconds) => {
        accounts.expiresIn = seconds;
      },
      expire: (id) => accounts.expire(id),
      revoke: (id) => accounts.revoke({ account: id }),
      revokeToken: (token) => accounts.revoke({ token }),
      disableApi: (api, id) => accountOf(id).disabledApis.add(api),
      enableApi: (api, id) => accountOf(id).disabledApis.delete(api),
      email: (id) => accountOf(id).email,
      rootId: (id) => drive.rootOf(accountOf(id)),
    },
    tokenRequests: tokens.requests,
    queueTokenReply: tokens.queue,
    seed,
    drive: {
      tree: (account) => drive.tree(accountOf(account)),
      find: (path, { account } = {}) => {
        const file = drive.atPath(accountOf(account), path);
        return file && { ...drive.resource(accountOf(file.owner), file), permissions: drive.permissionsOf(file) };
      },
      file: (id) => {
        const file = fileOf(id);
        return { ...drive.resource(accountOf(file.owner), file), permissions: drive.permissionsOf(file) };
      },
      content: (id) => fileOf(id).content,
      exists: (id) => drive.files.has(id),
    },
    sheets: {
      cells: (spreadsheetId, title) => {
        const sheet = sheetByTitle(fileOf(spreadsheetId).workbook, title);
        if (!sheet) throw new Error(`no tab ${title}`);
        return cellsOf(sheet);
      },
      tabs: (spreadsheetId) => fileOf(spreadsheetId).workbook.sheets.map((sheet) => ({
        sheetId: sheet.sheetId, title: sheet.title, rowCount: sheet.rowCount, columnCount: sheet.columnCount })),
    },
    faults,
    log,
    // { reads: 60, writes: 60, windowMs: 60000, apis: ['drive', 'sheets'] } per account, or null.
    quota: (options) => {
      quota = options ? { reads: 60, writes: 60, windowMs: 60_000, apis: ['drive', 'sheets'], ...options } : null;
      spent.clear();
    },
    // Empties every Drive, lifts faults and quota, clears the log and the clock offset. Tokens stay
    // valid unless tokens is true.
    reset: ({ tokens: dropTokens = false } = {}) => {
      drive.clear();
      driveRoutes = createDriveRoutes(drive);
      faults.clear();
      log.clear();
      quota = null;
      spent.clear();
      offset = 0;
      for (const account of accounts.byId.values()) account.disabledApis.clear();
      if (dropTokens) accounts.revoke({});
    },
    close: async () => {
      faults.clear();
      for (const socket of sockets) socket.destroy();
      await Promise.all([google.server, sheets.server].map((server) => new Promise((done) => server.close(done))));
    },
  };
}
