// Page modules under Node: an IndexedDB (fake-indexeddb), key-value stores and the page-wide
// object the modules expect. Import this first in a page test.
import 'fake-indexeddb/auto';
import { webcrypto } from 'node:crypto';

class MemoryStorage {
  #items = new Map();
  get length() {
    return this.#items.size;
  }
  key(index) {
    return [...this.#items.keys()][index] ?? null;
  }
  getItem(key) {
    return this.#items.has(String(key)) ? this.#items.get(String(key)) : null;
  }
  setItem(key, value) {
    this.#items.set(String(key), String(value));
  }
  removeItem(key) {
    this.#items.delete(String(key));
  }
  clear() {
    this.#items.clear();
  }
}

// Node 18 has no global crypto; the page's identifiers come from it.
if (!globalThis.crypto) globalThis.crypto = webcrypto;

export function resetPageEnvironment() {
  globalThis.localStorage = new MemoryStorage();
  globalThis.sessionStorage = new MemoryStorage();
  globalThis.window = globalThis;
}

resetPageEnvironment();
