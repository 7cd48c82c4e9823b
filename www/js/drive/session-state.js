// The Google connection as the page holds it: the access token, its expiry and the bound Quarnel
// folder live only in memory (never stored, never logged); the client id and the folder binding
// are kept in the page's key-value store so that the next start finds them.
import { message } from '../i18n/index.js';

export const STORAGE_KEYS = Object.freeze({
  clientId: 'quarnel.google.desktopClientId',
  rootId: 'quarnel.google.driveRootId',
  // Written by older versions; nothing reads it, every sign-in, restore and logout removes it.
  legacyProfile: 'quarnel.google.profile',
});

export const DRIVE_SCOPE = 'https://www.googleapis.com/auth/drive.file';

// A token is used only while it has more than this left: a request started just before expiry
// would otherwise meet a 401 halfway.
export const TOKEN_MARGIN_MS = 60_000;
const DEFAULT_LIFETIME_S = 3600;

// The token and its lifetime from a host reply; a reply without a token is an error.
export function tokenFromReply(reply, nowMs) {
  const token = typeof reply?.accessToken === 'string' ? reply.accessToken : '';
  if (!token) throw new Error(message('drive.noAccessToken'));
  const given = Number(reply.expiresIn);
  const seconds = reply.expiresIn === undefined || reply.expiresIn === null || !Number.isFinite(given) ? DEFAULT_LIFETIME_S : Math.max(0, given);
  return { token, expiresAt: nowMs + seconds * 1000 };
}

// The stored values of the key-value store; a store that refuses (private mode, quota) counts as
// empty and a refused write is skipped: the session still works for this page's life. An empty
// value removes the key.
export function keyValue(storage) {
  const read = (key) => {
    try {
      return storage?.getItem(key) ?? '';
    } catch {
      return '';
    }
  };
  const write = (key, value) => {
    try {
      if (value) storage?.setItem(key, value);
      else storage?.removeItem(key);
    } catch {
      // see above
    }
  };
  return { read, write };
}

export function createSessionState({ now, storage }) {
  const kv = keyValue(storage);
  let token = '';
  let expiresAt = 0;
  let rootId = '';
  // Raised whenever the connection is ended or replaced, so that a renewal started before that
  // does not bring an old sign-in back.
  let generation = 0;

  return {
    get generation() {
      return generation;
    },
    get token() {
      return token;
    },
    get rootId() {
      return rootId;
    },
    tokenUsable() {
      return Boolean(token) && expiresAt - now() > TOKEN_MARGIN_MS;
    },
    // A token from a sign-in, a restore or a pick: a new connection.
    connect(reply) {
      const taken = tokenFromReply(reply, now());
      generation += 1;
      token = taken.token;
      expiresAt = taken.expiresAt;
    },
    // A renewed token for the same connection.
    renew(reply) {
      const taken = tokenFromReply(reply, now());
      token = taken.token;
      expiresAt = taken.expiresAt;
    },
    // Google refused this token: it is not used again (a newer one stays).
    dropToken(refused) {
      if (token && token === refused) {
        token = '';
        expiresAt = 0;
      }
    },
    bindRoot(id) {
      rootId = String(id || '');
    },
    forgetRoot() {
      rootId = '';
    },
    clear() {
      generation += 1;
      token = '';
      expiresAt = 0;
      rootId = '';
    },
    connection() {
      return {
        connected: Boolean(token),
        accessToken: token,
        profile: null,
        rootFolderId: rootId,
        scope: DRIVE_SCOPE,
        expiresAt,
      };
    },
    storedClientId: () => kv.read(STORAGE_KEYS.clientId).trim(),
    storeClientId: (id) => kv.write(STORAGE_KEYS.clientId, String(id || '').trim()),
    storedRootId: () => kv.read(STORAGE_KEYS.rootId).trim(),
    storeRootId: (id) => kv.write(STORAGE_KEYS.rootId, String(id || '').trim()),
    forgetStoredRootId: () => kv.write(STORAGE_KEYS.rootId, ''),
    removeLegacyProfile: () => kv.write(STORAGE_KEYS.legacyProfile, ''),
  };
}
