// The one doorway to the desktop host: one function per host command, in the order of the host's
// command table, and the configuration the host injects. Only this module calls the bridge and
// reads __QUARNEL_CONFIG__; every failure arrives as an Error with the host's German message.
import { invokeHost } from './host-bridge.js';

export { hasDesktopHost, platformName } from './host-bridge.js';

// The read-only configuration the host injects before the page's scripts run (tile and imagery
// addresses, Google API bases, the geoportal host, the project's web site).
export function hostConfig() {
  return globalThis.__QUARNEL_CONFIG__ || Object.freeze({});
}

// Scheme, host and port of Google's Drive API (with its uploads) and of the Sheets API, ready for a
// path to follow. The page knows no address of its own: without the host both are empty, so a
// test that forgot its stand-in fails instead of reaching Google.
export function googleApiBases() {
  const config = hostConfig();
  const base = (value) => (typeof value === 'string' ? value.trim().replace(/\/+$/, '') : '');
  return Object.freeze({ drive: base(config.googleApiBase), sheets: base(config.sheetsApiBase) });
}

// Google sign-in (clientId null: the built-in one).
export const googleOauthConfig = () => invokeHost('google_oauth_config');
export const googleOauthLogin = ({ clientId = null, language }) => invokeHost('google_oauth_login', { clientId, language });
export const googleOauthRestore = ({ clientId = null } = {}) => invokeHost('google_oauth_restore', { clientId });
export const googleOauthLogout = () => invokeHost('google_oauth_logout');
export const googleOauthPickSharedFile = ({ clientId = null, language }) =>
  invokeHost('google_oauth_pick_shared_file', { clientId, language });

// Requests the host makes for the page.
export const hessenHttpGet = (url) => invokeHost('hessen_http_get', { url });
export const loadAppConfig = () => invokeHost('load_app_config');
export const windowsUpdateManifest = () => invokeHost('windows_update_manifest');
export const openExternalUrl = (url) => invokeHost('open_external_url', { url });

// A picture made ready for sharing: Base64 in, Base64 JPEG out.
export const sharePrepareImage = ({ data, maxEdge, quality }) => invokeHost('share_prepare_image', { data, maxEdge, quality });

// The links under a granted folder's Quarnel/ that lead outside it (by the folder's name).
export const deviceFolderLinks = (name) => invokeHost('device_folder_links', { name });

// The picture cache of the Drive master, below the host's data folder.
export const driveCacheList = (path) => invokeHost('drive_cache_list', { path });
export const driveCacheRead = (path) => invokeHost('drive_cache_read', { path });
export const driveCacheWrite = (path, data) => invokeHost('drive_cache_write', { path, data });
export const driveCacheStat = (path) => invokeHost('drive_cache_stat', { path });
export const driveCacheMkdir = (path) => invokeHost('drive_cache_mkdir', { path });
export const driveCacheRemove = (path, { recursive = false } = {}) => invokeHost('drive_cache_remove', { path, recursive });

