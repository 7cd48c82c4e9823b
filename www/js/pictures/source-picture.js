// The source picture of a find (the photo it was made from) stays last among its pictures: after
// pictures were added, the order is set anew with it at the end, and checked.
import { byOrder, isAbsent, looksLikeCameraFileName, normalizeImageName } from '../records/index.js';

export const SOURCE_IMAGE_KEY = 'quarnel.fundSourceImage.v1';
const SOURCE_MARKS = ['vuroro', 'gpscam', 'fund-source'];
const PAUSES_MS = [40, 120, 120];

// The source picture's id among the pictures, or null. Remembered ids are tried first, in order.
export function sourcePictureOf(find, pictures, remembered = []) {
  for (const id of remembered) {
    if (!isAbsent(id) && pictures.some((picture) => picture.id === id)) return id;
  }
  const marked = pictures.find((picture) => SOURCE_MARKS.includes(String(picture.sourceImage ?? '').toLowerCase()));
  if (marked) return marked.id;
  if (!isAbsent(find?.sourceFilename)) {
    const wanted = normalizeImageName(find.sourceFilename);
    const named = pictures.find((picture) => normalizeImageName(picture.filename) === wanted);
    if (named) return named.id;
    if (looksLikeCameraFileName(find.sourceFilename) && pictures.length === 1) return pictures[0].id;
  }
  const cameraNamed = pictures.filter((picture) => looksLikeCameraFileName(picture.filename));
  return cameraNamed.length === 1 ? cameraNamed[0].id : null;
}

// Orders 0, 1, 2 … with the source picture last.
export function ordersWithSourceLast(pictures, sourceId) {
  const sorted = [...pictures].sort(byOrder);
  const others = sorted.filter((picture) => picture.id !== sourceId);
  const source = sorted.filter((picture) => picture.id === sourceId);
  return [...others, ...source].map((picture, order) => ({ id: picture.id, order }));
}

export function isSourceLast(pictures, sourceId) {
  const sorted = [...pictures].sort(byOrder);
  return sorted.length > 0 && sorted[sorted.length - 1].id === sourceId
    && sorted.every((picture, position) => Number(picture.order) === position);
}

function storedSources(storage) {
  try {
    const value = JSON.parse(storage?.getItem(SOURCE_IMAGE_KEY) ?? '{}');
    return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
  } catch {
    return {};
  }
}

export function rememberSourcePicture(findId, pictureId, storage = globalThis.localStorage) {
  if (isAbsent(pictureId)) return;
  const map = storedSources(storage);
  map[findId] = pictureId;
  try {
    storage?.setItem(SOURCE_IMAGE_KEY, JSON.stringify(map));
  } catch (error) {
    console.warn('[ImageOrder] Fundfoto konnte nicht vermerkt werden:', error);
  }
}

export function rememberedSourcePicture(findId, storage = globalThis.localStorage) {
  return storedSources(storage)[findId] ?? null;
}

let running = false;

// Moves the source picture last and checks it, up to three times. io: readFind(id),
// readPictures(id), setOrders(list), wait(ms). Returns the final pictures, or null when nothing
// was to be done (no source picture) or another finalisation is running.
export async function finalizeSourcePicture(findId, chosenId, io, storage = globalThis.localStorage) {
  if (running) return null;
  running = true;
  try {
    const find = await io.readFind(findId);
    let pictures = await io.readPictures(findId);
    const sourceId = sourcePictureOf(find, pictures, [chosenId, rememberedSourcePicture(findId, storage)]);
    if (!sourceId) return null;
    for (const pause of PAUSES_MS) {
      if (isSourceLast(pictures, sourceId)) return pictures;
      await io.setOrders(ordersWithSourceLast(pictures, sourceId));
      await io.wait(pause);
      pictures = await io.readPictures(findId);
    }
    if (!isSourceLast(pictures, sourceId)) {
      console.warn('[ImageOrder] Fundfoto konnte nach drei Versuchen nicht dauerhaft ans Ende gesetzt werden.');
    }
    return pictures;
  } catch (error) {
    console.error('Fundfoto-Bildreihenfolge konnte nach dem Hinzufügen nicht finalisiert werden.', error);
    return null;
  } finally {
    running = false;
  }
}
