// Writes a device folder's data set as plain files, in the folder's own formats, the way another
// device would leave it: finds in batches of 200 with their manifest, the data files, the revision,
// and, when asked, pictures as files with their index.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const DEFAULT_CATEGORY = { id: 'uncategorized', name: 'Unkategorisiert', symbol: '❔', fixed: true };

function writeJson(path, document) {
  writeFileSync(path, JSON.stringify(document, null, 2));
}

const PICTURE_FOLDERS = { fund: 'fund-images', coin: 'coin-images' };
const EXTENSIONS = { 'image/png': '.png', 'image/webp': '.webp', 'image/gif': '.gif' };

// The name a picture's file has in the folder: its id made safe for every file system.
function pictureFileName(id, mimeType) {
  const base = String(id).replace(/[^A-Za-z0-9._-]+/g, '_').slice(0, 180) || 'image';
  return base + (EXTENSIONS[mimeType] ?? '.jpg');
}

// Pictures: [{ id, kind: 'fund' | 'coin', fundId, coinTypeId, bytes, mimeType, meta }], each
// written as its own file and listed in Quarnel/images-manifest.json. Ids must stay distinct once
// made safe for a file name.
function writePictures(folder, pictures, now) {
  const index = { format: 'quarnel-folder-images', version: 2, createdAt: now, updatedAt: now, source: 'folder-primary', fundImages: [], coinImages: [] };
  for (const name of Object.values(PICTURE_FOLDERS)) mkdirSync(join(folder, 'Quarnel', name), { recursive: true });
  for (const { id, kind = 'fund', fundId = null, coinTypeId = null, bytes, mimeType = 'image/jpeg', meta = {} } of pictures) {
    const file = pictureFileName(id, mimeType);
    writeFileSync(join(folder, 'Quarnel', PICTURE_FOLDERS[kind], file), bytes);
    const owner = kind === 'coin' ? { coinTypeId } : { fundId };
    (kind === 'coin' ? index.coinImages : index.fundImages).push({
      id, fundId: kind === 'coin' ? null : fundId, coinTypeId: kind === 'coin' ? coinTypeId : null, file, size: bytes.length, mimeType,
      meta: { id, ...owner, mimeType, ...meta, folderFile: file },
    });
  }
  writeJson(join(folder, 'Quarnel', 'images-manifest.json'), index);
}

export function writeFolderDataSet(folder, {
  finds = [], owners = [], categories = [DEFAULT_CATEGORY], coinTypes = [], revision = 1, deviceId = 'anderes-geraet', pictures = null,
} = {}) {
  const data = join(folder, 'Quarnel', 'data');
  mkdirSync(join(data, 'funds'), { recursive: true });
  const now = new Date().toISOString();
  const batches = [];
  for (let start = 0, position = 1; start < finds.length; start += 200, position += 1) {
    const items = finds.slice(start, start + 200);
    const file = `funds-${Date.now().toString(36)}-fixtr${position % 10}-${String(position).padStart(4, '0')}.json`;
    writeJson(join(data, 'funds', file), { format: 'quarnel-fund-batch', version: 1, updatedAt: now, file, count: items.length, items });
    batches.push({ file, ids: items.map((find) => String(find.id)), count: items.length });
  }
  writeJson(join(data, 'funds-manifest.json'), {
    format: 'quarnel-fund-batches', version: 2, batchSize: 200, updatedAt: now, revision, count: finds.length, batches,
  });
  const list = (format, items) => ({ format, version: 1, createdAt: now, items });
  writeJson(join(data, 'owners.json'), list('quarnel-owners', owners));
  writeJson(join(data, 'categories.json'), list('quarnel-categories', categories));
  writeJson(join(data, 'coin-types.json'), list('quarnel-coin-types', coinTypes));
  writeJson(join(data, 'settings.json'), { format: 'quarnel-settings', version: 1, createdAt: now, value: { storageMode: 'folder' } });
  writeJson(join(data, 'revision.json'), {
    format: 'quarnel-revision', version: 3, createdAt: now, revision, deviceId, deviceName: '', fundStorage: 'batches-200', fundBatchSize: 200,
  });
  writeJson(join(folder, 'Quarnel', 'data-manifest.json'), {
    format: 'quarnel-folder-data', version: 3, createdAt: now, updatedAt: now, source: 'folder-primary', fundStorage: 'batches-200',
    fundBatchSize: 200, revision, counts: { funds: finds.length, coinTypes: coinTypes.length, categories: categories.length, owners: owners.length },
    files: ['coin-types.json', 'categories.json', 'owners.json', 'settings.json', 'funds/', 'funds-manifest.json', 'revision.json'],
  });
  if (pictures) writePictures(folder, pictures, now);
  return { batches };
}
