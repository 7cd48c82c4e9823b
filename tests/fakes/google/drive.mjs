// The Drive of every account: files and folders by id, with owner, parents, trash, content and
// permissions. Names may repeat in a folder, as in Drive. Spreadsheets carry their workbook.
import { createHash, randomBytes } from 'node:crypto';

export const FOLDER = 'application/vnd.google-apps.folder';
export const SPREADSHEET = 'application/vnd.google-apps.spreadsheet';
const ROLES = ['reader', 'commenter', 'writer', 'owner'];

// The fields a file resource has, for checking `fields`.
export const FILE_SCHEMA = Object.fromEntries([
  'kind', 'id', 'name', 'mimeType', 'description', 'starred', 'trashed', 'explicitlyTrashed', 'parents', 'spaces',
  'version', 'webViewLink', 'createdTime', 'modifiedTime', 'modifiedByMeTime', 'size', 'md5Checksum', 'ownedByMe',
  'shared', 'quotaBytesUsed', 'fileExtension', 'fullFileExtension', 'originalFilename', 'headRevisionId',
].map((name) => [name, true]).concat([
  ['properties', 'any'], ['appProperties', 'any'],
  ['owners', { kind: true, displayName: true, emailAddress: true, permissionId: true, me: true }],
]));

export const PERMISSION_SCHEMA = Object.fromEntries(['kind', 'id', 'type', 'role', 'emailAddress', 'domain', 'displayName',
  'allowFileDiscovery', 'deleted', 'pendingOwner', 'expirationTime'].map((name) => [name, true]));

// Drive gives one user the same permission id on every file.
export const permissionIdFor = (email) => BigInt(`0x${createHash('sha256').update(email.toLowerCase()).digest('hex').slice(0, 15)}`)
  .toString().padStart(20, '0');

export class DriveStore {
  constructor({ clock, accounts, makeWorkbook }) {
    this.clock = clock;
    this.accounts = accounts;
    this.makeWorkbook = makeWorkbook;
    this.files = new Map();
  }

  newId() {
    return `1${randomBytes(24).toString('base64url').slice(0, 32)}`;
  }

  iso() {
    return new Date(this.clock.now()).toISOString();
  }

  rootOf(account) {
    if (!account.rootId || !this.files.has(account.rootId)) {
      const id = `0A${randomBytes(12).toString('base64url').slice(0, 16)}Uk9PVA`;
      const time = this.iso();
      this.files.set(id, { id, name: 'My Drive', mimeType: FOLDER, parents: [], owner: account.id, root: true,
        explicitlyTrashed: false, createdTime: time, modifiedTime: time, version: 1, content: null, permissions: [] });
      account.rootId = id;
    }
    return account.rootId;
  }

  // 'root' or an id → the file, or null.
  find(account, id) {
    return this.files.get(id === 'root' ? this.rootOf(account) : id) ?? null;
  }

  trashed(file) {
    for (let current = file; current; current = this.files.get(current.parents[0])) {
      if (current.explicitlyTrashed) return true;
    }
    return false;
  }

  // The account's role on the file: owner, a granted role (also through a folder above), or null.
  role(account, file) {
    if (file.owner === account.id) return 'owner';
    if (file.root || this.trashed(file)) return null;
    let best = -1;
    for (let current = file; current; current = this.files.get(current.parents[0])) {
      for (const permission of current.permissions) {
        const applies = permission.type === 'anyone'
          || ((permission.type === 'user' || permission.type === 'group') && permission.emailAddress.toLowerCase() === account.email.toLowerCase());
        if (applies) best = Math.max(best, ROLES.indexOf(permission.role));
      }
    }
    return best < 0 ? null : ROLES[best];
  }

  canRead(account, file) {
    return this.role(account, file) !== null;
  }

  canWrite(account, file) {
    return ['writer', 'owner'].includes(this.role(account, file));
  }

  create(account, { name = 'Untitled', mimeType = 'application/octet-stream', parents, content = null, description, appProperties, properties,
    createdTime, modifiedTime } = {}) {
    const id = this.newId();
    const time = this.iso();
    const file = {
      id, name, mimeType, parents: parents ?? [this.rootOf(account)], owner: account.id, root: false, explicitlyTrashed: false,
      createdTime: createdTime ?? time, modifiedTime: modifiedTime ?? time, version: 1,
      content: mimeType === FOLDER || mimeType.startsWith('application/vnd.google-apps.') ? null : Buffer.from(content ?? ''),
      permissions: [], description, appProperties, properties,
    };
    if (mimeType === SPREADSHEET) file.workbook = this.makeWorkbook(name);
    this.files.set(id, file);
    return file;
  }

  touch(file, modifiedTime) {
    file.modifiedTime = modifiedTime ?? this.iso();
    file.version += 1;
  }

  setContent(file, content, mimeType) {
    file.content = Buffer.from(content);
    if (mimeType) file.mimeType = mimeType;
    this.touch(file);
  }

  children(id) {
    return [...this.files.values()].filter((file) => file.parents.includes(id));
  }

  // Removes the file and everything below it.
  remove(file) {
    for (const child of this.children(file.id)) this.remove(child);
    this.files.delete(file.id);
  }

  ownerPermission(file) {
    const owner = this.accounts.get(file.owner);
    return { kind: 'drive#permission', id: owner.permissionId, type: 'user', role: 'owner', emailAddress: owner.email, displayName: owner.name };
  }

  permissionsOf(file) {
    return [this.ownerPermission(file), ...file.permissions.map((permission) => ({ kind: 'drive#permission', ...permission }))];
  }

  // The full resource as the account sees it; `fields` picks from it.
  resource(account, file) {
    const owner = this.accounts.get(file.owner);
    const binary = file.content !== null;
    const extension = /\.([^.]+)$/.exec(file.name)?.[1];
    const link = file.mimeType === FOLDER ? `https://drive.google.com/drive/folders/${file.id}`
      : file.mimeType === SPREADSHEET ? `https://docs.google.com/spreadsheets/d/${file.id}/edit?usp=drivesdk`
        : `https://drive.google.com/file/d/${file.id}/view?usp=drivesdk`;
    return {
      kind: 'drive#file',
      id: file.id,
      name: file.name,
      mimeType: file.mimeType,
      description: file.description,
      starred: false,
      trashed: this.trashed(file),
      explicitlyTrashed: file.explicitlyTrashed,
      parents: file.parents.filter((parent) => {
        const folder = this.files.get(parent);
        return folder && this.canRead(account, folder);
      }),
      spaces: ['drive'],
      version: String(file.version),
      webViewLink: link,
      createdTime: file.createdTime,
      modifiedTime: file.modifiedTime,
      size: binary ? String(file.content.length) : undefined,
      md5Checksum: binary ? createHash('md5').update(file.content).digest('hex') : undefined,
      quotaBytesUsed: String(binary ? file.content.length : 0),
      fileExtension: binary && extension ? extension : undefined,
      fullFileExtension: binary && extension ? extension : undefined,
      ownedByMe: file.owner === account.id,
      owners: [{ kind: 'drive#user', displayName: owner.name, emailAddress: owner.email, permissionId: owner.permissionId, me: owner.id === account.id }],
      shared: file.permissions.length > 0,
      properties: file.properties,
      appProperties: file.appProperties,
    };
  }

  // The account's Drive as a tree for inspection: { id, name, mimeType, size, trashed, children }.
  tree(account) {
    const walk = (file) => {
      const node = { id: file.id, name: file.name, mimeType: file.mimeType };
      if (file.content) node.size = file.content.length;
      if (file.explicitlyTrashed) node.trashed = true;
      if (file.mimeType === FOLDER) node.children = this.children(file.id).map(walk);
      return node;
    };
    return walk(this.files.get(this.rootOf(account)));
  }

  // path 'a/b/c' below a folder → the file, or null; refuses ambiguous names.
  atPath(account, path, from = 'root') {
    let current = this.find(account, from);
    for (const part of path.split('/').filter(Boolean)) {
      const found = this.children(current.id).filter((file) => file.name === part && !file.explicitlyTrashed);
      if (found.length > 1) throw new Error(`${path}: ${found.length} entries named ${part}`);
      if (!found.length) return null;
      current = found[0];
    }
    return current;
  }

  clear() {
    this.files.clear();
    for (const account of this.accounts.byId.values()) account.rootId = null;
  }
}
