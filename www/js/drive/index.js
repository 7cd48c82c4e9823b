// Google Drive for the rest of the page: the one session of this page, made on first use with the
// real host, fetch, localStorage and the API addresses the host configured (none without the host:
// then nothing is sent); and its place in the page: the storage-mode field, the Google Drive box
// of the settings, the restore at start and the reconnect notice.
import {
  googleOauthConfig, googleOauthLogin, googleOauthLogout, googleOauthPickSharedFile, googleOauthRestore,
  googleApiBases, hasDesktopHost,
} from '../host/index.js';
import { message, pageI18n } from '../i18n/index.js';
import { PAGE_EVENTS } from '../page-events.js';
import { onViewShown, provideDriveSession, refreshState, renderAll, restartPage } from '../shell/index.js';
import { isDriveMaster, refuseChanges } from '../store/index.js';
import { drawDriveBox, fillSetup, refreshDriveBox, relabelDriveBox } from './drive-box.js';
import { removeReconnectNotice, showReconnectNotice, updateReconnectNotice } from './reconnect-notice.js';
import { createDriveSession } from './session.js';
import { createDriveFiles } from './drive-files.js';
import { removeOlderLayout } from './older-layout.js';
import { createAccountWorkbooks } from './workbook.js';
import { createCacheKeys } from './cache-keys.js';
import { createDriveMaster } from './master/index.js';
import { installDriveMasterUi } from './master-ui.js';
import { singleFlight } from '../storage/index.js';
import { installStorageField, renderStorageField, storageStatusLine } from './storage-field.js';

export { GoogleHttpError } from './google-request.js';
export { driveQueryValue, FOLDER_MIME, ROOT_FOLDER_NAME, STATE_FILE_NAME } from './root-binding.js';
export { DRIVE_SCOPE, STORAGE_KEYS } from './session-state.js';
export { createDriveFiles, SIMPLE_UPLOAD_LIMIT } from './drive-files.js';
export { DRIVE_LAYOUT, normalizeDrivePath } from './drive-paths.js';
export { createWorkbookFile, SPREADSHEET_MIME } from './workbook-file.js';
export { removeOlderLayout } from './older-layout.js';
export { CACHE_KEYS, createCacheKeys } from './cache-keys.js';

let session = null;

export function driveSession() {
  session ??= createDriveSession({
    host: { googleOauthConfig, googleOauthLogin, googleOauthRestore, googleOauthLogout, googleOauthPickSharedFile },
    fetch: (...args) => globalThis.fetch(...args),
    storage: globalThis.localStorage,
    bases: googleApiBases(),
    dispatch: (name, detail) => globalThis.dispatchEvent(new CustomEvent(name, { detail })),
    language: () => pageI18n().currentLanguage(),
    hasHost: hasDesktopHost,
    isDriveMaster,
  });
  return session;
}

export const getConnection = () => driveSession().connection();
export const googleRequest = (url, options) => driveSession().request(url, options);
export const driveApiBase = () => driveSession().bases.drive;
export const sheetsApiBase = () => driveSession().bases.sheets;
export const authorizeDrive = (typed) => driveSession().authorize(typed);
export const logoutDrive = () => driveSession().logout();
export const resetDriveFolderBinding = () => driveSession().resetFolderBinding();
export const restoreDriveForStartup = () => driveSession().restoreForStartup();
export const pickSharedFile = () => driveSession().pickSharedFile();
export const ensureFreshToken = () => driveSession().ensureFreshToken();
export const driveOauthConfig = () => driveSession().oauthConfig();
export const driveStoredSetup = () => driveSession().storedSetup();
export const driveStatus = () => driveSession().status();
export const onDriveStatus = (listener) => driveSession().subscribe(listener);

// The page's file layer over Drive, on the one session.
let files = null;
export function driveFiles() {
  files ??= createDriveFiles({ request: googleRequest, driveBase: driveApiBase(), connection: getConnection });
  return files;
}

// This client's identity and the working cache's proof in the page's key-value store.
let cacheKeys = null;
export function driveCacheKeys() {
  cacheKeys ??= createCacheKeys({ storage: globalThis.localStorage, hasHost: hasDesktopHost });
  return cacheKeys;
}

// The data workbook of the connected account, on the one session.
let workbooks = null;
export function dataWorkbook() {
  workbooks ??= createAccountWorkbooks({
    request: googleRequest,
    bases: driveSession().bases,
    connection: getConnection,
    driveMaster: isDriveMaster,
    identity: () => driveCacheKeys().identity(),
    dispatch: (name, detail) => globalThis.dispatchEvent(new CustomEvent(name, { detail })),
  });
  return workbooks();
}

// Google Drive as the data store: its storage hooks, the working cache's proof and hydration.
let master = null;
export function driveMaster() {
  master ??= createDriveMaster({
    workbook: dataWorkbook,
    files: driveFiles,
    keys: driveCacheKeys(),
    connected: () => getConnection().connected,
    rootId: () => getConnection().rootFolderId,
    driveMaster: isDriveMaster,
    dispatch: (name, detail) => globalThis.dispatchEvent(new CustomEvent(name, { detail })),
    now: () => new Date(),
  });
  return master;
}

// At start, once connected: the hooks in place and the working cache proven or rebuilt.
async function prepareCache() {
  driveMaster().install();
  return driveMaster().hydrate();
}

// A connection made after the start (a reconnect): the cache is proven or rebuilt again, and
// changes are taken once it is.
let pageStarted = false;
async function reconnected() {
  if (!pageStarted || !isDriveMaster()) return;
  const result = await prepareCache();
  const dispatch = (name, detail) => globalThis.dispatchEvent(new CustomEvent(name, { detail }));
  if (result.ready) {
    refuseChanges('');
    dispatch(PAGE_EVENTS.driveReconnectedReady, result);
  } else {
    dispatch(PAGE_EVENTS.driveUnavailable, { reason: result.error ?? message('drive.cacheUnverified') });
  }
}

// The older JSON layout removed, one run at a time, only while Google Drive is the data store
// and connected, and only once the workbook holds the data.
const olderLayoutRemoval = singleFlight(async () => {
  if (!isDriveMaster() || !getConnection().connected) return 0;
  return removeOlderLayout({ files: driveFiles(), holdsData: () => dataWorkbook().holdsData() });
});
export const removeOlderDriveLayout = () => olderLayoutRemoval.run();

// Whether the start's restore has settled: until then the box says the state is being checked.
let restoreSettled = false;

function restoreOnce() {
  return restoreDriveForStartup().finally(() => {
    restoreSettled = true;
    refresh();
  });
}

// What the Google Drive box uses of the session.
const boxDrive = {
  connection: getConnection,
  config: driveOauthConfig,
  status: driveStatus,
  storedSetup: driveStoredSetup,
  checked: () => restoreSettled,
  authorize: authorizeDrive,
  logout: logoutDrive,
  resetBinding: resetDriveFolderBinding,
};

const connected = () => getConnection().connected;
const noticeContext = { driveMaster: isDriveMaster, connected };

let masterUi = null;

// The field, and with the host the box right under it.
function refresh() {
  renderStorageField({ connected: connected() });
  if (!hasDesktopHost()) return;
  drawDriveBox(boxDrive, storageStatusLine());
  masterUi?.placeReload();
  refreshDriveBox(boxDrive).catch((error) => console.error('[Drive] Einstellungen konnten nicht gezeigt werden:', error?.message ?? String(error)));
}

export function install() {
  masterUi = installDriveMasterUi({
    driveMaster: isDriveMaster, connected, hydrate: (options) => driveMaster().hydrate(options), restart: restartPage, rerender: renderAll,
  });
  // For scripts outside the page's modules: the hydration and the cache's proof.
  globalThis.QuarnelDriveCache = Object.freeze({
    hydrate: (options) => driveMaster().hydrate(options),
    token: () => driveCacheKeys().token(),
    revision: () => Number(driveCacheKeys().token().split(':')[1]) || 0,
  });
  provideDriveSession({ restore: restoreOnce, connected, prepareCache, installHooks: () => driveMaster().install() });
  globalThis.addEventListener(PAGE_EVENTS.editorClosed, () => {
    if (isDriveMaster()) driveMaster().commitPendingImages();
  });
  installStorageField({ connected });
  refresh();
  onDriveStatus(refresh);
  onViewShown('settings', refresh);
  for (const name of [PAGE_EVENTS.driveConnected, PAGE_EVENTS.driveDisconnected, PAGE_EVENTS.dbReady]) globalThis.addEventListener(name, refresh);
  for (const name of [PAGE_EVENTS.driveAuthFailed, PAGE_EVENTS.driveUnavailable]) {
    globalThis.addEventListener(name, () => showReconnectNotice(noticeContext));
  }
  globalThis.addEventListener(PAGE_EVENTS.driveConnected, removeReconnectNotice);
  // A new connection may be another account or folder: the workbook is opened anew.
  globalThis.addEventListener(PAGE_EVENTS.driveConnected, () => {
    if (workbooks) dataWorkbook().clearCache();
    reconnected().catch((error) => console.error('[Drive] Wiederverbindung:', error?.message ?? String(error)));
  });
  // The cache rebuilt after a reconnect: the page reads it again and draws it, then says so.
  globalThis.addEventListener(PAGE_EVENTS.driveReconnectedReady, () => setTimeout(() => {
    if (!isDriveMaster() || !connected()) return;
    removeReconnectNotice();
    refreshState().then(renderAll)
      .then(() => globalThis.dispatchEvent(new CustomEvent(PAGE_EVENTS.driveUiRefreshed)))
      .catch((error) => console.error('[Drive] Übersicht konnte nicht neu gezeigt werden:', error?.message ?? String(error)));
  }, 50));
}

export function relabel() {
  relabelDriveBox();
  refresh();
}

// At every (re)start: the field for the mode now in use, the advanced fields from what is stored.
export function load() {
  pageStarted = false;
  masterUi?.showStartLoading();
  fillSetup(boxDrive);
  refresh();
}

// How long after the start the older JSON layout is looked at: the start's own requests go first.
const OLDER_LAYOUT_DELAY_MS = 5000;

export function started() {
  pageStarted = true;
  updateReconnectNotice(noticeContext);
  setTimeout(() => removeOlderDriveLayout()
    .then((removed) => removed && console.info(`[Drive] ${removed} Dateien und Ordner der älteren JSON-Ablage entfernt.`))
    .catch((error) => console.warn('[Drive] Ältere JSON-Ablage nicht entfernt:', error?.message ?? String(error))), OLDER_LAYOUT_DELAY_MS);
}
