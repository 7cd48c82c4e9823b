// The data workbook of one Google account, as the rest of the page uses it: opened once per page
// life, read as a snapshot, records saved and deleted through one queue in call order, replaced,
// bootstrapped and restored whole, its picture index, and the walk tabs (written through the same
// queue). What it remembers (the workbook, its tabs, headers, row numbers and pictures) is
// forgotten after a restore or a new connection.
import { message } from '../i18n/index.js';
import { createSerialQueue, singleFlight } from '../storage/index.js';
import { newCommitId } from './drive-state.js';
import { createImageIndex } from './image-index.js';
import { createSheetRows } from './sheets-rows.js';
import { createStateCommits } from './state-commits.js';
import { createWalkTabs } from './walk-tabs.js';
import { createWorkbookData } from './workbook-data.js';
import { createWorkbookOpener } from './workbook-open.js';
import { KINDS } from './workbook-tabs.js';

// client: the Sheets client of this account; workbookFile: the workbook as a Drive file (drive/);
// connection() → { connected, rootFolderId }; driveMaster() → whether Google Drive is the data
// store now; identity() → { id, name } of this client for the Drive state; dispatch(name, detail)
// tells the page.
export function createDataWorkbook({ client, workbookFile, connection, driveMaster = () => true, dispatch = () => {},
  now = () => new Date(), identity = () => ({ id: '', name: 'Client' }), newId = () => newCommitId() }) {
  const opener = createWorkbookOpener({ client, workbookFile, dispatch, now });
  let rows = null;
  let opened = false;
  // The workbook is the data store only in Drive master mode: elsewhere it is neither created nor
  // written, so a local mode never leaves a second copy of the data behind.
  const opening = singleFlight(async () => {
    if (!driveMaster()) throw new Error(message('drive.notActiveStore'));
    const info = await opener.open();
    rows = createSheetRows({ client, spreadsheetId: info.id, tabs: opener.tabs });
    opened = true;
    return info;
  }, { keep: true });
  const queue = createSerialQueue();

  // Without a connection nothing is sent: a record write says that the change is not kept.
  const connected = () => Boolean(connection()?.connected);
  function needConnection({ write = false } = {}) {
    if (!connected()) throw new Error(message(write ? 'drive.writeRefused' : 'drive.notConnected'));
  }

  const info = () => opening.run();
  const ctx = {
    client,
    now,
    info,
    id: async () => (await info()).id,
    get rows() {
      return rows;
    },
    grid: (tab) => opener.tabs().get(tab),
    readTabs: async () => opener.readTabs(await ctx.id()),
    queue: {
      save: (kind, record) => queueSave(kind, record),
      flush: () => queue.idle(),
    },
  };
  const data = createWorkbookData(ctx);
  const commits = createStateCommits({ client, id: ctx.id, grid: ctx.grid, rootId: () => String(connection()?.rootFolderId ?? ''),
    identity, now, newId, dispatch });
  const images = createImageIndex(ctx);
  ctx.images = images;
  const walkTabs = createWalkTabs({ client, id: ctx.id, tabs: () => opener.tabs(), readTabs: ctx.readTabs });

  function kindOf(name) {
    if (!KINDS[name]) throw new TypeError(`unknown data kind ${name}`);
    return KINDS[name];
  }

  // A row job of one kind in the record queue, once the workbook is open. Refused at once when
  // the connection is missing: the change is then not kept.
  function queued(kindName, work) {
    needConnection({ write: true });
    const kind = kindOf(kindName);
    return queue.enqueue(async () => {
      await info();
      return work(kind);
    });
  }

  const queueSave = (kindName, record) => queued(kindName, (kind) => (kind === KINDS.settings
    ? data.writeSettings(record) : rows.saveRecord(kind, record)));
  const queueDelete = (kindName, id) => queued(kindName, (kind) => rows.deleteRecord(kind, id));
  // Many records of one kind, in one queued job: one read of column A, rows in parts below 2 MB.
  const queueSaveMany = (kindName, records) => queued(kindName, (kind) => rows.saveRecords(kind, records));
  const queueDeleteMany = (kindName, ids) => queued(kindName, (kind) => rows.deleteRecords(kind, ids));
  // The records whose key the tab lacks are appended; rows the tab holds are left as they are.
  const addMissing = (kindName, records) => queued(kindName, async (kind) => {
    const present = await rows.keyRows(kind);
    return rows.saveRecords(kind, records.filter((record) => !present.has(String(record?.id ?? '').trim())));
  });

  // One bootstrap at a time, and only while Google Drive is the data store.
  const bootstrapping = singleFlight(() => data.bootstrap());

  // Opened or read: the connection is needed. Whole-workbook work goes through the record queue,
  // so that no row save runs across it.
  const reading = (work) => async (...args) => {
    needConnection();
    await info();
    return work(...args);
  };
  const whole = (work, { write = true } = {}) => (...args) => {
    needConnection({ write });
    return queue.enqueue(async () => {
      await info();
      return work(...args);
    });
  };

  // A walk write waits for the record writes before it and runs alone; without a connection it is
  // refused before it is queued (the change stays on this device).
  const walkWrite = (work) => async (...args) => {
    needConnection();
    return queue.enqueue(async () => {
      await info();
      return work(...args);
    });
  };

  function clearCache() {
    opened = false;
    opening.forget();
    opener.forget();
    rows = null;
    images.forget();
  }

  return {
    info: reading(() => info()),
    readSnapshot: reading(() => data.readSnapshot()),
    queueSave,
    queueDelete,
    queueSaveMany,
    queueDeleteMany,
    addMissing,
    flush: () => queue.idle(),
    replaceAll: whole((snapshot) => data.replaceAll(snapshot)),
    async bootstrap() {
      if (!driveMaster()) return { initialized: false, snapshot: null };
      needConnection();
      return queue.enqueue(async () => {
        await info();
        return bootstrapping.run();
      });
    },
    restore: whole(async (payload) => {
      const counts = await data.restore(payload);
      clearCache();
      return counts;
    }, { write: false }),
    holdsData: reading(() => data.holdsData()),
    // The Drive state: read, committed in turn after the record queue is empty, and the token
    // this device's cache is proven at.
    // Right after an open, Meta as the open read it: a start that finds its cache proven reads
    // Meta once.
    readState: async () => {
      needConnection();
      const opening = !opened;
      await info();
      return commits.readState(opening ? opener.takeOpenedMeta() : null);
    },
    commitState: (options) => {
      needConnection({ write: true });
      return queue.idle().then(info).then(() => commits.commit(options));
    },
    flushCommits: () => commits.flush(),
    proveState: (token) => commits.prove(token),
    provenToken: () => commits.proven(),
    collidedWith: (state) => commits.collidedWith(state),
    readFundImages: reading((options) => images.readFundImages(options)),
    replaceFundImages: reading((list) => images.replaceFundImages(list)),
    saveFundImage: reading((image) => images.saveFundImage(image)),
    deleteFundImage: reading((id) => images.deleteFundImage(id)),
    setFundImageOrders: reading((orders) => images.setFundImageOrders(orders)),
    readCoinImages: reading(() => images.readCoinImages()),
    saveCoinImage: reading((image) => images.saveCoinImage(image)),
    deleteCoinImage: reading((id) => images.deleteCoinImage(id)),
    clearImageCache: () => images.clearCache(),
    // The tabs "Fundgaenge" and "FundgangTrack".
    walks: {
      readWalks: reading(() => walkTabs.readWalks()),
      readTracks: reading((ids = null) => walkTabs.readTracks(ids)),
      saveWalk: walkWrite((record, points) => walkTabs.saveWalk(record, points)),
      deleteWalk: walkWrite((id) => walkTabs.deleteWalk(id)),
      replaceAll: walkWrite((walks, points) => walkTabs.replaceAll(walks, points)),
    },
    clearCache,
  };
}
