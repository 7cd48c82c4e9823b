// A Drive session for Node tests: key-value storage in memory, and a session whose sign-in comes
// from the Google stand-in (the host's commands played by the test), signed in and ready; and the
// data workbook on such a session, with a prepared workbook to seed.
import { after, before, beforeEach } from 'node:test';
import { createDriveSession } from '../../www/js/drive/session.js';
import { startGoogleStandIn } from '../fakes/google-stand-in.mjs';
import { createWorkbookFile } from '../../www/js/drive/workbook-file.js';
import { createDataWorkbook, createPacer, createSheetsClient, DATA_TABS } from '../../www/js/sheets/index.js';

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

// The data workbook of the session's folder on the stand-in's clock: the pacer's waits move that
// clock on, so no test really waits. options: connected(), driveMaster(), dispatch, now, identity(), newId().
export function standInWorkbook(google, session, { connected = () => true, driveMaster = () => true, dispatch = () => {}, now, identity, newId } = {}) {
  const pacer = createPacer({ now: google.clock.now, sleep: async (ms) => google.clock.advance(ms) });
  const client = createSheetsClient({ request: session.request, base: session.bases.sheets, pacer });
  const workbookFile = createWorkbookFile({ request: session.request, driveBase: session.bases.drive,
    rootId: () => session.connection().rootFolderId, name: 'Quarnel' });
  return createDataWorkbook({ client, workbookFile, driveMaster, dispatch, ...(now ? { now } : {}), ...(identity ? { identity } : {}), ...(newId ? { newId } : {}),
    connection: () => ({ ...session.connection(), connected: connected() && session.connection().connected }) });
}

// A prepared workbook in a folder: every data tab with its header, Meta with its schema rows, and
// the given tabs' rows on top. Returns its id.
export function seedDataWorkbook(google, folder, tabs = {}) {
  const all = { ...Object.fromEntries(DATA_TABS.map((tab) => [tab, [['id']]])), Meta: SEEDED_META, ...tabs };
  return google.seed.spreadsheet({ parent: folder, tabs: Object.entries(all).map(([title, rows]) => ({ title, rows })) });
}
export const SEEDED_META = Object.freeze([['key', 'value'], ['schemaVersion', 2], ['storage', 'google-sheets'], ['updatedAt', '2026-01-01T00:00:00.000Z']]);

// A tab's non-empty rows as the stand-in holds them, empty cells as ''.
export const visibleCells = (google, id, tab) => google.sheets.cells(id, tab).map((row) => [...(row ?? [])].map((cell) => cell ?? ''))
  .filter((row) => row.some((cell) => cell !== ''));

// A Google stand-in for the tests of a file: started once, and before each test emptied, given its
// Quarnel folder and a session bound to it, which adopt({ google, session, folder }) takes over.
// Returns that preparation, for tests that want a fresh Drive in the middle.
export function useStandInDrive(adopt) {
  let google = null;
  before(async () => {
    google = await startGoogleStandIn();
  });
  after(() => google.close());
  async function freshDrive() {
    google.reset();
    const folder = google.seed.path('Quarnel');
    const session = await standInSession(google);
    google.log.clear();
    adopt({ google, session, folder });
  }
  beforeEach(freshDrive);
  return freshDrive;
}
