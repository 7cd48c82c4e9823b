// A Drive session for Node tests: key-value storage in memory, and a session whose sign-in comes
// from the Google stand-in (the host's commands played by the test), signed in and ready.
import { createDriveSession } from '../../www/js/drive/session.js';

export class MemoryStorage {
  items = new Map();
  getItem(key) {
    return this.items.has(key) ? this.items.get(key) : null;
  }
  setItem(key, value) {
    this.items.set(key, String(value));
  }
  removeItem(key) {
    this.items.delete(key);
  }
}

// A session connected to the stand-in as account `user`, waits of the back-off skipped.
export async function standInSession(google, { account = 'user' } = {}) {
  const issue = () => {
    const { accessToken, expiresIn } = google.accounts.issueToken(account);
    return { accessToken, expiresIn };
  };
  const session = createDriveSession({
    host: {
      googleOauthConfig: async () => ({ configured: true, clientId: google.clientId }),
      googleOauthLogin: async () => issue(),
      googleOauthRestore: async () => issue(),
      googleOauthLogout: async () => null,
      googleOauthPickSharedFile: async () => null,
    },
    fetch: (...args) => globalThis.fetch(...args),
    storage: new MemoryStorage(),
    bases: { drive: google.googleBase, sheets: google.sheetsBase },
    sleep: async () => {},
  });
  await session.authorize();
  return session;
}
