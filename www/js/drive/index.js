// Google Drive for the rest of the page: the one session of this page, made on first use with the
// real host, fetch, localStorage and the API addresses the host configured (none without the host:
// then nothing is sent).
import {
  googleOauthConfig, googleOauthLogin, googleOauthLogout, googleOauthPickSharedFile, googleOauthRestore,
  googleApiBases, hasDesktopHost,
} from '../host/index.js';
import { pageI18n } from '../i18n/index.js';
import { isDriveMaster } from '../store/index.js';
import { createDriveSession } from './session.js';

export { GoogleHttpError } from './google-request.js';
export { driveQueryValue, FOLDER_MIME, ROOT_FOLDER_NAME, STATE_FILE_NAME } from './root-binding.js';
export { DRIVE_SCOPE, STORAGE_KEYS } from './session-state.js';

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
