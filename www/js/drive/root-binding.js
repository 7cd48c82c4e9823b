// Which folder in the user's Drive holds Quarnel's data. The binding never guesses: a stored or
// typed id is used only when it still is a live folder named Quarnel; otherwise the top of My Drive
// is searched, and when several Quarnel folders stand there only the one that holds exactly one
// drive-state.json is taken.
import { message } from '../i18n/index.js';

export const ROOT_FOLDER_NAME = 'Quarnel';
export const FOLDER_MIME = 'application/vnd.google-apps.folder';
export const STATE_FILE_NAME = 'drive-state.json';

// Why a folder was bound (catalogue keys of the binding note).
export const BINDING_NOTES = Object.freeze({
  stored: 'drive.note.stored',
  created: 'drive.note.created',
  unique: 'drive.note.unique',
  marker: 'drive.note.marker',
});

// A value inside a Drive query, quoted: backslash and single quote escaped with a backslash.
export function driveQueryValue(value) {
  return `'${String(value).replace(/[\\']/g, (character) => `\\${character}`)}'`;
}

const FOLDER_FIELDS = ['id', 'name', 'mimeType', 'createdTime', 'modifiedTime', 'parents'];

// What the connected event tells of the folder.
function folderDetail(file) {
  return Object.fromEntries(FOLDER_FIELDS.map((field) => [field, file?.[field]]));
}

const filesAddress = (driveBase, params) => `${driveBase}/drive/v3/files?${new URLSearchParams(params)}`;

// request: the renewing Google request; driveBase: the Drive API's address; preferredId: a typed
// id, else the stored one; forgetStoredId: called when the preferred id is no longer usable.
// Returns { folder, note } with note one of BINDING_NOTES' keys; throws a German message.
export async function bindRootFolder({ request, driveBase, preferredId = '', forgetStoredId = () => {} }) {
  const preferred = String(preferredId || '').trim();
  if (preferred) {
    const file = await readFolder(request, driveBase, preferred);
    if (file && !file.trashed && file.mimeType === FOLDER_MIME && file.name === ROOT_FOLDER_NAME && file.id) {
      return { folder: folderDetail(file), note: 'stored' };
    }
    forgetStoredId();
  }

  const search = () => searchTopFolders(request, driveBase);
  let found = await search();
  if (found.length === 0) {
    const created = await createRootFolder(request, driveBase, search);
    if (created) return checked({ folder: folderDetail(created), note: 'created' });
    // The create was answered busy, yet a repeated search found the folder: it was made.
    found = await search();
  }
  if (found.length === 1) return checked({ folder: folderDetail(found[0]), note: 'unique' });
  if (found.length === 0) throw new Error(message('drive.rootUnknown'));

  const marked = [];
  for (const candidate of found) {
    if (await holdsOneStateFile(request, driveBase, candidate.id)) marked.push(candidate);
  }
  if (marked.length === 1) return checked({ folder: folderDetail(marked[0]), note: 'marker' });
  throw new Error(message('drive.multipleRoots', { ids: found.map((file) => file.id).join(', ') }));
}

function checked(binding) {
  if (!binding.folder.id) throw new Error(message('drive.rootUnknown'));
  return binding;
}

// The preferred folder's metadata, or null when Drive has no such file. Any other failure ends
// the binding: forgetting the id on a passing fault could bind or create another folder.
async function readFolder(request, driveBase, id) {
  const fields = 'id,name,mimeType,trashed,modifiedTime,parents';
  try {
    return await request(`${driveBase}/drive/v3/files/${encodeURIComponent(id)}?${new URLSearchParams({ fields })}`);
  } catch (error) {
    if (error?.status === 404) return null;
    throw error;
  }
}

async function searchTopFolders(request, driveBase) {
  const q = `name = ${driveQueryValue(ROOT_FOLDER_NAME)} and mimeType = ${driveQueryValue(FOLDER_MIME)}`
    + ` and ${driveQueryValue('root')} in parents and trashed = false`;
  const answer = await request(filesAddress(driveBase, {
    q, spaces: 'drive', fields: `files(${FOLDER_FIELDS.join(',')})`, pageSize: '100',
  }));
  return Array.isArray(answer?.files) ? answer.files.filter((file) => file?.id) : [];
}

// A busy answer to the create is repeated only while the search still finds no Quarnel folder;
// null when the search found one after all.
async function createRootFolder(request, driveBase, search) {
  return request(`${driveBase}/drive/v3/files?${new URLSearchParams({ fields: FOLDER_FIELDS.join(',') })}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json; charset=UTF-8' },
    body: JSON.stringify({ name: ROOT_FOLDER_NAME, mimeType: FOLDER_MIME, parents: ['root'] }),
    checkWrite: async () => ((await search()).length > 0 ? { done: true, value: null } : null),
  });
}

// Whether the folder holds exactly one drive-state.json; a failed look counts as no.
async function holdsOneStateFile(request, driveBase, folderId) {
  const q = `${driveQueryValue(folderId)} in parents and trashed = false and name = ${driveQueryValue(STATE_FILE_NAME)}`;
  try {
    const answer = await request(filesAddress(driveBase, {
      q, fields: 'files(id,name,mimeType,modifiedTime,size)', pageSize: '100',
    }));
    return Array.isArray(answer?.files) && answer.files.length === 1;
  } catch {
    return false;
  }
}
