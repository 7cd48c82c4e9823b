// Finds as they arrive from the camera import of the mobile edition (through device sync or a
// backup): a find made from one camera photo, and that photo as its picture.
import { makeUUID, nowIso, parseVuroroFilename } from '../../www/js/records/index.js';

export function cameraFind(fileName, { ownerId = null, now = nowIso() } = {}) {
  const parsed = parseVuroroFilename(fileName);
  if (!parsed) throw new Error(`not a camera file name: ${fileName}`);
  return {
    id: makeUUID(),
    title: 'Neuer Fund',
    description: '',
    fundDate: parsed.date,
    fundTime: parsed.time,
    fundDateTime: parsed.fundDateTime,
    latitude: parsed.latitude,
    longitude: parsed.longitude,
    yearText: '',
    favorite: false,
    preciousMetal: false,
    categoryId: 'uncategorized',
    ownerId,
    createdAt: now,
    updatedAt: now,
    sourceFilename: fileName,
  };
}

// The photo stored as it was chosen (a size limit of 0), so its size and type are the blob's.
export function cameraPicture(find, blob, { now = find.createdAt } = {}) {
  return {
    id: makeUUID(),
    fundId: find.id,
    filename: find.sourceFilename,
    sourceImage: 'vuroro',
    order: 0,
    mimeType: blob.type || 'application/octet-stream',
    blob,
    originalSize: blob.size,
    storedSize: blob.size,
    width: null,
    height: null,
    createdAt: now,
    updatedAt: now,
  };
}
