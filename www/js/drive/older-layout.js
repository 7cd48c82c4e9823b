// The JSON files older versions kept their data in, removed once the data workbook holds the data
// (until then they may be the only copy). drive-state.json stays: the folder binding uses it to
// choose between several Quarnel folders. The folder is listed once instead of asking for each
// name, and a folder is removed only when nothing but the removed files stood in it.
import { DRIVE_LAYOUT } from './drive-paths.js';
import { FOLDER_MIME } from './root-binding.js';

const TOP_FILES = [DRIVE_LAYOUT.olderMaster, DRIVE_LAYOUT.olderDataManifest, DRIVE_LAYOUT.olderImagesManifest];
// The fund manifest first: while it names batch files, those are not removed.
const DATA_FILES = ['funds-manifest.json', 'categories.json', 'owners.json', 'coin-types.json', 'settings.json', 'funds.json', 'revision.json'];
const FUNDS_FOLDER = 'funds';

const isFolder = (item) => item?.mimeType === FOLDER_MIME;

// files: the Drive file layer; holdsData() → whether the workbook holds the user's data.
// Returns the number of files and folders removed.
export async function removeOlderLayout({ files, holdsData, log = console }) {
  if (!(await holdsData())) return 0;
  let removed = 0;
  const take = async (item, path) => {
    try {
      await files.deleteListed(item);
      removed += 1;
      return true;
    } catch (error) {
      log.warn(`[Drive] ${path} konnte nicht gelöscht werden: ${error?.message ?? String(error)}`);
      return false;
    }
  };

  // Every batch file of the funds folder, then the folder itself when nothing else stood in it.
  const removeBatches = async (folder) => {
    const path = `${DRIVE_LAYOUT.olderData}/${FUNDS_FOLDER}`;
    let left = false;
    for (const item of await files.listListed(folder)) {
      if (isFolder(item) || !item.name.endsWith('.json') || !(await take(item, `${path}/${item.name}`))) left = true;
    }
    return !left && take(folder, path);
  };

  const top = await files.list('');
  for (const item of top) {
    if (!isFolder(item) && TOP_FILES.includes(item.name)) await take(item, item.name);
  }
  // Two "data" folders are left alone rather than guessed at.
  const dataFolders = top.filter((item) => isFolder(item) && item.name === DRIVE_LAYOUT.olderData);
  const dataFolder = dataFolders.length === 1 ? dataFolders[0] : null;
  if (dataFolder) {
    const inData = await files.listListed(dataFolder);
    const kept = [];
    for (const name of DATA_FILES) {
      for (const item of inData.filter((entry) => !isFolder(entry) && entry.name === name)) {
        if (!(await take(item, `${DRIVE_LAYOUT.olderData}/${name}`))) kept.push(item);
      }
    }
    const manifestLeft = kept.some((item) => item.name === DATA_FILES[0]);
    const fundsFolders = inData.filter((item) => isFolder(item) && item.name === FUNDS_FOLDER);
    // Batch files go only once the manifest that names them is gone; a second "funds" folder is
    // left alone rather than guessed at.
    if (manifestLeft || fundsFolders.length !== 1 || !(await removeBatches(fundsFolders[0]))) kept.push(...fundsFolders);
    kept.push(...inData.filter((item) => !DATA_FILES.includes(item.name) && !fundsFolders.includes(item)));
    if (!kept.length) await take(dataFolder, DRIVE_LAYOUT.olderData);
  }
  files.clearCache();
  return removed;
}
