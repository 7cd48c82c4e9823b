// A second device on the same Google account, speaking HTTP to the Google stand-in as the mobile
// edition would: it finds the `Quarnel` folder and workbook, reads and commits the Drive state in
// the `Meta` tab, saves and deletes records by id (adding header columns for new fields, with
// the workbook's cell encoding), and reads and writes files below the folder.
//
//   const phone = await connectSecondDevice(google);
//   await phone.saveRecord('Funde', { id: 'f1', title: 'Denar' });
//   await phone.commit({ kind: 'fund', action: 'save', id: 'f1' }, { funds: 1 });
import { randomUUID } from 'node:crypto';
import { columnName } from './google/a1-range.mjs';
import { buildMultipart } from './google/multipart.mjs';

const FOLDER = 'application/vnd.google-apps.folder';
const SPREADSHEET = 'application/vnd.google-apps.spreadsheet';
const CHUNK = 256 * 1024;
const quote = (value) => `'${String(value).replaceAll('\\', '\\\\').replaceAll("'", "\\'")}'`;
const tabRange = (tab, cells = '') => `'${tab.replaceAll("'", "''")}'${cells ? `!${cells}` : ''}`;

export class GoogleHttpError extends Error {
  constructor(status, body) {
    super(`Google HTTP ${status}: ${typeof body === 'string' ? body : JSON.stringify(body)}`);
    this.status = status;
    this.body = body;
  }
}

// The workbook's cell encoding: dotted paths of URI-encoded keys; containers and null as markers.
export function encodeRecord(record, { keepId = false } = {}) {
  const cells = [];
  const walk = (value, path) => {
    if (value === undefined) return;
    if (value === null) cells.push([path, '#TL:null']);
    else if (Array.isArray(value)) {
      cells.push([path, '#TL:array']);
      value.forEach((item, index) => walk(item, `${path}.${index}`));
    } else if (typeof value === 'object') {
      cells.push([path, '#TL:object']);
      for (const [key, item] of Object.entries(value)) walk(item, `${path}.${encodeURIComponent(key)}`);
    } else if (typeof value === 'string' && value.startsWith('#TL:')) cells.push([path, `#TL:string:${value}`]);
    else cells.push([path, value]);
  };
  for (const [key, value] of Object.entries(record)) if (keepId || key !== 'id') walk(value, encodeURIComponent(key));
  return cells;
}

export function decodeRow(header, row, { keepId = false } = {}) {
  const record = {};
  const cells = header.map((path, index) => [path, row[index]]).slice(1)
    .filter(([path, value]) => path && value !== undefined && value !== '')
    .sort(([a], [b]) => a.split('.').length - b.split('.').length);
  for (const [path, cell] of cells) {
    const keys = path.split('.').map(decodeURIComponent);
    let node = record;
    keys.slice(0, -1).forEach((key, index) => {
      node[key] ??= /^\d+$/.test(keys[index + 1]) ? [] : {};
      node = node[key];
    });
    const last = keys[keys.length - 1];
    if (cell === '#TL:object') node[last] ??= {};
    else if (cell === '#TL:array') node[last] ??= [];
    else if (cell === '#TL:null') node[last] = null;
    else if (typeof cell === 'string' && cell.startsWith('#TL:string:')) node[last] = cell.slice('#TL:string:'.length);
    else node[last] = cell;
  }
  if (!keepId) record.id = String(row[0]).trim();
  return record;
}

export async function connectSecondDevice(standIn, { account, clientId = randomUUID(), clientName = 'Android' } = {}) {
  let token = standIn.accounts.issueToken(account).accessToken;
  let rootId = null;
  let workbookId = null;

  async function call(method, url, { json, body, headers = {}, raw = false } = {}) {
    const send = async () => {
      const response = await fetch(url, {
        method,
        headers: { Authorization: `Bearer ${token}`, 'X-Stand-In-Client': 'second-device',
          ...(json !== undefined ? { 'Content-Type': 'application/json; charset=UTF-8' } : {}), ...headers },
        body: json !== undefined ? JSON.stringify(json) : body,
      });
      return response;
    };
    let response = await send();
    if (response.status === 401) {
      token = standIn.accounts.issueToken(account).accessToken;
      response = await send();
    }
    if (response.status === 308 || response.status === 204) return { status: response.status, headers: response.headers, body: null };
    if (raw && response.ok) return { status: response.status, headers: response.headers, body: Buffer.from(await response.arrayBuffer()) };
    const text = await response.text();
    const parsed = (response.headers.get('content-type') ?? '').includes('json') && text ? JSON.parse(text) : text;
    if (!response.ok) throw new GoogleHttpError(response.status, parsed);
    return { status: response.status, headers: response.headers, body: parsed };
  }
  const drive = (path, query = {}) => `${standIn.googleBase}/drive/v3/${path}?${new URLSearchParams(query)}`;
  const upload = (path, query = {}) => `${standIn.googleBase}/upload/drive/v3/${path}?${new URLSearchParams(query)}`;
  const sheets = (path, query) => `${standIn.sheetsBase}/v4/spreadsheets/${workbookId}${path}${query ? `?${query}` : ''}`;

  async function listChildren(parentId, name) {
    const files = [];
    let pageToken;
    do {
      const q = `${quote(parentId)} in parents and trashed = false${name === undefined ? '' : ` and name = ${quote(name)}`}`;
      const query = { q, spaces: 'drive', fields: 'nextPageToken,files(id,name,mimeType,size,modifiedTime)', pageSize: '1000' };
      if (pageToken) query.pageToken = pageToken;
      const { body } = await call('GET', drive('files', query));
      files.push(...body.files);
      pageToken = body.nextPageToken;
    } while (pageToken);
    return files;
  }

  async function only(files, what) {
    if (files.length > 1) throw new Error(`${what}: ${files.length} entries of that name`);
    return files[0] ?? null;
  }

  async function rootFolder() {
    if (rootId) return rootId;
    const { body } = await call('GET', drive('files', {
      q: `name = 'Quarnel' and mimeType = '${FOLDER}' and 'root' in parents and trashed = false`, spaces: 'drive',
      fields: 'files(id,name)', pageSize: '100' }));
    const found = await only(body.files, 'Quarnel folder');
    if (!found) throw new Error('no Quarnel folder in My Drive');
    rootId = found.id;
    return rootId;
  }

  async function workbook() {
    if (workbookId) return workbookId;
    const root = await rootFolder();
    const found = await only((await listChildren(root, 'Quarnel')).filter((file) => file.mimeType === SPREADSHEET), 'Quarnel workbook');
    if (!found) throw new Error('no Quarnel workbook in the folder');
    workbookId = found.id;
    return workbookId;
  }

  // path below the Quarnel folder → listed item, or null.
  async function resolve(path, { create = false } = {}) {
    let current = { id: await rootFolder(), mimeType: FOLDER };
    for (const name of path.split(/[\\/]/).filter(Boolean)) {
      let next = await only(await listChildren(current.id, name), path);
      if (!next && create) {
        next = (await call('POST', drive('files', { fields: 'id,name,mimeType' }), { json: { name, mimeType: FOLDER, parents: [current.id] } })).body;
      }
      if (!next) return null;
      current = next;
    }
    return current;
  }

  const parentAndName = (path) => {
    const parts = path.split(/[\\/]/).filter(Boolean);
    return { parent: parts.slice(0, -1).join('/'), name: parts[parts.length - 1] };
  };

  async function readRows(tab) {
    await workbook();
    const query = new URLSearchParams({ valueRenderOption: 'UNFORMATTED_VALUE', majorDimension: 'ROWS' });
    const { body } = await call('GET', sheets(`/values/${encodeURIComponent(tabRange(tab))}`, query));
    return body.values ?? [];
  }

  async function tabProperties(tab) {
    await workbook();
    const { body } = await call('GET', sheets('', 'fields=sheets.properties(sheetId,title,gridProperties)'));
    const found = body.sheets.find((sheet) => sheet.properties.title === tab);
    if (!found) throw new Error(`no tab ${tab}`);
    return found.properties;
  }

  async function put(range, values) {
    const query = new URLSearchParams({ valueInputOption: 'RAW' });
    return (await call('PUT', sheets(`/values/${encodeURIComponent(range)}`, query), { json: { range, majorDimension: 'ROWS', values } })).body;
  }

  async function readState() {
    const rows = await readRows('Meta');
    const entries = new Map(rows.slice(1).map(([key, value]) => [String(key ?? ''), value]));
    const number = (key) => (Number.isFinite(Number(entries.get(key))) ? Number(entries.get(key)) : 0);
    const counts = {};
    for (const [key, value] of entries) {
      if (key.startsWith('state.count.') && Number.isFinite(Number(value)) && Number(value) >= 0) counts[key.slice(12)] = Math.trunc(Number(value));
    }
    const state = {
      format: 'quarnel-sheets-state', version: number('state.version') || 2, generation: number('state.generation'),
      commitId: String(entries.get('state.commitId') ?? ''), updatedAt: String(entries.get('state.updatedAt') ?? ''),
      rootFolderId: String(entries.get('state.rootFolderId') ?? ''), lastClientId: String(entries.get('state.lastClientId') ?? ''),
      lastClientName: String(entries.get('state.lastClientName') ?? ''), counts,
      change: { kind: String(entries.get('state.change.kind') ?? ''), action: String(entries.get('state.change.action') ?? ''),
        id: String(entries.get('state.change.id') ?? '') },
    };
    state.token = `${state.rootFolderId}:${state.generation}:${state.commitId || 'initial'}`;
    return { state, rows };
  }

  return {
    clientId,
    clientName,
    get token() {
      return token;
    },
    rootFolder,
    workbook,
    readState: async () => (await readState()).state,

    // Commits a new Drive state: generation + 1, a new commit id, this device as the committer.
    async commit({ kind = 'data', action = 'save', id = null } = {}, counts = {}) {
      const { state, rows } = await readState();
      const root = await rootFolder();
      const next = { ...state, generation: state.generation + 1, commitId: randomUUID(), updatedAt: new Date(standIn.clock.now()).toISOString(),
        rootFolderId: root, lastClientId: clientId, lastClientName: clientName, counts: { ...state.counts, ...counts }, change: { kind, action, id: id ?? '' } };
      const kept = rows.slice(1).filter(([key]) => !String(key ?? '').startsWith('state.'));
      const stateRows = [
        ['state.version', 2], ['state.generation', next.generation], ['state.commitId', next.commitId], ['state.updatedAt', next.updatedAt],
        ['state.rootFolderId', root], ['state.lastClientId', clientId], ['state.lastClientName', clientName],
        ...Object.entries(next.counts).map(([name, value]) => [`state.count.${name}`, value]),
        ['state.change.kind', kind], ['state.change.action', action], ['state.change.id', id ?? ''],
      ];
      const values = [['key', 'value'], ...kept.map(([key, value]) => [key ?? '', value ?? '']), ...stateRows];
      while (values.length < rows.length) values.push(['', '']);
      await put(tabRange('Meta', 'A:B'), values);
      next.token = `${root}:${next.generation}:${next.commitId}`;
      return next;
    },

    // Rows of a data tab: header, and each record with its sheet row number.
    async readTab(tab) {
      const rows = await readRows(tab);
      const header = (rows[0] ?? []).map(String);
      const settings = tab === 'Einstellungen';
      const records = rows.slice(1).map((row, index) => ({ row: index + 2, id: String(row[0] ?? '').trim(), record: decodeRow(header, row, { keepId: settings }) }))
        .filter((entry) => entry.id);
      return { header, records };
    },

    // Saves a record by its id (`app` for the settings): new fields become header columns; an
    // existing row is overwritten in place, a new one appended.
    async saveRecord(tab, record) {
      const settings = tab === 'Einstellungen';
      const key = settings ? 'app' : String(record.id ?? '');
      if (!key) throw new Error(`${tab}: record without id`);
      const rows = await readRows(tab);
      const header = (rows[0] ?? ['id']).map(String);
      const cells = encodeRecord(record, { keepId: settings });
      const missing = cells.map(([path]) => path).filter((path) => !header.includes(path));
      if (missing.length) {
        header.push(...missing);
        const grid = (await tabProperties(tab)).gridProperties;
        if (header.length > grid.columnCount) {
          const { sheetId } = await tabProperties(tab);
          await call('POST', sheets(':batchUpdate'), { json: { requests: [{ updateSheetProperties: {
            properties: { sheetId, gridProperties: { columnCount: header.length } }, fields: 'gridProperties.columnCount' } }] } });
        }
        await put(tabRange(tab, `A1:${columnName(header.length - 1)}1`), [header]);
      }
      const values = new Map(cells);
      const line = header.map((path, index) => (index === 0 ? key : values.has(path) ? values.get(path) : ''));
      const at = rows.findIndex((row, index) => index > 0 && String(row[0] ?? '').trim() === key);
      if (at > 0) {
        await put(tabRange(tab, `A${at + 1}:${columnName(header.length - 1)}${at + 1}`), [line]);
        return { row: at + 1 };
      }
      const query = new URLSearchParams({ valueInputOption: 'RAW', insertDataOption: 'INSERT_ROWS' });
      const range = tabRange(tab, `A:${columnName(header.length - 1)}`);
      const { body } = await call('POST', sheets(`/values/${encodeURIComponent(range)}:append`, query), { json: { range, majorDimension: 'ROWS', values: [line] } });
      return { row: Number(/(\d+)(?::[A-Z]+\d+)?$/.exec(body.updates.updatedRange)?.[1]) };
    },

    async deleteRecord(tab, id) {
      const rows = await readRows(tab);
      const at = rows.findIndex((row, index) => index > 0 && String(row[0] ?? '').trim() === id);
      if (at <= 0) return false;
      const { sheetId } = await tabProperties(tab);
      await call('POST', sheets(':batchUpdate'), { json: { requests: [{ deleteDimension: { range: { sheetId, dimension: 'ROWS', startIndex: at, endIndex: at + 1 } } }] } });
      return true;
    },

    // Files below the Quarnel folder. Bodies over 5 MB go by resumable upload in 256 KiB chunks.
    async writeFile(path, content, mimeType = 'application/octet-stream') {
      const bytes = Buffer.from(content);
      const { parent, name } = parentAndName(path);
      const folder = await resolve(parent, { create: true });
      const existing = await only(await listChildren(folder.id, name), path);
      const fields = 'id,name,mimeType,size,modifiedTime';
      if (bytes.length > 5 * 1024 * 1024) {
        const start = await call(existing ? 'PATCH' : 'POST', upload(existing ? `files/${existing.id}` : 'files', { uploadType: 'resumable', fields }), {
          json: existing ? {} : { name, parents: [folder.id] }, headers: { 'X-Upload-Content-Type': mimeType, 'X-Upload-Content-Length': String(bytes.length) } });
        const session = start.headers.get('location');
        for (let at = 0; ; at += 16 * CHUNK) {
          const end = Math.min(at + 16 * CHUNK, bytes.length);
          const step = await call('PUT', session, { body: bytes.subarray(at, end), headers: { 'Content-Range': `bytes ${at}-${end - 1}/${bytes.length}` } });
          if (step.status !== 308) return step.body;
        }
      }
      if (existing) {
        return (await call('PATCH', upload(`files/${existing.id}`, { uploadType: 'media', fields }), { body: bytes, headers: { 'Content-Type': mimeType } })).body;
      }
      const multipart = buildMultipart({ name, parents: [folder.id] }, mimeType, bytes);
      return (await call('POST', upload('files', { uploadType: 'multipart', fields }), { body: multipart.body, headers: { 'Content-Type': multipart.contentType } })).body;
    },

    async readFile(path) {
      const item = await resolve(path);
      if (!item) return null;
      return (await call('GET', drive(`files/${encodeURIComponent(item.id)}`, { alt: 'media' }), { raw: true })).body;
    },

    async deleteFile(path) {
      const item = await resolve(path);
      if (!item) return false;
      await call('DELETE', drive(`files/${encodeURIComponent(item.id)}`));
      return true;
    },

    async list(path = '') {
      const folder = await resolve(path);
      return folder ? listChildren(folder.id) : [];
    },
  };
}
