// Drive API v3 over HTTP: files list, get (also alt=media), create (metadata, multipart and
// resumable uploads), update (metadata, media) and delete, and a file's permissions. Requests
// larger than 5 MB are taken only as resumable uploads.
import { ApiError, badRequest, forbidden, invalid, notFound } from './errors.mjs';
import { FieldsError, select } from './fields.mjs';
import { FILE_SCHEMA, FOLDER, PERMISSION_SCHEMA, permissionIdFor } from './drive.mjs';
import { matches, parseQuery, QueryError } from './drive-query.mjs';
import { MultipartError, parseMultipart } from './multipart.mjs';
import { booleanParam, checkParams, jsonBody } from './params.mjs';
import { randomBytes } from 'node:crypto';

export const SIMPLE_UPLOAD_LIMIT = 5 * 1024 * 1024;
const CHUNK = 256 * 1024;
const FILE_DEFAULT = 'kind,id,name,mimeType';
const LIST_SCHEMA = { kind: true, incompleteSearch: true, nextPageToken: true, files: FILE_SCHEMA };
const PERMISSION_LIST_SCHEMA = { kind: true, nextPageToken: true, permissions: PERMISSION_SCHEMA };
const WRITABLE = ['name', 'mimeType', 'description', 'appProperties', 'properties', 'starred', 'modifiedTime'];

function pick(value, fields, schema, defaults) {
  try {
    return select(value, fields, schema, defaults);
  } catch (error) {
    if (error instanceof FieldsError) throw new ApiError(400, error.message, { reason: 'invalidParameter', location: 'fields' });
    throw error;
  }
}

const insufficient = () => forbidden('insufficientFilePermissions', 'The user does not have sufficient permissions for this file.');

// Which operation a Drive path and method is; used for the log and for fault matching.
export function driveOperation(method, pathname, query) {
  const upload = pathname.startsWith('/upload/drive/v3/');
  const parts = pathname.replace(/^\/(upload\/)?drive\/v3\//, '').split('/');
  if (parts[0] !== 'files') return { op: 'drive.unknown' };
  const fileId = parts[1] ? decodeURIComponent(parts[1]) : undefined;
  if (upload) {
    if (query.has('upload_id')) return { op: 'upload.session', fileId };
    return { op: fileId ? 'files.update' : 'files.create', upload: true, fileId };
  }
  if (parts[2] === 'permissions') {
    const permissionId = parts[3] ? decodeURIComponent(parts[3]) : undefined;
    const op = method === 'GET' ? 'permissions.list' : method === 'POST' ? 'permissions.create' : 'permissions.delete';
    return { op, fileId, permissionId };
  }
  if (parts.length > 2) return { op: 'drive.unknown' };
  if (!fileId) return { op: method === 'GET' ? 'files.list' : 'files.create' };
  if (method === 'GET') return { op: query.get('alt') === 'media' ? 'files.download' : 'files.get', fileId };
  return { op: method === 'DELETE' ? 'files.delete' : 'files.update', fileId };
}

export function createDriveRoutes(store) {
  const sessions = new Map();

  const readable = (account, id) => {
    const file = store.find(account, id);
    if (!file || !store.canRead(account, file)) throw notFound('drive', 'file', id);
    return file;
  };
  const writable = (account, id) => {
    const file = readable(account, id);
    if (!store.canWrite(account, file)) throw insufficient();
    return file;
  };

  // Parents given at creation: at most one, an existing folder the account may write into.
  function parentsFor(account, parents) {
    if (parents === undefined) return undefined;
    if (!Array.isArray(parents)) throw invalid('parents');
    if (parents.length > 1) throw forbidden('cannotAddParent', 'Increasing the number of parents is not allowed.');
    return parents.map((id) => {
      const folder = readable(account, id);
      if (folder.mimeType !== FOLDER) throw badRequest(`The specified parent is not a folder: ${id}.`, { reason: 'notAFolder' });
      if (!store.canWrite(account, folder)) throw insufficient();
      return folder.id;
    });
  }

  function checkMetadata(metadata, known) {
    for (const name of Object.keys(metadata)) {
      if (name === 'parents' && !known.includes('parents')) {
        throw forbidden('fieldNotWritable', 'The parents field is not directly writable in update requests. Use the addParents and removeParents parameters instead.');
      }
      if (!known.includes(name)) throw badRequest(`Invalid JSON payload received. Unknown name "${name}": Cannot find field.`, { reason: 'invalid', location: name });
    }
    if (metadata.name !== undefined && typeof metadata.name !== 'string') throw invalid('name');
    if (metadata.mimeType !== undefined && typeof metadata.mimeType !== 'string') throw invalid('mimeType');
  }

  function createFile(account, metadata, content, contentType) {
    checkMetadata(metadata, [...WRITABLE, 'parents']);
    const mimeType = metadata.mimeType ?? contentType ?? 'application/octet-stream';
    if (content && mimeType.startsWith('application/vnd.google-apps.')) {
      throw badRequest('The stand-in does not convert uploads into Google files.');
    }
    return store.create(account, { ...metadata, mimeType, parents: parentsFor(account, metadata.parents), content });
  }

  function updateFile(account, file, metadata, query) {
    checkMetadata(metadata, [...WRITABLE, 'trashed']);
    if (metadata.trashed !== undefined) {
      if (typeof metadata.trashed !== 'boolean') throw invalid('trashed');
      if (file.owner !== account.id) throw insufficient();
      file.explicitlyTrashed = metadata.trashed;
    }
    for (const name of ['name', 'mimeType', 'description', 'appProperties', 'properties']) {
      if (metadata[name] !== undefined) file[name] = metadata[name];
    }
    const add = query.get('addParents')?.split(',').filter(Boolean) ?? [];
    const remove = query.get('removeParents')?.split(',').filter(Boolean) ?? [];
    if (add.length || remove.length) {
      const kept = file.parents.filter((id) => !remove.includes(id));
      const added = parentsFor(account, add);
      if (kept.length + added.length > 1) throw forbidden('cannotAddParent', 'Increasing the number of parents is not allowed.');
      file.parents = [...kept, ...added];
    }
    store.touch(file, metadata.modifiedTime);
  }

  function list(request) {
    const { account, query } = request;
    checkParams('drive', query, ['q', 'spaces', 'pageSize', 'pageToken', 'corpora', 'supportsAllDrives', 'includeItemsFromAllDrives']);
    const q = query.get('q') ?? '';
    let clauses = [];
    if (q.trim()) {
      try {
        clauses = parseQuery(q);
      } catch (error) {
        if (error instanceof QueryError) throw invalid('q', `Invalid Value (${error.message})`);
        throw error;
      }
    }
    if (query.has('spaces') && query.get('spaces') !== 'drive') throw invalid('spaces');
    if (query.has('corpora') && query.get('corpora') !== 'user') throw invalid('corpora');
    const sizeText = query.get('pageSize') ?? '100';
    const pageSize = Number(sizeText);
    if (!/^\d+$/.test(sizeText) || pageSize < 1 || pageSize > 1000) throw invalid('pageSize', `Invalid value '${sizeText}'. Values must be within the range: [1, 1000]`);
    let offset = 0;
    if (query.has('pageToken')) {
      try {
        const token = JSON.parse(Buffer.from(query.get('pageToken'), 'base64url').toString('utf8'));
        if (token.q !== q || !Number.isInteger(token.offset)) throw new Error('other query');
        offset = token.offset;
      } catch {
        throw invalid('pageToken');
      }
    }
    const rootId = store.rootOf(account);
    const hits = [...store.files.values()].filter((file) => !file.root && store.canRead(account, file)
      && matches(clauses, { name: file.name, mimeType: file.mimeType, parents: file.parents, trashed: store.trashed(file) }, rootId));
    const page = hits.slice(offset, offset + pageSize);
    const result = { kind: 'drive#fileList', incompleteSearch: false, files: page.map((file) => store.resource(account, file)) };
    if (offset + pageSize < hits.length) {
      result.nextPageToken = Buffer.from(JSON.stringify({ q, offset: offset + pageSize })).toString('base64url');
    }
    return { status: 200, body: pick(result, query.get('fields'), LIST_SCHEMA, 'kind,incompleteSearch,nextPageToken,files(kind,id,name,mimeType)') };
  }

  function download(request, file) {
    if (file.content === null) {
      throw forbidden('fileNotDownloadable', 'Only files with binary content can be downloaded. Use Export with Docs Editors files.');
    }
    const headers = { 'Content-Type': file.mimeType };
    const range = request.headers.range;
    if (!range) return { status: 200, headers, body: file.content };
    const match = /^bytes=(\d*)-(\d*)$/.exec(range);
    const size = file.content.length;
    let start = match?.[1] === '' ? size - Number(match[2]) : Number(match?.[1]);
    let end = match?.[1] === '' || match?.[2] === '' ? size - 1 : Number(match?.[2]);
    if (!match || (match[1] === '' && match[2] === '') || start < 0 || start >= size || end < start) {
      return { status: 416, headers: { 'Content-Range': `bytes */${size}` }, body: null };
    }
    end = Math.min(end, size - 1);
    start = Math.max(start, 0);
    return { status: 206, headers: { ...headers, 'Content-Range': `bytes ${start}-${end}/${size}` }, body: file.content.subarray(start, end + 1) };
  }

  function fileAnswer(request, file, status = 200) {
    return { status, body: pick(store.resource(request.account, file), request.query.get('fields'), FILE_SCHEMA, FILE_DEFAULT) };
  }

  // POST or PATCH on /upload/drive/v3/files[/{id}] with uploadType media, multipart or resumable.
  function upload(request, fileId) {
    const { account, query, headers, body } = request;
    checkParams('drive', query, ['uploadType', 'supportsAllDrives', 'keepRevisionForever', 'ignoreDefaultVisibility', 'useContentAsIndexableText',
      ...(fileId ? ['addParents', 'removeParents'] : [])]);
    const type = query.get('uploadType');
    const target = fileId ? writable(account, fileId) : null;
    if (target && target.content === null) throw badRequest('Only files with binary content can be updated with media.');
    if (type === 'media' || type === 'multipart') {
      if (body.length > SIMPLE_UPLOAD_LIMIT) {
        throw new ApiError(413, `Request Too Large: ${type} uploads are limited to 5 MB; use a resumable upload.`, { reason: 'uploadTooLarge' });
      }
      let metadata = {};
      let content = body;
      let contentType = headers['content-type'];
      if (type === 'multipart') {
        try {
          ({ metadata, content, contentType } = parseMultipart(headers['content-type'], body));
        } catch (error) {
          if (error instanceof MultipartError) throw badRequest(`Malformed multipart body. (${error.message})`);
          throw error;
        }
      } else if (!contentType) {
        throw badRequest('Media upload without Content-Type.');
      }
      if (!target) return fileAnswer(request, createFile(account, metadata, content, contentType));
      updateFile(account, target, metadata, query);
      store.setContent(target, content, metadata.mimeType ?? contentType);
      return fileAnswer(request, target);
    }
    if (type !== 'resumable') throw invalid('uploadType', `Invalid value for uploadType: ${type ?? '(missing)'}`);
    const metadata = jsonBody('drive', request, { allowEmpty: true });
    checkMetadata(metadata, [...WRITABLE, ...(fileId ? ['trashed'] : ['parents'])]);
    if (!target) parentsFor(account, metadata.parents);
    const lengthText = headers['x-upload-content-length'];
    if (lengthText !== undefined && !/^\d+$/.test(lengthText)) throw badRequest('Invalid X-Upload-Content-Length.');
    const id = randomBytes(18).toString('base64url');
    sessions.set(id, {
      account: account.id, fileId, metadata, query: new URLSearchParams(query),
      contentType: headers['x-upload-content-type'] ?? metadata.mimeType ?? 'application/octet-stream',
      total: lengthText === undefined ? null : Number(lengthText), chunks: [], received: 0, done: null,
    });
    const location = new URL(request.pathname, request.base);
    for (const [key, value] of query) location.searchParams.append(key, value);
    location.searchParams.set('upload_id', id);
    return { status: 200, headers: { Location: location.href }, body: null };
  }

  // PUT to a resumable session: a chunk with Content-Range, the whole body, or a status query.
  function sessionPut(request) {
    const session = sessions.get(request.query.get('upload_id'));
    if (!session) throw notFound('drive', 'method');
    if (session.account !== request.account.id) throw insufficient();
    if (request.method === 'DELETE') {
      sessions.delete(request.query.get('upload_id'));
      return { status: 499, body: null };
    }
    if (request.method !== 'PUT') throw notFound('drive', 'method');
    if (session.done) return session.done;
    const incomplete = () => ({
      status: 308, statusMessage: 'Resume Incomplete',
      headers: session.received ? { Range: `bytes=0-${session.received - 1}` } : {}, body: null,
    });
    const rangeText = request.headers['content-range'];
    const body = request.body;
    let start = 0;
    let total = session.total;
    if (rangeText !== undefined) {
      const query = /^bytes \*\/(\d+|\*)$/.exec(rangeText);
      const chunk = /^bytes (\d+)-(\d+)\/(\d+|\*)$/.exec(rangeText);
      if (query && !body.length) {
        if (query[1] !== '*') total = Number(query[1]);
        if (total === null || session.received < total) return incomplete();
      } else if (chunk) {
        start = Number(chunk[1]);
        if (Number(chunk[2]) - start + 1 !== body.length) throw badRequest('Content-Range does not match the body length.');
        if (chunk[3] !== '*') total = Number(chunk[3]);
      } else {
        throw badRequest(`Invalid Content-Range: ${rangeText}`);
      }
    } else {
      total = body.length;
    }
    if (session.total !== null && total !== null && total !== session.total) throw badRequest('The upload length differs from X-Upload-Content-Length.');
    if (body.length) {
      const received = session.received + body.length;
      if (start !== session.received) throw badRequest(`Chunk starts at ${start}, the session holds ${session.received} bytes.`);
      if (total !== null && received > total) throw badRequest('More bytes than the upload length.');
      if ((total === null || received < total) && body.length % CHUNK !== 0) {
        throw badRequest(`Invalid request. Chunk size ${body.length} is not a multiple of 256 KiB.`);
      }
      session.chunks.push(Buffer.from(body));
      session.received = received;
    }
    session.total = total;
    if (total === null || session.received < total) return incomplete();
    const account = store.accounts.get(session.account);
    const content = Buffer.concat(session.chunks);
    let file;
    if (session.fileId) {
      file = writable(account, session.fileId);
      updateFile(account, file, session.metadata, session.query);
      store.setContent(file, content, session.metadata.mimeType ?? session.contentType);
    } else {
      file = createFile(account, session.metadata, content, session.contentType);
    }
    session.done = { status: 200, body: pick(store.resource(account, file), session.query.get('fields'), FILE_SCHEMA, FILE_DEFAULT) };
    return session.done;
  }

  function permissions(request, op, file, permissionId) {
    const { account, query } = request;
    if (op === 'permissions.list') {
      checkParams('drive', query, ['pageSize', 'pageToken', 'supportsAllDrives']);
      if (!store.canWrite(account, file)) throw insufficient();
      const result = { kind: 'drive#permissionList', permissions: store.permissionsOf(file) };
      return { status: 200, body: pick(result, query.get('fields'), PERMISSION_LIST_SCHEMA, 'kind,permissions(kind,id,type,role)') };
    }
    if (file.owner !== account.id) throw insufficient();
    if (op === 'permissions.create') {
      checkParams('drive', query, ['sendNotificationEmail', 'emailMessage', 'transferOwnership', 'supportsAllDrives', 'moveToNewOwnersRoot']);
      booleanParam(query, 'sendNotificationEmail', true);
      const body = jsonBody('drive', request, { known: ['type', 'role', 'emailAddress', 'domain', 'allowFileDiscovery', 'expirationTime'] });
      if (!body.type) throw badRequest('The permission type field is required.', { reason: 'required', location: 'permission.type' });
      if (!body.role) throw badRequest('The permission role field is required.', { reason: 'required', location: 'permission.role' });
      if (!['user', 'group', 'domain', 'anyone'].includes(body.type)) throw invalid('permission.type');
      if (!['reader', 'commenter', 'writer'].includes(body.role)) throw invalid('permission.role');
      let permission;
      if (body.type === 'user' || body.type === 'group') {
        const email = String(body.emailAddress ?? '');
        if (!/^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(email)) {
          throw badRequest('The permission emailAddress field is required.', { reason: 'required', location: 'permission.emailAddress' });
        }
        if (email.toLowerCase() === store.accounts.get(file.owner).email.toLowerCase()) throw badRequest('The owner already has access.');
        permission = file.permissions.find((entry) => entry.emailAddress?.toLowerCase() === email.toLowerCase());
        if (permission) permission.role = body.role;
        else {
          const known = store.accounts.byEmail(email);
          permission = { id: permissionIdFor(email), type: body.type, role: body.role, emailAddress: email.toLowerCase(),
            displayName: known?.name ?? email };
          file.permissions.push(permission);
        }
      } else {
        permission = file.permissions.find((entry) => entry.type === body.type);
        if (permission) permission.role = body.role;
        else file.permissions.push(permission = { id: body.type === 'anyone' ? 'anyoneWithLink' : `domain-${body.domain}`, type: body.type, role: body.role });
      }
      store.touch(file);
      return { status: 200, body: pick({ kind: 'drive#permission', ...permission }, query.get('fields'), PERMISSION_SCHEMA, 'kind,id,type,role') };
    }
    checkParams('drive', query, ['supportsAllDrives']);
    if (permissionId === store.ownerPermission(file).id) throw forbidden('cannotRemoveOwner', 'The owner of a file cannot be removed.');
    const index = file.permissions.findIndex((entry) => entry.id === permissionId);
    if (index < 0) throw notFound('drive', 'permission', permissionId);
    file.permissions.splice(index, 1);
    store.touch(file);
    return { status: 204, body: null };
  }

  return function handle(request) {
    const { method, query, account } = request;
    const { op, fileId, permissionId, upload: isUpload } = request.route;
    if (op === 'upload.session') return sessionPut(request);
    if (isUpload) {
      if ((op === 'files.create' && method !== 'POST') || (op === 'files.update' && method !== 'PATCH')) throw notFound('drive', 'method');
      return upload(request, fileId);
    }
    if (op === 'files.list' && method === 'GET') return list(request);
    if (op.startsWith('permissions.')) {
      if (!['GET', 'POST', 'DELETE'].includes(method) || (method === 'DELETE') !== (permissionId !== undefined)) throw notFound('drive', 'method');
      return permissions(request, op, readable(account, fileId), permissionId);
    }
    if (op === 'files.create' && method === 'POST') {
      checkParams('drive', query, ['supportsAllDrives', 'ignoreDefaultVisibility', 'keepRevisionForever', 'uploadType']);
      if (query.has('uploadType')) throw badRequest('Uploads go to /upload/drive/v3/files.');
      const metadata = jsonBody('drive', request, { allowEmpty: true });
      return fileAnswer(request, createFile(account, metadata, null, metadata.mimeType));
    }
    if (op === 'files.get' || op === 'files.download') {
      checkParams('drive', query, ['alt', 'supportsAllDrives', 'acknowledgeAbuse']);
      const file = readable(account, fileId);
      return op === 'files.download' ? download(request, file) : fileAnswer(request, file);
    }
    if (op === 'files.update' && method === 'PATCH') {
      checkParams('drive', query, ['addParents', 'removeParents', 'supportsAllDrives', 'keepRevisionForever', 'uploadType']);
      if (query.has('uploadType')) throw badRequest('Uploads go to /upload/drive/v3/files.');
      const file = writable(account, fileId);
      updateFile(account, file, jsonBody('drive', request, { allowEmpty: true }), query);
      return fileAnswer(request, file);
    }
    if (op === 'files.delete') {
      checkParams('drive', query, ['supportsAllDrives']);
      const file = readable(account, fileId);
      if (file.owner !== account.id || file.root) throw insufficient();
      store.remove(file);
      return { status: 204, body: null };
    }
    throw notFound('drive', 'method');
  };
}
