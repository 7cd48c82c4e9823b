// The Google stand-in itself: its readers of Drive queries, A1 ranges and multipart bodies, and
// over HTTP its tokens, CORS, Drive, Sheets with their limits, errors, faults, inspection and the
// second device. Every later Drive test trusts these answers.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { startGoogleStandIn } from '../fakes/google-stand-in.mjs';
import { parseQuery, QueryError } from '../fakes/google/drive-query.mjs';
import { columnName, formatA1, parseA1, quoteTitle, RangeParseError } from '../fakes/google/a1-range.mjs';
import { buildMultipart, MultipartError, parseMultipart } from '../fakes/google/multipart.mjs';
import { connectSecondDevice, decodeRow, encodeRecord } from '../fakes/second-device.mjs';
import { startTokenServer } from '../fakes/oauth-token-server.mjs';

const FOLDER = 'application/vnd.google-apps.folder';
const SHEET = 'application/vnd.google-apps.spreadsheet';

describe('Drive queries', () => {
  test('the page\'s clauses are read, with escapes inside quoted values', () => {
    const cases = [
      ["name = 'Quarnel' and mimeType = 'application/vnd.google-apps.folder' and 'root' in parents and trashed = false",
        [{ field: 'name', value: 'Quarnel' }, { field: 'mimeType', value: FOLDER }, { field: 'parent', value: 'root' }, { field: 'trashed', value: false }]],
      ["'1abc' in parents and trashed = false and name = 'drive-state.json'",
        [{ field: 'parent', value: '1abc' }, { field: 'trashed', value: false }, { field: 'name', value: 'drive-state.json' }]],
      ["name = 'O\\'Brien'", [{ field: 'name', value: "O'Brien" }]],
      ["name = 'a\\\\b'", [{ field: 'name', value: 'a\\b' }]],
      ["name = 'x\\\\\\'y'", [{ field: 'name', value: "x\\'y" }]],
      ["  name='a'   and\ttrashed=false ", [{ field: 'name', value: 'a' }, { field: 'trashed', value: false }]],
      ["name = ''", [{ field: 'name', value: '' }]],
    ];
    for (const [q, clauses] of cases) assert.deepEqual(parseQuery(q), clauses, q);
  });

  test('everything outside that subset is refused', () => {
    const refused = [
      '', "name = 'a' or name = 'b'", "not name = 'a'", "name contains 'a'", "name != 'a'", "(name = 'a')",
      'trashed = true', "trashed = 'false'", "name = 'a' and", "name = 'a' AND trashed = false", "Name = 'a'",
      "name = 'a", "name = 'a\\n'", "name = \"a\"", "'x' in owners", "fullText contains 'x'", "modifiedTime > '2020-01-01'",
      "name = 'a' name = 'b'", "mimetype = 'x'", "'x' in parents and", "name = a",
    ];
    for (const q of refused) assert.throws(() => parseQuery(q), QueryError, JSON.stringify(q));
  });
});

describe('A1 ranges', () => {
  test('ranges are read into tab and box; open ends stay open', () => {
    const cases = [
      ['Funde!A1:B2', 'Funde', { startRow: 0, startCol: 0, endRow: 2, endCol: 2 }],
      ["'Meta'!A:B", 'Meta', { startRow: 0, startCol: 0, endRow: null, endCol: 2 }],
      ["'Tab ''x'' !'!C3", "Tab 'x' !", { startRow: 2, startCol: 2, endRow: 3, endCol: 3, single: true }],
      ['Funde!A2:W', 'Funde', { startRow: 1, startCol: 0, endRow: null, endCol: 23 }],
      ['Meta!A2:J2', 'Meta', { startRow: 1, startCol: 0, endRow: 2, endCol: 10 }],
      ['Funde!2:4', 'Funde', { startRow: 1, startCol: 0, endRow: 4, endCol: null }],
      ['Funde!B5:A1', 'Funde', { startRow: 0, startCol: 0, endRow: 5, endCol: 2 }],
      ['Funde!AA1:ZZ1', 'Funde', { startRow: 0, startCol: 26, endRow: 1, endCol: 702 }],
      ['Funde', 'Funde', { startRow: 0, startCol: 0, endRow: null, endCol: null }],
      ["'Fundmeldung_Funde'", 'Fundmeldung_Funde', { startRow: 0, startCol: 0, endRow: null, endCol: null }],
      ['A1:C3', null, { startRow: 0, startCol: 0, endRow: 3, endCol: 3 }],
      ['Münzen!A1', 'Münzen', { startRow: 0, startCol: 0, endRow: 1, endCol: 1, single: true }],
    ];
    for (const [text, sheet, box] of cases) assert.deepEqual(parseA1(text), { sheet, box }, text);
  });

  test('malformed ranges are refused with Google\'s words', () => {
    const refused = ['', 'Funde!a1', 'Funde!A', 'Funde!A1:B2:C3', 'My Tab!A1', "'Funde!A1", "''!A1", 'Funde!R1C1', 'Funde!A0',
      'Funde!', 'Funde!A1:5', 'Funde!A:B5', 'Fun-de', "'Funde'A1", 'Funde!AAAA1'];
    for (const text of refused) assert.throws(() => parseA1(text), (error) => error instanceof RangeParseError && error.message === `Unable to parse range: ${text}`, text);
  });

  test('tab names are quoted where a plain name could be misread', () => {
    const cases = [['Funde', 'Funde'], ['Meta', 'Meta'], ['My Tab', "'My Tab'"], ["O'Brien", "'O''Brien'"], ['A1', "'A1'"],
      ['2024', "'2024'"], ['R1C1', "'R1C1'"], ['true', "'true'"], ['Münzen', "'Münzen'"]];
    for (const [title, quoted] of cases) assert.equal(quoteTitle(title), quoted, title);
    assert.equal(formatA1('Meta', { startRow: 0, startCol: 0, endRow: 12, endCol: 2 }), 'Meta!A1:B12');
    assert.equal(formatA1('My Tab', { startRow: 4, startCol: 27, endRow: 5, endCol: 28 }), "'My Tab'!AB5");
    assert.deepEqual([0, 25, 26, 701, 702, 18277].map(columnName), ['A', 'Z', 'AA', 'ZZ', 'AAA', 'ZZZ']);
  });
});

describe('multipart bodies', () => {
  const type = 'multipart/related; boundary=quarnel_1_ab';
  const body = (text) => Buffer.from(text, 'latin1');
  const good = '--quarnel_1_ab\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n{"name":"a.jpg","parents":["p"]}\r\n'
    + '--quarnel_1_ab\r\nContent-Type: image/jpeg\r\n\r\n\xff\xd8\r\n--x\r\n--quarnel_1_ab--';

  test('a well-formed body gives metadata, type and the exact bytes', () => {
    const parsed = parseMultipart(type, body(good));
    assert.deepEqual(parsed.metadata, { name: 'a.jpg', parents: ['p'] });
    assert.equal(parsed.contentType, 'image/jpeg');
    assert.deepEqual([...parsed.content], [...body('\xff\xd8\r\n--x')]);
    assert.deepEqual(parseMultipart('multipart/related; boundary="quarnel_1_ab"', body(`${good}\r\n`)).metadata.name, 'a.jpg');
    const built = buildMultipart({ name: 'b' }, 'text/plain', 'hé');
    assert.equal(parseMultipart(built.contentType, built.body).content.toString('utf8'), 'hé');
  });

  test('anything a lenient server would still take is refused', () => {
    const refused = [
      ['bare LF line endings', type, good.replaceAll('\r\n', '\n')],
      ['no closing delimiter', type, good.replace('--quarnel_1_ab--', '')],
      ['bytes after the close', type, `${good}junk`],
      ['preamble before the first boundary', type, `preamble\r\n${good}`],
      ['one part only', type, '--quarnel_1_ab\r\nContent-Type: application/json\r\n\r\n{}\r\n--quarnel_1_ab--'],
      ['three parts', type, good.replace('--quarnel_1_ab--', '--quarnel_1_ab\r\nContent-Type: text/plain\r\n\r\nx\r\n--quarnel_1_ab--')],
      ['metadata not JSON', type, good.replace('{"name":"a.jpg","parents":["p"]}', '{name}')],
      ['metadata not an object', type, good.replace('{"name":"a.jpg","parents":["p"]}', '[1]')],
      ['metadata part of another type', type, good.replace('application/json; charset=UTF-8', 'text/plain')],
      ['content part without type', type, good.replace('Content-Type: image/jpeg\r\n', 'X-Other: 1\r\n')],
      ['no blank line after part headers', type, good.replace('image/jpeg\r\n\r\n', 'image/jpeg\r\n')],
      ['no boundary parameter', 'multipart/related', good],
      ['multipart/form-data', 'multipart/form-data; boundary=quarnel_1_ab', good],
      ['another boundary', 'multipart/related; boundary=other', good],
      ['base64 transfer encoding', type, good.replace('image/jpeg\r\n', 'image/jpeg\r\nContent-Transfer-Encoding: base64\r\n')],
    ];
    for (const [name, contentType, text] of refused) assert.throws(() => parseMultipart(contentType, body(text)), MultipartError, name);
  });
});

describe('the cell encoding of the second device', () => {
  test('nested records, markers and escaped texts round-trip', () => {
    const record = { id: 'f1', title: '#TL:null', note: null, coinData: { weight: 3.2, tags: ['a', 'b'] }, 'a.b': 1, flag: false, empty: {} };
    const cells = encodeRecord(record);
    assert.deepEqual(cells, [
      ['title', '#TL:string:#TL:null'], ['note', '#TL:null'], ['coinData', '#TL:object'], ['coinData.weight', 3.2],
      ['coinData.tags', '#TL:array'], ['coinData.tags.0', 'a'], ['coinData.tags.1', 'b'], ['a.b', 1], ['flag', false], ['empty', '#TL:object'],
    ]);
    const header = ['id', ...cells.map(([path]) => path)];
    const decoded = decodeRow(header, [' f1 ', ...cells.map(([, value]) => value)]);
    assert.deepEqual(decoded, { title: '#TL:null', note: null, coinData: { weight: 3.2, tags: ['a', 'b'] }, a: { b: 1 }, flag: false, empty: {}, id: 'f1' });
  });
});

describe('the stand-in over HTTP', () => {
  let google;
  let token;
  before(async () => {
    google = await startGoogleStandIn({ accounts: [{ id: 'user', email: 'user@example.test' }, { id: 'friend', email: 'friend@example.test' }] });
  });
  after(async () => {
    await google.close();
  });
  beforeEach(() => {
    google.reset();
    google.accounts.setExpiresIn(3599);
    token = google.accounts.issueToken('user').accessToken;
  });

  async function call(method, url, { json, body, headers = {}, bearer = token } = {}) {
    const response = await fetch(url, {
      method,
      headers: { ...(bearer ? { Authorization: `Bearer ${bearer}` } : {}), ...(json !== undefined ? { 'Content-Type': 'application/json' } : {}), ...headers },
      body: json !== undefined ? JSON.stringify(json) : body,
    });
    const buffer = Buffer.from(await response.arrayBuffer());
    const text = buffer.toString('utf8');
    let parsed = null;
    if ((response.headers.get('content-type') ?? '').includes('json') && text) parsed = JSON.parse(text);
    return { status: response.status, headers: response.headers, json: parsed, text, buffer };
  }
  const drive = (path, query) => `${google.googleBase}/drive/v3/${path}${query ? `?${new URLSearchParams(query)}` : ''}`;
  const upload = (path, query) => `${google.googleBase}/upload/drive/v3/${path}?${new URLSearchParams(query)}`;
  const sheets = (id, path = '', query) => `${google.sheetsBase}/v4/spreadsheets/${id}${path}${query ? `?${new URLSearchParams(query)}` : ''}`;
  const values = (id, range, suffix = '', query) => sheets(id, `/values/${encodeURIComponent(range)}${suffix}`, query);
  const RAW = { valueInputOption: 'RAW' };
  const UNFORMATTED = { valueRenderOption: 'UNFORMATTED_VALUE' };

  describe('tokens and their refusals', () => {
    test('calls without a valid token get Google\'s 401 in each API\'s shape', async () => {
      const fileId = google.seed.file({ name: 'a.txt', content: 'x' });
      const spent = google.accounts.issueToken('user', { expiresIn: 30 }).accessToken;
      const revoked = google.accounts.issueToken('user').accessToken;
      google.accounts.revokeToken(revoked);
      google.clock.advance(31_000);
      for (const [name, bearer, reason] of [['missing', null, 'required'], ['unknown', 'ya29.made-up', 'authError'],
        ['expired', spent, 'authError'], ['revoked', revoked, 'authError']]) {
        const got = await call('GET', drive(`files/${fileId}`), { bearer });
        assert.equal(got.status, 401, name);
        assert.equal(got.json.error.code, 401, name);
        assert.equal(got.json.error.errors[0].reason, reason, name);
        assert.equal(got.json.error.errors[0].location, 'Authorization', name);
        assert.match(got.headers.get('www-authenticate'), /^Bearer realm=/, name);
        const sheet = await call('GET', sheets('x'), { bearer });
        assert.deepEqual(Object.keys(sheet.json.error).sort(), ['code', 'message', 'status'], name);
        assert.equal(sheet.json.error.status, 'UNAUTHENTICATED', name);
      }
      assert.equal((await call('GET', drive(`files/${fileId}`))).status, 200);
      google.accounts.expire('user');
      assert.equal((await call('GET', drive(`files/${fileId}`))).status, 401, 'expiry on demand');
    });

    test('the token endpoint hands out tokens the APIs take, with a settable lifetime; revocation ends the sign-in', async () => {
      const { clientId, clientSecret, tokenUrl } = google;
      google.queueTokenReply({ status: 503, body: { error: 'temporarily_unavailable' } });
      const form = (fields) => ({ body: new URLSearchParams(fields).toString(), headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, bearer: null });
      assert.equal((await call('POST', tokenUrl, form({}))).status, 503, 'a queued reply comes first');
      // The consent stand-in's code carries the PKCE challenge of the verifier.
      const { createHash } = await import('node:crypto');
      const verifier = 'v'.repeat(64);
      const code = `code-${createHash('sha256').update(verifier).digest('base64url')}`;
      google.accounts.setExpiresIn(120);
      const signIn = await call('POST', tokenUrl, form({ grant_type: 'authorization_code', code, code_verifier: verifier,
        redirect_uri: 'http://127.0.0.1:5000', client_id: clientId, client_secret: clientSecret }));
      assert.equal(signIn.status, 200);
      assert.equal(signIn.json.expires_in, 120);
      assert.equal((await call('GET', drive('files'), { bearer: signIn.json.access_token })).status, 200);
      const renewed = await call('POST', tokenUrl, form({ grant_type: 'refresh_token', refresh_token: signIn.json.refresh_token, client_id: clientId, client_secret: clientSecret }));
      assert.equal(renewed.status, 200);
      assert.notEqual(renewed.json.access_token, signIn.json.access_token);
      google.accounts.revoke('user');
      assert.equal((await call('GET', drive('files'), { bearer: renewed.json.access_token })).status, 401);
      const refused = await call('POST', tokenUrl, form({ grant_type: 'refresh_token', refresh_token: signIn.json.refresh_token, client_id: clientId, client_secret: clientSecret }));
      assert.deepEqual([refused.status, refused.json.error], [400, 'invalid_grant']);
      assert.equal(google.tokenRequests.length, 4);
      assert.ok(!JSON.stringify(google.log.entries).includes(renewed.json.access_token), 'no token in the log');
    });

    test('the plain token server keeps its behaviour', async () => {
      const server = await startTokenServer({ clientId: 'c', clientSecret: 's' });
      try {
        const response = await fetch(server.url, { method: 'POST', body: 'grant_type=refresh_token&refresh_token=1//x&client_id=c&client_secret=s',
          headers: { 'Content-Type': 'application/x-www-form-urlencoded' } });
        assert.deepEqual([response.status, (await response.json()).error], [400, 'invalid_grant']);
        server.refreshTokens.add('1//x');
        const granted = await (await fetch(server.url, { method: 'POST', body: 'grant_type=refresh_token&refresh_token=1//x&client_id=c&client_secret=s' })).json();
        assert.match(granted.access_token, /^ya29\.access-\d+$/);
        assert.equal(granted.expires_in, 3599);
        assert.equal(server.requests.length, 2);
      } finally {
        await server.close();
      }
    });
  });

  test('CORS answers only the page\'s origin, on errors and preflights too', async () => {
    const page = { Origin: 'quarnel://app' };
    const cases = [
      ['GET', drive('files'), page, 200, true],
      ['GET', drive('files'), { Origin: 'https://evil.example' }, 200, false],
      ['GET', drive('files/nothing'), page, 404, true],
      ['GET', sheets('nothing'), page, 404, true],
    ];
    for (const [method, url, headers, status, allowed] of cases) {
      const got = await call(method, url, { headers });
      assert.equal(got.status, status, url);
      assert.equal(got.headers.get('access-control-allow-origin'), allowed ? 'quarnel://app' : null, `${url} ${headers.Origin}`);
      if (allowed) assert.equal(got.headers.get('access-control-expose-headers'), 'Location, Range');
    }
    const unauthorized = await call('GET', drive('files'), { headers: page, bearer: null });
    assert.deepEqual([unauthorized.status, unauthorized.headers.get('access-control-allow-origin')], [401, 'quarnel://app']);

    const preflight = await call('OPTIONS', upload('files', { uploadType: 'resumable' }), { bearer: null, headers: {
      ...page, 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'authorization,content-type,x-upload-content-type',
      'Access-Control-Request-Private-Network': 'true' } });
    assert.equal(preflight.status, 204);
    assert.equal(preflight.headers.get('access-control-allow-origin'), 'quarnel://app');
    assert.equal(preflight.headers.get('access-control-allow-private-network'), 'true');
    assert.equal(preflight.headers.get('access-control-allow-headers'), 'authorization,content-type,x-upload-content-type');
    assert.match(preflight.headers.get('access-control-allow-methods'), /PATCH/);
    const foreign = await call('OPTIONS', sheets('x'), { bearer: null, headers: { Origin: 'null', 'Access-Control-Request-Method': 'GET' } });
    assert.deepEqual([foreign.status, foreign.headers.get('access-control-allow-origin')], [403, null]);
  });

  test('each API answers on its own base only', async () => {
    assert.equal((await call('GET', `${google.googleBase}/v4/spreadsheets/x`)).status, 404);
    assert.equal((await call('GET', `${google.sheetsBase}/drive/v3/files`)).status, 404);
    assert.deepEqual(Object.keys(google.env()).sort(), ['QUARNEL_GOOGLE_API_BASE', 'QUARNEL_OAUTH_AUTH_ENDPOINT', 'QUARNEL_OAUTH_CLIENT_ID',
      'QUARNEL_OAUTH_CLIENT_SECRET', 'QUARNEL_OAUTH_TOKEN_ENDPOINT', 'QUARNEL_SHEETS_API_BASE']);
    for (const value of Object.values(google.env()).filter((entry) => entry.startsWith('http'))) assert.match(value, /^http:\/\/127\.0\.0\.1:\d+/);
  });

  describe('Drive', () => {
    test('files.list: the query subset, escapes, duplicates, trash and fields', async () => {
      const quarnel = google.seed.folder({ name: 'Quarnel' });
      const twin = google.seed.folder({ name: 'Quarnel' });
      google.seed.folder({ name: 'Quarnel', trashed: true });
      google.seed.file({ parent: quarnel, name: "O'Brien\\x.json", content: '{}', mimeType: 'application/json' });
      google.seed.folder({ parent: quarnel, name: 'Quarnel' });
      const list = async (q, fields = 'files(id,name)') => call('GET', drive('files', { q, spaces: 'drive', fields, pageSize: '100' }));
      const top = await list(`name = 'Quarnel' and mimeType = '${FOLDER}' and 'root' in parents and trashed = false`);
      assert.deepEqual(top.json, { files: [{ id: quarnel, name: 'Quarnel' }, { id: twin, name: 'Quarnel' }] });
      assert.equal((await list("name = 'Quarnel' and 'root' in parents")).json.files.length, 3, 'trashed ones without the clause');
      const escaped = await list(`'${quarnel}' in parents and trashed = false and name = 'O\\'Brien\\\\x.json'`, 'files(name,size,mimeType)');
      assert.deepEqual(escaped.json.files, [{ name: "O'Brien\\x.json", size: '2', mimeType: 'application/json' }]);
      const plain = await call('GET', drive('files', { q: `'${quarnel}' in parents` }));
      assert.deepEqual(Object.keys(plain.json), ['kind', 'incompleteSearch', 'files']);
      assert.deepEqual(Object.keys(plain.json.files[0]), ['kind', 'id', 'name', 'mimeType']);

      for (const [query, location] of [[{ q: "name contains 'x'" }, 'q'], [{ q: "name = 'x' or name = 'y'" }, 'q'], [{ pageSize: '1001' }, 'pageSize'],
        [{ pageSize: '0' }, 'pageSize'], [{ spaces: 'appDataFolder' }, 'spaces'], [{ fields: 'files(id,colour)' }, 'fields'], [{ pageToken: 'junk' }, 'pageToken']]) {
        const refused = await call('GET', drive('files', query));
        assert.equal(refused.status, 400, JSON.stringify(query));
        assert.equal(refused.json.error.errors[0].location, location, JSON.stringify(query));
      }
      assert.equal((await call('GET', drive('files', { orderBy: 'name' }))).status, 400, 'an unknown parameter');
    });

    test('2,500 children come back over three pages, and the next page only when asked for', async () => {
      const folder = google.seed.folder({ name: 'fund-images' });
      for (let i = 0; i < 2500; i += 1) google.seed.file({ parent: folder, name: `${i}.jpg`, content: 'x' });
      const q = `'${folder}' in parents and trashed = false`;
      const walk = async (pageSize) => {
        const names = [];
        let pageToken;
        let pages = 0;
        do {
          const query = { q, fields: 'nextPageToken,files(id,name,mimeType,size,modifiedTime)', pageSize, ...(pageToken ? { pageToken } : {}) };
          const page = await call('GET', drive('files', query));
          assert.equal(page.status, 200);
          names.push(...page.json.files.map((file) => file.name));
          pageToken = page.json.nextPageToken;
          pages += 1;
        } while (pageToken);
        return { pages, names: new Set(names).size };
      };
      assert.deepEqual(await walk('1000'), { pages: 3, names: 2500 });
      assert.deepEqual(await walk('500'), { pages: 5, names: 2500 }, 'no empty page after an even split');
      const without = await call('GET', drive('files', { q, fields: 'files(id)', pageSize: '1000' }));
      assert.equal(without.json.nextPageToken, undefined);
      const otherQuery = await call('GET', drive('files', { q: "trashed = false", pageToken: (await call('GET', drive('files', { q, pageSize: '10' }))).json.nextPageToken }));
      assert.equal(otherQuery.status, 400, 'a page token belongs to its query');
    });

    test('create, multipart and media uploads, download, trash and delete', async () => {
      const folder = (await call('POST', drive('files', { fields: 'id,name,mimeType,size,modifiedTime' }), { json: { name: 'Quarnel', mimeType: FOLDER, parents: ['root'] } })).json;
      assert.deepEqual(Object.keys(folder), ['id', 'name', 'mimeType', 'modifiedTime']);
      const made = buildMultipart({ name: 'a.json', parents: [folder.id] }, 'application/json; charset=UTF-8', '{"a":1}');
      const fields = 'id,name,mimeType,size,modifiedTime';
      const created = await call('POST', upload('files', { uploadType: 'multipart', fields }), { body: made.body, headers: { 'Content-Type': made.contentType } });
      assert.equal(created.status, 200);
      assert.deepEqual([created.json.name, created.json.size, created.json.mimeType], ['a.json', '7', 'application/json; charset=UTF-8']);
      const again = await call('POST', upload('files', { uploadType: 'multipart', fields }), { body: made.body, headers: { 'Content-Type': made.contentType } });
      assert.notEqual(again.json.id, created.json.id, 'the same name twice makes two files');

      const replaced = await call('PATCH', upload(`files/${created.json.id}`, { uploadType: 'media', fields }), { body: '{"a":22}', headers: { 'Content-Type': 'application/json' } });
      assert.equal(replaced.json.size, '8');
      const content = await call('GET', drive(`files/${created.json.id}`, { alt: 'media' }));
      assert.deepEqual([content.status, content.text, content.headers.get('content-type')], [200, '{"a":22}', 'application/json']);
      const part = await call('GET', drive(`files/${created.json.id}`, { alt: 'media' }), { headers: { Range: 'bytes=1-3' } });
      assert.deepEqual([part.status, part.text, part.headers.get('content-range')], [206, '"a"', 'bytes 1-3/8']);
      assert.equal((await call('GET', drive(`files/${folder.id}`, { alt: 'media' }))).json.error.errors[0].reason, 'fileNotDownloadable');

      const trashed = await call('PATCH', drive(`files/${created.json.id}`, { fields: 'id,trashed' }), { json: { trashed: true } });
      assert.deepEqual(trashed.json, { id: created.json.id, trashed: true });
      const listed = await call('GET', drive('files', { q: `'${folder.id}' in parents and trashed = false`, fields: 'files(id)' }));
      assert.deepEqual(listed.json.files, [{ id: again.json.id }]);
      assert.equal((await call('PATCH', drive(`files/${again.json.id}`), { json: { parents: ['root'] } })).status, 403, 'parents only by add/remove');
      assert.equal((await call('DELETE', drive(`files/${again.json.id}`))).status, 204);
      const gone = await call('GET', drive(`files/${again.json.id}`));
      assert.deepEqual([gone.status, gone.json.error.errors[0].reason, gone.json.error.message], [404, 'notFound', `File not found: ${again.json.id}.`]);
      assert.equal((await call('POST', drive('files'), { body: '{"name":"x"}', headers: { 'Content-Type': 'text/plain' } })).status, 400, 'JSON only as JSON');

      const refused = [
        ['a malformed multipart body', upload('files', { uploadType: 'multipart' }), { body: made.body.toString('latin1').replaceAll('\r\n', '\n'), headers: { 'Content-Type': made.contentType } }, 400],
        ['no upload type', upload('files', {}), { body: 'x', headers: { 'Content-Type': 'text/plain' } }, 400],
        ['a parent that does not exist', drive('files'), { json: { name: 'x', parents: ['nope'] } }, 404],
        ['two parents', drive('files'), { json: { name: 'x', parents: [folder.id, 'root'] } }, 403],
        ['a file as parent', drive('files'), { json: { name: 'x', parents: [created.json.id] } }, 400],
        ['an unknown metadata field', drive('files'), { json: { name: 'x', colour: 'red' } }, 400],
      ];
      for (const [name, url, options, status] of refused) assert.equal((await call('POST', url, options)).status, status, name);
    });

    test('bodies over 5 MB go only by resumable upload, in 256 KiB chunks', async () => {
      const big = Buffer.alloc(5 * 1024 * 1024 + 1, 7);
      const made = buildMultipart({ name: 'big.bin' }, 'application/octet-stream', big);
      const tooLarge = await call('POST', upload('files', { uploadType: 'multipart' }), { body: made.body, headers: { 'Content-Type': made.contentType } });
      assert.equal(tooLarge.status, 413);
      assert.equal((await call('POST', upload('files', { uploadType: 'media' }), { body: big, headers: { 'Content-Type': 'application/octet-stream' } })).status, 413);

      const start = await call('POST', upload('files', { uploadType: 'resumable', fields: 'id,name,size' }), {
        json: { name: 'big.bin', parents: ['root'] }, headers: { 'X-Upload-Content-Type': 'application/octet-stream', 'X-Upload-Content-Length': String(big.length), Origin: 'quarnel://app' } });
      assert.equal(start.status, 200);
      const session = start.headers.get('location');
      assert.match(session, /upload_id=/);
      const chunk = 16 * 256 * 1024;
      const put = (from, to, headers = {}) => call('PUT', session, { body: big.subarray(from, to), headers: { 'Content-Range': `bytes ${from}-${to - 1}/${big.length}`, ...headers } });
      assert.equal((await put(0, 1000)).status, 400, 'a middle chunk that is not a multiple of 256 KiB');
      const first = await put(0, chunk, { Origin: 'quarnel://app' });
      assert.deepEqual([first.status, first.headers.get('range'), first.headers.get('access-control-expose-headers')], [308, `bytes=0-${chunk - 1}`, 'Location, Range']);
      assert.equal((await put(0, chunk)).status, 400, 'a chunk from the wrong offset');
      const status = await call('PUT', session, { body: '', headers: { 'Content-Range': `bytes */${big.length}` } });
      assert.deepEqual([status.status, status.headers.get('range')], [308, `bytes=0-${chunk - 1}`]);
      const done = await put(chunk, big.length);
      assert.deepEqual([done.status, done.json.name, done.json.size], [200, 'big.bin', String(big.length)]);
      assert.ok(google.drive.content(done.json.id).equals(big));
      assert.equal((await call('PUT', `${session.replace(/upload_id=[^&]+/, 'upload_id=unknown')}`, { body: 'x' })).status, 404);
      assert.equal((await call('PUT', session, { body: '', headers: { 'Content-Range': `bytes */${big.length}` }, bearer: null })).status, 401);

      const replace = await call('PATCH', upload(`files/${done.json.id}`, { uploadType: 'resumable' }), { json: {}, headers: { 'X-Upload-Content-Length': '3' } });
      const whole = await call('PUT', replace.headers.get('location'), { body: 'abc' });
      assert.deepEqual([whole.status, google.drive.content(done.json.id).toString()], [200, 'abc']);
    });

    test('permissions: grant, list and withdraw, and what the other account may then do', async () => {
      const id = google.seed.spreadsheet({ name: 'Quarnel - Teilen', tabs: { Meta: [['schema', 'revision'], [1, 3]] } });
      const friend = google.accounts.issueToken('friend').accessToken;
      assert.equal((await call('GET', values(id, 'Meta!A2:J2'), { bearer: friend })).status, 404, 'not shared yet');
      const granted = await call('POST', drive(`files/${id}/permissions`, { sendNotificationEmail: 'true', fields: 'id,type,role,emailAddress' }), {
        json: { type: 'user', role: 'reader', emailAddress: 'Friend@Example.test' } });
      assert.deepEqual(granted.json, { id: granted.json.id, type: 'user', role: 'reader', emailAddress: 'friend@example.test' });
      const listed = await call('GET', drive(`files/${id}/permissions`, { fields: 'permissions(id,type,role,emailAddress)' }));
      assert.deepEqual(listed.json.permissions.map((entry) => [entry.role, entry.emailAddress]), [['owner', 'user@example.test'], ['reader', 'friend@example.test']]);
      const read = await call('GET', values(id, 'Meta!A2:J2', '', UNFORMATTED), { bearer: friend });
      assert.deepEqual(read.json.values, [[1, 3]]);
      const write = await call('PUT', values(id, 'Meta!A2', '', RAW), { bearer: friend, json: { values: [[2]] } });
      assert.deepEqual([write.status, write.json.error.status], [403, 'PERMISSION_DENIED']);
      assert.equal((await call('DELETE', drive(`files/${id}/permissions/${listed.json.permissions[0].id}`))).status, 403, 'the owner stays');
      assert.equal((await call('DELETE', drive(`files/${id}/permissions/${granted.json.id}`))).status, 204);
      assert.equal((await call('DELETE', drive(`files/${id}/permissions/${granted.json.id}`))).status, 404);
      assert.equal((await call('GET', values(id, 'Meta!A2:J2'), { bearer: friend })).status, 404, 'access withdrawn');
      await call('POST', drive(`files/${id}/permissions`), { json: { type: 'user', role: 'reader', emailAddress: 'friend@example.test' } });
      await call('PATCH', drive(`files/${id}`, { fields: 'id,trashed' }), { json: { trashed: true } });
      assert.equal((await call('GET', values(id, 'Meta!A2:J2'), { bearer: friend })).status, 404, 'trashed by the owner');
    });
  });

  describe('Sheets', () => {
    async function workbook(tabs = ['Funde', 'Meta']) {
      const made = await call('POST', `${google.sheetsBase}/v4/spreadsheets`, { json: { properties: { title: 'Quarnel' }, sheets: tabs.map((title) => ({ properties: { title } })) } });
      assert.equal(made.status, 200);
      return made.json;
    }

    test('create and get with grid properties and fields', async () => {
      const made = await workbook(['Funde', 'My Tab']);
      assert.deepEqual(made.sheets.map((sheet) => [sheet.properties.title, sheet.properties.index, sheet.properties.gridProperties]), [
        ['Funde', 0, { rowCount: 1000, columnCount: 26 }], ['My Tab', 1, { rowCount: 1000, columnCount: 26 }]]);
      const got = await call('GET', sheets(made.spreadsheetId, '', { fields: 'spreadsheetId,sheets.properties(sheetId,title,index,gridProperties)' }));
      assert.deepEqual(Object.keys(got.json), ['spreadsheetId', 'sheets']);
      assert.deepEqual(Object.keys(got.json.sheets[1].properties), ['sheetId', 'title', 'index', 'gridProperties']);
      const titles = await call('GET', sheets(made.spreadsheetId, '', { fields: 'sheets.properties(sheetId,title)' }));
      assert.deepEqual(titles.json.sheets.map((sheet) => Object.keys(sheet.properties)), [['sheetId', 'title'], ['sheetId', 'title']]);
      assert.equal(google.drive.file(made.spreadsheetId).mimeType, SHEET, 'a Drive file of the same id');
      assert.equal((await call('GET', sheets(made.spreadsheetId, '', { fields: 'sheets.colour' }))).status, 400);
    });

    test('RAW in, UNFORMATTED_VALUE out, trailing blanks trimmed, updatedRange set, tab names quoted', async () => {
      const { spreadsheetId: id } = await workbook(['Funde', "Tab 'x'"]);
      const written = await call('PUT', values(id, "'Tab ''x'''!A1:D4", '', { ...RAW, includeValuesInResponse: 'true', responseValueRenderOption: 'UNFORMATTED_VALUE' }), {
        json: { range: "'Tab ''x'''!A1:D4", majorDimension: 'ROWS', values: [['id', '123', '=1+1', ''], [' a ', 3.5, true, null], [], ['b', '', '', '']] } });
      assert.equal(written.status, 200);
      assert.equal(written.json.updatedRange, "'Tab ''x'''!A1:D4");
      assert.deepEqual(written.json.updatedData.values, [['id', '123', '=1+1'], [' a ', 3.5, true], [], ['b']]);
      const plain = await call('GET', values(id, "'Tab ''x'''!A1:Z10"));
      assert.deepEqual(plain.json.values[1], [' a ', '3.5', 'TRUE'], 'formatted texts unless UNFORMATTED_VALUE is asked for');
      const columns = await call('GET', values(id, "'Tab ''x'''!A1:C2", '', { ...UNFORMATTED, majorDimension: 'COLUMNS' }));
      assert.deepEqual(columns.json.values, [['id', ' a '], ['123', 3.5], ['=1+1', true]]);
      const whole = await call('GET', values(id, "'Tab ''x'''", '', UNFORMATTED));
      assert.deepEqual([whole.json.range, whole.json.values.length], ["'Tab ''x'''!A1:Z1000", 4]);
      const empty = await call('GET', values(id, 'Funde!A1:C3', '', UNFORMATTED));
      assert.deepEqual(empty.json, { range: 'Funde!A1:C3', majorDimension: 'ROWS' });

      const batch = await call('GET', sheets(id, '/values:batchGet', new URLSearchParams([['ranges', "'Tab ''x'''!A1:B2"], ['ranges', 'Funde'], ['valueRenderOption', 'UNFORMATTED_VALUE']])));
      assert.deepEqual(batch.json.valueRanges.map((range) => range.range), ["'Tab ''x'''!A1:B2", 'Funde!A1:Z1000']);
      const one = await call('PUT', values(id, 'Funde!C7', '', RAW), { json: { values: [['x']] } });
      assert.deepEqual([one.json.updatedRange, one.json.updatedCells], ['Funde!C7', 1]);
      const grid = await call('PUT', values(id, 'Funde!A1', '', RAW), { json: { values: [['a', 'b', 'c'], ['d']] } });
      assert.deepEqual([grid.json.updatedRange, grid.json.updatedRows, grid.json.updatedColumns, grid.json.updatedCells], ['Funde!A1:C2', 2, 3, 4]);

      const refused = [
        ['no valueInputOption', 'PUT', values(id, 'Funde!A1'), { values: [['x']] }, /'valueInputOption' is required/],
        ['USER_ENTERED', 'PUT', values(id, 'Funde!A1', '', { valueInputOption: 'USER_ENTERED' }), { values: [['x']] }, /RAW/],
        ['more rows than the range', 'PUT', values(id, 'Funde!A1:B1', '', RAW), { values: [['x'], ['y']] }, /tried writing to row \[2\]/],
        ['more columns than the range', 'PUT', values(id, 'Funde!A1:B1', '', RAW), { values: [['x', 'y', 'z']] }, /tried writing to column \[C\]/],
        ['a body range other than the URL\'s', 'PUT', values(id, 'Funde!A1:B1', '', RAW), { range: 'Funde!A2:B2', values: [['x']] }, /does not match/],
        ['a nested value', 'PUT', values(id, 'Funde!A1', '', RAW), { values: [[{ a: 1 }]] }, /Invalid values\[0\]\[0\]/],
        ['an unknown tab', 'GET', values(id, 'Fund!A1'), undefined, /^Unable to parse range: Fund!A1$/],
        ['an unquoted name with a space', 'GET', values(id, 'Tab x!A1'), undefined, /^Unable to parse range/],
      ];
      for (const [name, method, url, json, message] of refused) {
        const got = await call(method, url, { json });
        assert.equal(got.status, 400, name);
        assert.equal(got.json.error.status, 'INVALID_ARGUMENT', name);
        assert.match(got.json.error.message, message, name);
      }
    });

    test('limits: the 1000 × 26 grid, 50,000 characters a cell, 10 million cells', async () => {
      const { spreadsheetId: id, sheets: [funde] } = await workbook();
      const overGrid = [
        ['a write below row 1000', 'PUT', values(id, 'Funde!A1001', '', RAW), { values: [['x']] }],
        ['a write running past row 1000', 'PUT', values(id, 'Funde!A1000', '', RAW), { values: [['x'], ['y']] }],
        ['a read running past row 1000', 'GET', values(id, 'Funde!A999:B1001'), undefined],
        ['a write reaching past column Z', 'PUT', values(id, 'Funde!Y1', '', RAW), { values: [['a', 'b', 'c']] }],
        ['a read of A1:ZZ1', 'GET', values(id, 'Funde!A1:ZZ1'), undefined],
        ['a clear of A:ZZZ', 'POST', values(id, 'Funde!A:ZZZ', ':clear'), {}],
        ['an append wider than the grid', 'POST', values(id, 'Funde!A:A', ':append', RAW), { values: [Array(27).fill('x')] }],
      ];
      for (const [name, method, url, json] of overGrid) {
        const got = await call(method, url, { json });
        assert.equal(got.status, 400, name);
        assert.match(got.json.error.message, /^Range \('Funde'!.+\) exceeds grid limits\. Max rows: 1000, max columns: 26$/, name);
      }
      const wide = await call('PUT', values(id, 'Funde!A1', '', RAW), { json: { values: [['x'.repeat(50_000)]] } });
      assert.equal(wide.status, 200);
      const tooWide = await call('PUT', values(id, 'Funde!A2', '', RAW), { json: { values: [['ok', 'x'.repeat(50_001)]] } });
      assert.match(tooWide.json.error.message, /^Invalid values\[0\]\[1\]: Your input contains more than the maximum of 50000 characters in a single cell\.$/);
      assert.deepEqual(google.sheets.cells(id, 'Funde').length, 1, 'nothing of a refused write is kept');

      const grow = await call('POST', sheets(id, ':batchUpdate'), { json: { requests: [{ updateSheetProperties: {
        properties: { sheetId: funde.properties.sheetId, gridProperties: { columnCount: 702 } }, fields: 'gridProperties.columnCount' } }] } });
      assert.equal(grow.status, 200);
      assert.equal((await call('GET', values(id, 'Funde!A1:ZZ1'))).status, 200, 'a wider grid takes the read');
      const huge = await call('POST', sheets(id, ':batchUpdate'), { json: { requests: [{ addSheet: { properties: { title: 'Big', gridProperties: { rowCount: 10_000, columnCount: 1000 } } } }] } });
      assert.deepEqual([huge.status, huge.json.error.message], [400,
        'Invalid requests[0].addSheet: This action would increase the number of cells in the workbook above the limit of 10000000 cells.']);
      const appended = await call('POST', values(id, 'Meta!A:B', ':append', { ...RAW, insertDataOption: 'INSERT_ROWS' }), { json: { values: Array.from({ length: 1200 }, (_, i) => [`k${i}`, i]) } });
      assert.deepEqual([appended.status, appended.json.updates.updatedRange], [200, 'Meta!A1:B1200']);
      assert.equal(google.sheets.tabs(id).find((tab) => tab.title === 'Meta').rowCount, 2200, 'inserted rows grow the grid');
    });

    test('append finds the table, rows shift on delete, and spreadsheets.batchUpdate is all or nothing', async () => {
      const { spreadsheetId: id, sheets: [funde] } = await workbook();
      await call('PUT', values(id, 'Funde!A1:B3', '', RAW), { json: { values: [['id', 'title'], ['f1', 'a'], ['f2', 'b']] } });
      const appended = await call('POST', values(id, 'Funde!A:B', ':append', { ...RAW, insertDataOption: 'INSERT_ROWS', includeValuesInResponse: 'true', responseValueRenderOption: 'UNFORMATTED_VALUE' }), {
        json: { range: 'Funde!A:B', majorDimension: 'ROWS', values: [['f3', 'c']] } });
      assert.deepEqual([appended.json.tableRange, appended.json.updates.updatedRange, appended.json.updates.updatedData.values], ['Funde!A1:B3', 'Funde!A4:B4', [['f3', 'c']]]);

      const deleted = await call('POST', sheets(id, ':batchUpdate'), { json: { requests: [{ deleteDimension: { range: { sheetId: funde.properties.sheetId, dimension: 'ROWS', startIndex: 1, endIndex: 2 } } }] } });
      assert.deepEqual(deleted.json, { spreadsheetId: id, replies: [{}] });
      assert.deepEqual(google.sheets.cells(id, 'Funde'), [['id', 'title'], ['f2', 'b'], ['f3', 'c']]);
      assert.equal(google.sheets.tabs(id)[0].rowCount, 1000, 'one row inserted by the append, one deleted');

      const before = google.sheets.tabs(id);
      const failing = await call('POST', sheets(id, ':batchUpdate'), { json: { requests: [
        { addSheet: { properties: { title: 'Bilder' } } },
        { updateSheetProperties: { properties: { sheetId: funde.properties.sheetId, title: 'Meta' }, fields: 'title' } },
      ] } });
      assert.deepEqual([failing.status, failing.json.error.message], [400,
        'Invalid requests[1].updateSheetProperties: A sheet with the name "Meta" already exists. Please enter another name.']);
      assert.deepEqual(google.sheets.tabs(id), before, 'the first request was not applied either');

      const added = await call('POST', sheets(id, ':batchUpdate'), { json: { requests: [{ addSheet: { properties: { title: 'Bilder' } } }] } });
      const bilder = added.json.replies[0].addSheet.properties;
      assert.deepEqual([bilder.title, bilder.index, bilder.gridProperties], ['Bilder', 2, { rowCount: 1000, columnCount: 26 }]);
      const renamed = await call('POST', sheets(id, ':batchUpdate'), { json: { requests: [
        { updateSheetProperties: { properties: { sheetId: funde.properties.sheetId, title: 'Funde 2' }, fields: 'title' } },
        { deleteSheet: { sheetId: bilder.sheetId } }] } });
      assert.equal(renamed.status, 200);
      assert.deepEqual(google.sheets.tabs(id).map((tab) => tab.title), ['Funde 2', 'Meta']);
      for (const [name, request, message] of [
        ['an unknown request', { mergeCells: {} }, /Unknown name "requests\[0\]\.mergeCells"/],
        ['deleting every row', { deleteDimension: { range: { sheetId: funde.properties.sheetId, dimension: 'ROWS', startIndex: 0, endIndex: 1000 } } }, /delete all the rows/],
        ['deleting rows past the grid', { deleteDimension: { range: { sheetId: funde.properties.sheetId, dimension: 'ROWS', startIndex: 5, endIndex: 1005 } } }, /doesn't exist/],
        ['a missing fields mask', { updateSheetProperties: { properties: { sheetId: funde.properties.sheetId, title: 'x' } } }, /fields/],
        ['an unknown sheet', { deleteSheet: { sheetId: 4242 } }, /No grid with id: 4242/],
      ]) {
        const got = await call('POST', sheets(id, ':batchUpdate'), { json: { requests: [request] } });
        assert.equal(got.status, 400, name);
        assert.match(got.json.error.message, message, name);
      }
    });

    test('values batchUpdate checks every range first; clear and batchClear empty cells', async () => {
      const { spreadsheetId: id } = await workbook();
      await call('PUT', values(id, 'Meta!A1:B2', '', RAW), { json: { values: [['key', 'value'], ['schemaVersion', 2]] } });
      const refused = await call('POST', sheets(id, '/values:batchUpdate'), { json: { valueInputOption: 'RAW', data: [
        { range: 'Meta!A3:B3', values: [['storage', 'google-sheets']] }, { range: 'Funde!A1001', values: [['x']] }] } });
      assert.equal(refused.status, 400);
      assert.deepEqual(google.sheets.cells(id, 'Meta'), [['key', 'value'], ['schemaVersion', 2]], 'nothing written');
      const both = await call('POST', sheets(id, '/values:batchUpdate'), { json: { valueInputOption: 'RAW', data: [
        { range: 'Meta!A3:B3', majorDimension: 'ROWS', values: [['storage', 'google-sheets']] }, { range: "'Funde'!A1", values: [['id']] }] } });
      assert.deepEqual([both.json.totalUpdatedCells, both.json.totalUpdatedSheets, both.json.responses.map((entry) => entry.updatedRange)], [3, 2, ['Meta!A3:B3', 'Funde!A1']]);
      const cleared = await call('POST', values(id, 'Meta!B2:B3', ':clear'), { json: {} });
      assert.equal(cleared.json.clearedRange, 'Meta!B2:B3');
      const batch = await call('POST', sheets(id, '/values:batchClear'), { json: { ranges: ['Funde!A:Z', "'Meta'!A3"] } });
      assert.deepEqual(batch.json.clearedRanges, ['Funde!A1:Z1000', 'Meta!A3']);
      assert.deepEqual(google.sheets.cells(id, 'Meta'), [['key', 'value'], ['schemaVersion']]);
      assert.deepEqual(google.sheets.cells(id, 'Funde'), []);
    });
  });

  describe('errors, quota and faults', () => {
    test('quota: 60 reads and 60 writes a minute per account; Drive answers 403, Sheets 429', async () => {
      const id = google.seed.spreadsheet({ tabs: { Meta: [['key']] } });
      google.quota({ reads: 3, writes: 1 });
      for (let i = 0; i < 3; i += 1) assert.equal((await call('GET', values(id, 'Meta!A1'))).status, 200);
      const limited = await call('GET', values(id, 'Meta!A1'));
      assert.deepEqual([limited.status, limited.json.error.status], [429, 'RESOURCE_EXHAUSTED']);
      assert.match(limited.json.error.message, /Read requests per minute per user/);
      assert.equal((await call('PUT', values(id, 'Meta!A2', '', RAW), { json: { values: [['a']] } })).status, 200, 'writes count apart');
      assert.equal((await call('PUT', values(id, 'Meta!A2', '', RAW), { json: { values: [['a']] } })).status, 429);
      const friend = google.accounts.issueToken('friend').accessToken;
      assert.equal((await call('GET', drive('files'), { bearer: friend })).status, 200, 'per account');
      for (let i = 0; i < 3; i += 1) await call('GET', drive('files'));
      const drive403 = await call('GET', drive('files'));
      assert.deepEqual([drive403.status, drive403.json.error.errors[0].reason, drive403.json.error.errors[0].domain], [403, 'userRateLimitExceeded', 'usageLimits']);
      google.clock.advance(60_001);
      assert.equal((await call('GET', values(id, 'Meta!A1'))).status, 200, 'a minute later');
      google.quota({});
      assert.deepEqual([(await call('GET', drive('files'))).status], [200], 'the default quota is 60');
    });

    test('an API switched off, 404 and 5xx in Google\'s shapes', async () => {
      google.accounts.disableApi('sheets', 'user');
      const off = await call('GET', sheets('x'));
      assert.deepEqual([off.status, off.json.error.status], [403, 'PERMISSION_DENIED']);
      assert.match(off.json.error.message, /Google Sheets API has not been used in project \d+ before or it is disabled/);
      assert.equal((await call('GET', drive('files'))).status, 200, 'Drive is still on');
      google.accounts.enableApi('sheets', 'user');
      const missing = await call('GET', sheets('x'));
      assert.deepEqual(missing.json, { error: { code: 404, message: 'Requested entity was not found.', status: 'NOT_FOUND' } });
      google.faults.fail({ api: 'drive' }, { error: 503, retryAfter: 2 });
      const unavailable = await call('GET', drive('files'));
      assert.deepEqual([unavailable.status, unavailable.json.error.errors[0].reason, unavailable.headers.get('retry-after')], [503, 'backendError', '2']);
      google.faults.fail({ api: 'sheets' }, { error: 500 });
      assert.deepEqual((await call('GET', sheets('x'))).json.error, { code: 500, message: 'Internal error encountered.', status: 'INTERNAL' });
      google.faults.fail({ op: 'files.list' }, { error: 'disabled' });
      assert.equal((await call('GET', drive('files'))).json.error.errors[0].reason, 'accessNotConfigured');
    });

    test('fail the nth matching request; drop before or after the write is applied', async () => {
      const id = google.seed.spreadsheet({ tabs: { Meta: [['key', 'value']] } });
      google.faults.fail({ op: 'values.get' }, { error: 'rateLimit', nth: 2, times: 2 });
      const statuses = [];
      for (let i = 0; i < 4; i += 1) statuses.push((await call('GET', values(id, 'Meta!A1'))).status);
      assert.deepEqual(statuses, [200, 429, 429, 200]);

      google.faults.dropAfterApply({ op: 'values.update' });
      await assert.rejects(call('PUT', values(id, 'Meta!A2:B2', '', RAW), { json: { values: [['state.generation', 1]] } }));
      assert.deepEqual(google.sheets.cells(id, 'Meta')[1], ['state.generation', 1], 'applied, then dropped');
      google.faults.dropBeforeApply({ op: 'values.update' });
      await assert.rejects(call('PUT', values(id, 'Meta!A2:B2', '', RAW), { json: { values: [['state.generation', 2]] } }));
      assert.deepEqual(google.sheets.cells(id, 'Meta')[1], ['state.generation', 1], 'dropped before anything happened');
      assert.equal((await call('PUT', values(id, 'Meta!A2:B2', '', RAW), { json: { values: [['state.generation', 3]] } })).status, 200);
      assert.deepEqual(google.log.counts({ op: 'values.update' }).byStatus, { 200: 1, dropped: 2 });
    });

    test('held requests wait until released; the token endpoint can be held too', async () => {
      const hold = google.faults.hold({ op: 'oauth.token' });
      const answered = [];
      const pending = call('POST', google.tokenUrl, { body: 'grant_type=refresh_token', bearer: null }).then((got) => answered.push(got.status));
      await hold.held(1);
      assert.equal(hold.waiting, 1);
      assert.equal((await call('GET', drive('files'))).status, 200, 'other requests pass');
      assert.deepEqual(answered, []);
      hold.release();
      await pending;
      assert.deepEqual(answered, [401]);
      google.faults.latency(5, { api: 'drive' });
      assert.equal((await call('GET', drive('files'))).status, 200);
    });
  });

  test('inspection: the log counts by api, kind, status and bytes; the tree, cells, seeding and reset', async () => {
    const folder = google.seed.path('Quarnel/fund-images');
    const image = google.seed.path('Quarnel/fund-images/a.jpg', Buffer.from([1, 2, 3]), { mimeType: 'image/jpeg' });
    assert.equal(google.seed.path('Quarnel/fund-images'), folder, 'existing folders are reused');
    const mark = google.log.mark();
    await call('GET', drive(`files/${image}`, { alt: 'media' }));
    await call('GET', drive('files/missing'));
    const book = google.seed.spreadsheet({ parent: google.drive.find('Quarnel').id, tabs: [{ title: 'Funde', rows: [['id'], ['f1']] }] });
    await call('PUT', values(book, 'Funde!A3', '', RAW), { json: { values: [['f2']] } });
    const counts = google.log.counts({}, mark);
    assert.deepEqual([counts.total, counts.byApi, counts.byKind, counts.byStatus], [3, { drive: 2, sheets: 1 }, { read: 2, write: 1 }, { 200: 2, 404: 1 }]);
    assert.ok(counts.bytesIn > 0 && counts.bytesOut > 3);
    assert.deepEqual(google.log.filter({ client: 'node' }, mark).map((entry) => entry.account), ['user', 'user', 'user']);
    const tree = google.drive.tree('user');
    assert.deepEqual(tree.children.map((node) => [node.name, node.children.map((child) => child.name)]), [['Quarnel', ['fund-images', 'Quarnel']]]);
    assert.deepEqual(tree.children[0].children[0].children, [{ id: image, name: 'a.jpg', mimeType: 'image/jpeg', size: 3 }]);
    assert.deepEqual(google.sheets.cells(book, 'Funde'), [['id'], ['f1'], ['f2']]);
    google.reset();
    assert.deepEqual([google.drive.tree('user').children, google.log.entries.length], [[], 0]);
  });

  test('the second device commits Meta, saves rows by id with new header columns, and moves files', async () => {
    const root = google.seed.folder({ name: 'Quarnel' });
    const book = google.seed.spreadsheet({ parent: root, name: 'Quarnel', tabs: {
      Funde: [['id', 'title']], Meta: [['key', 'value'], ['schemaVersion', 2], ['storage', 'google-sheets'], ['state.generation', 4], ['state.commitId', 'old']],
    } });
    const phone = await connectSecondDevice(google, { account: 'user', clientId: 'phone-1' });
    const before = await phone.readState();
    assert.equal(before.token, ':4:old');
    const state = await phone.commit({ kind: 'fund', action: 'save', id: 'f1' }, { funds: 1 });
    assert.equal(state.generation, 5);
    const meta = google.sheets.cells(book, 'Meta');
    assert.deepEqual(meta.slice(0, 3), [['key', 'value'], ['schemaVersion', 2], ['storage', 'google-sheets']]);
    assert.deepEqual(Object.fromEntries(meta.slice(3)), { 'state.version': 2, 'state.generation': 5, 'state.commitId': state.commitId,
      'state.updatedAt': state.updatedAt, 'state.rootFolderId': root, 'state.lastClientId': 'phone-1', 'state.lastClientName': 'Android',
      'state.count.funds': 1, 'state.change.kind': 'fund', 'state.change.action': 'save', 'state.change.id': 'f1' });
    assert.equal((await phone.readState()).token, `${root}:5:${state.commitId}`);

    await phone.saveRecord('Funde', { id: 'f1', title: 'Denar' });
    await phone.saveRecord('Funde', { id: 'f2', title: 'Knopf' });
    const wide = Object.fromEntries(Array.from({ length: 30 }, (_, i) => [`field${i}`, i]));
    assert.deepEqual(await phone.saveRecord('Funde', { id: 'f1', title: 'Denar', coinData: { weight: 3.2 }, ...wide }), { row: 2 });
    const { header, records } = await phone.readTab('Funde');
    assert.equal(header.length, 34, 'id, title, coinData, coinData.weight and thirty fields');
    assert.equal(google.sheets.tabs(book).find((tab) => tab.title === 'Funde').columnCount, 34, 'the grid was widened first');
    assert.deepEqual(records.map((entry) => [entry.row, entry.id, entry.record.title]), [[2, 'f1', 'Denar'], [3, 'f2', 'Knopf']]);
    assert.deepEqual(records[0].record.coinData, { weight: 3.2 });
    assert.equal(await phone.deleteRecord('Funde', 'f1'), true);
    assert.deepEqual((await phone.readTab('Funde')).records.map((entry) => [entry.row, entry.id]), [[2, 'f2']]);

    await phone.writeFile('fund-images/a.jpg', Buffer.from('jpeg'), 'image/jpeg');
    await phone.writeFile('fund-images/a.jpg', Buffer.from('jpeg2'), 'image/jpeg');
    const big = Buffer.alloc(6 * 1024 * 1024, 1);
    await phone.writeFile('fund-images/big.jpg', big, 'image/jpeg');
    assert.deepEqual((await phone.list('fund-images')).map((item) => [item.name, item.size]), [['a.jpg', '5'], ['big.jpg', String(big.length)]]);
    assert.equal((await phone.readFile('fund-images/a.jpg')).toString(), 'jpeg2');
    assert.ok(google.drive.content(google.drive.find('Quarnel/fund-images/big.jpg').id).equals(big));
    assert.equal(google.log.counts({ client: 'second-device', op: 'upload.session' }).total, 2, 'the big file went by resumable upload');
    assert.equal(await phone.deleteFile('fund-images/a.jpg'), true);
    assert.equal(await phone.readFile('fund-images/a.jpg'), null);
  });
});
