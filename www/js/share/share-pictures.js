// The pictures of the find report. Every picture is drawn anew on a canvas and encoded as JPEG, so
// the stored bytes (with their Exif and GPS data) never reach the PDF; the writer gets bytes, not
// data addresses, which would grow the page's memory by a third for every photo.
import { fittedJpeg } from '../pictures/fitted-jpeg.js';
import { byOrder, logText } from '../records/index.js';
import { inParallel } from '../storage/in-parallel.js';
import { orderCoinPictures } from './coin-picture-order.js';

export const PDF_PICTURE_EDGE = 600;
const IMPORT_SOURCES = ['gpscam', 'vuroro'];
const FINDS_AT_ONCE = 2;

// Pictures that came with a find from the camera apps.
export function isImportPicture(image) {
  return IMPORT_SOURCES.includes(String(image?.sourceImage ?? '').toLowerCase());
}

// The find's pictures the report shows: in their order, import pictures only with "Fundbilder
// einfügen", then at most count of them ('all' for every one).
export function sharePictureChoice(images, { withImportPictures, count }) {
  const limit = count === 'all' ? 99 : Math.max(1, Number(count) || 1);
  return [...images].sort(byOrder).filter((image) => withImportPictures || !isImportPicture(image)).slice(0, limit);
}

// The JPEG quality of the settings, kept within 0.4–1.
export function pdfJpegQuality(settings) {
  const quality = Number(settings?.jpegQuality);
  return Number.isFinite(quality) ? Math.min(1, Math.max(0.4, quality)) : 0.88;
}

// A picture as the PDF takes it: at most 600 px on its longer edge, on white, as JPEG bytes.
export async function pdfPicture(blob, quality, alias) {
  const { data, width, height } = await fittedJpeg(blob, { width: PDF_PICTURE_EDGE, height: PDF_PICTURE_EDGE, quality });
  return { bytes: new Uint8Array(await data.arrayBuffer()), width, height, format: 'JPEG', alias };
}

async function preparedOrSkipped(row, quality, alias) {
  try {
    return row?.blob instanceof Blob ? await pdfPicture(row.blob, quality, alias) : null;
  } catch (error) {
    // A picture that cannot be read is left out of the report.
    console.warn('[PDF] Bild übersprungen:', row?.id, logText(error));
    return null;
  }
}

// Map find id → [picture] for the finds, two finds at a time. readImages(findId) gives the find's
// picture rows with their data; onProgress(done, total) counts finds.
export async function prepareFindPictures(finds, { readImages, choice, quality, onProgress = () => {} }) {
  const pictures = new Map();
  let done = 0;
  await inParallel(finds, FINDS_AT_ONCE, async (find) => {
    const rows = sharePictureChoice(await readImages(find.id), choice);
    const prepared = [];
    for (const row of rows) {
      const picture = await preparedOrSkipped(row, quality);
      if (picture) prepared.push(picture);
    }
    pictures.set(find.id, prepared);
    done += 1;
    onProgress(done, finds.length);
  });
  return pictures;
}

// Map Coin type id → its two reference pictures, each prepared once and kept under one name in the
// PDF however many cards show it.
export async function prepareCoinPictures(coinTypeIds, { readCoinImages, preferredOrder, quality }) {
  const pictures = new Map();
  for (const typeId of new Set(coinTypeIds)) {
    const rows = orderCoinPictures(await readCoinImages(typeId), preferredOrder);
    const prepared = [];
    for (const [index, row] of rows.entries()) {
      const picture = await preparedOrSkipped(row, quality, `coin:${typeId}:${index}`);
      if (picture) prepared.push(picture);
    }
    pictures.set(typeId, prepared);
  }
  return pictures;
}
