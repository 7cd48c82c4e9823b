import * as nodeBuffer from 'node:buffer';

// Node 18 has File only in node:buffer.
const File = globalThis.File ?? nodeBuffer.File;

// An in-memory stand-in for a File System Access folder handle, for page tests of code that
// writes the device folder. Faults can be injected: a refused permission, a failed write, a
// short write.

export class FolderFaults {
  constructor() {
    this.permission = 'granted'; // 'granted' | 'prompt' | 'denied'
    this.grantOnRequest = true; // what requestPermission() turns 'prompt' into
    this.failWrite = null; // (path) => true to make close() of that file's writer fail
    this.shortWrite = null; // (path) => number of bytes that actually reach the file
    this.damageRead = null; // (path) => true to hand out a damaged (cut) copy of that file
    this.holdWrite = null; // (path) => a promise the write waits for before it lands (a slow disk)
    this.writes = []; // paths of completed writes, in order
  }
}

function domError(name, message) {
  const error = new Error(message);
  error.name = name;
  return error;
}

async function toBytes(data) {
  if (data instanceof Uint8Array) return new Uint8Array(data);
  if (data instanceof ArrayBuffer) return new Uint8Array(data.slice(0));
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength));
  if (data instanceof Blob) return new Uint8Array(await data.arrayBuffer());
  return new TextEncoder().encode(String(data));
}

class MemoryWritable {
  #file;
  #buffer;
  #position = 0;
  #closed = false;

  constructor(file, keepExisting) {
    this.#file = file;
    this.#buffer = keepExisting ? new Uint8Array(file.bytes) : new Uint8Array(0);
  }

  async write(chunk) {
    if (this.#closed) throw new TypeError('the writer is closed');
    if (chunk && typeof chunk === 'object' && 'type' in chunk && !(chunk instanceof Blob)) {
      if (chunk.type === 'seek') return this.seek(chunk.position);
      if (chunk.type === 'truncate') return this.truncate(chunk.size);
      if (chunk.position !== undefined) this.#position = chunk.position;
      chunk = chunk.data;
    }
    const bytes = await toBytes(chunk);
    const end = this.#position + bytes.length;
    if (end > this.#buffer.length) {
      const grown = new Uint8Array(end);
      grown.set(this.#buffer);
      this.#buffer = grown;
    }
    this.#buffer.set(bytes, this.#position);
    this.#position = end;
  }

  async seek(position) {
    this.#position = position;
  }

  async truncate(size) {
    const next = new Uint8Array(size);
    next.set(this.#buffer.subarray(0, Math.min(size, this.#buffer.length)));
    this.#buffer = next;
    this.#position = Math.min(this.#position, size);
  }

  async close() {
    this.#closed = true;
    const { faults, path } = this.#file;
    await faults.holdWrite?.(path);
    if (faults.failWrite?.(path)) throw domError('InvalidStateError', `write failed: ${path}`);
    const kept = faults.shortWrite?.(path);
    this.#file.bytes = kept === undefined || kept === null ? this.#buffer : this.#buffer.slice(0, kept);
    this.#file.lastModified = Date.now();
    faults.writes.push(path);
  }

  async abort() {
    this.#closed = true;
  }
}

class MemoryEntry {
  constructor(name, parent, faults) {
    this.name = name;
    this.parent = parent;
    this.faults = faults;
  }
  get path() {
    return this.parent ? `${this.parent.path}${this.parent.parent ? '/' : ''}${this.name}` : '';
  }
  async queryPermission() {
    return this.faults.permission;
  }
  async requestPermission() {
    if (this.faults.permission === 'prompt' && this.faults.grantOnRequest) this.faults.permission = 'granted';
    return this.faults.permission;
  }
  async isSameEntry(other) {
    return other === this;
  }
  checkAccess() {
    if (this.faults.permission !== 'granted') throw domError('NotAllowedError', 'permission not granted');
  }
  // As in the engine, a handle of an entry removed since (or inside a removed folder) fails.
  checkAttached() {
    for (let entry = this; entry.parent; entry = entry.parent) {
      if (entry.parent.children.get(entry.name) !== entry) throw domError('NotFoundError', `${this.path} was removed`);
    }
  }
}

export class MemoryFileHandle extends MemoryEntry {
  kind = 'file';
  bytes = new Uint8Array(0);
  lastModified = Date.now();

  async getFile() {
    this.checkAccess();
    this.checkAttached();
    const bytes = this.faults.damageRead?.(this.path) ? this.bytes.slice(0, Math.floor(this.bytes.length / 2)) : this.bytes;
    return new File([bytes], this.name, { lastModified: this.lastModified });
  }

  async createWritable({ keepExistingData = false } = {}) {
    this.checkAccess();
    this.checkAttached();
    return new MemoryWritable(this, keepExistingData);
  }
}

export class MemoryFolderHandle extends MemoryEntry {
  kind = 'directory';
  children = new Map();

  constructor(name = 'Quarnel', parent = null, faults = new FolderFaults()) {
    super(name, parent, faults);
  }

  #child(name, Kind, create) {
    this.checkAccess();
    this.checkAttached();
    if (!name || name === '.' || name === '..' || name.includes('/')) throw new TypeError(`invalid name: ${name}`);
    const existing = this.children.get(name);
    if (existing) {
      if (!(existing instanceof Kind)) throw domError('TypeMismatchError', `${name} is of another kind`);
      return existing;
    }
    if (!create) throw domError('NotFoundError', `${name} not found`);
    const entry = new Kind(name, this, this.faults);
    this.children.set(name, entry);
    return entry;
  }

  async getDirectoryHandle(name, { create = false } = {}) {
    return this.#child(name, MemoryFolderHandle, create);
  }

  async getFileHandle(name, { create = false } = {}) {
    return this.#child(name, MemoryFileHandle, create);
  }

  async removeEntry(name, { recursive = false } = {}) {
    this.checkAccess();
    const entry = this.children.get(name);
    if (!entry) throw domError('NotFoundError', `${name} not found`);
    if (entry.kind === 'directory' && entry.children.size && !recursive) {
      throw domError('InvalidModificationError', `${name} is not empty`);
    }
    this.children.delete(name);
  }

  async *entries() {
    this.checkAccess();
    for (const [name, entry] of [...this.children]) yield [name, entry];
  }

  async *keys() {
    for await (const [name] of this.entries()) yield name;
  }

  async *values() {
    for await (const [, entry] of this.entries()) yield entry;
  }

  [Symbol.asyncIterator]() {
    return this.entries();
  }

  // Test helpers: read or place a file by its path below this folder.
  async readFile(path) {
    let folder = this;
    const names = path.split('/');
    const fileName = names.pop();
    for (const name of names) folder = await folder.getDirectoryHandle(name);
    return (await folder.getFileHandle(fileName)).getFile().then((file) => file.arrayBuffer());
  }

  async readText(path) {
    return new TextDecoder().decode(await this.readFile(path));
  }

  async writeText(path, text) {
    let folder = this;
    const names = path.split('/');
    const fileName = names.pop();
    for (const name of names) folder = await folder.getDirectoryHandle(name, { create: true });
    const writer = await (await folder.getFileHandle(fileName, { create: true })).createWritable();
    await writer.write(text);
    await writer.close();
  }
}
