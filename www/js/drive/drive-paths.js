// Paths of the Drive file layer: slash-separated, relative to the Quarnel folder, and what lives
// where in that folder.

// The items of the Quarnel folder and who keeps them.
export const DRIVE_LAYOUT = Object.freeze({
  workbook: 'Quarnel',
  findImages: 'fund-images',
  coinImages: 'coin-images',
  walkTracks: 'fundgang-tracks',
  syncState: 'sync-state.json',
  deviceSync: 'device-sync',
  rootMarker: 'drive-state.json',
  // The older JSON layout, removed once the workbook holds the data.
  olderData: 'data',
  olderMaster: 'drive-master.json',
  olderDataManifest: 'data-manifest.json',
  olderImagesManifest: 'images-manifest.json',
  olderFundManifest: 'data/funds-manifest.json',
});

export const TEXT_MIME = 'application/json; charset=UTF-8';
export const BINARY_MIME = 'application/octet-stream';
export const ITEM_FIELDS = 'id,name,mimeType,size,modifiedTime';

// Backslashes count as slashes and empty segments are dropped; '' is the Quarnel folder itself.
export function normalizeDrivePath(path) {
  return drivePathSegments(path).join('/');
}

export function drivePathSegments(path) {
  return String(path ?? '').replace(/\\/g, '/').split('/').filter((segment) => segment !== '');
}

// The folder a normalised path lies in ('' for the Quarnel folder) and its last segment.
export function parentPath(path) {
  const index = path.lastIndexOf('/');
  return index < 0 ? '' : path.slice(0, index);
}

export function baseName(path) {
  return path.slice(path.lastIndexOf('/') + 1);
}

export const joinPath = (folder, name) => (folder ? `${folder}/${name}` : name);

// A fund batch file of the older layout: data/funds/{name}.json (its name, else null).
export function olderBatchName(path) {
  const match = /^data\/funds\/([^/]+\.json)$/.exec(path);
  return match ? match[1] : null;
}

// Whether `path` is `folder` itself or lies below it.
export const isAtOrBelow = (path, folder) => path === folder || folder === '' || path.startsWith(`${folder}/`);

// What callers see of a file or folder.
export function listedItem(file) {
  const item = { id: file.id, name: file.name, mimeType: file.mimeType, modifiedTime: file.modifiedTime };
  if (file.size !== undefined && file.size !== null) item.size = String(file.size);
  return item;
}
