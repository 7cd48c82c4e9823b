// The find pictures of a report: each find's own photos in their order, reduced to fit 1280 × 900
// on white as JPEG. Photos the camera import brought in (marked, or named the way the camera names
// them) are left out: they show the find where it lay, not the find.
import { fittedJpeg } from '../pictures/fitted-jpeg.js';
import { isImportPicture, pdfJpegQuality } from '../share/share-pictures.js';
import { byOrder, logText } from '../records/index.js';
import { pictureLabel } from './report-workbook.js';

const BOX = Object.freeze({ width: 1280, height: 900 });
// "47.825674, 13.532039 (±4m)_20260827_145727.jpg"
const CAMERA_IMPORT_NAME = /^-?\d{1,3}(?:\.\d+)?, ?-?\d{1,3}(?:\.\d+)? \(±\d+(?:\.\d+)?m\)_\d{8}_\d{6}\.jpe?g$/i;

export const isCameraImportName = (name) => CAMERA_IMPORT_NAME.test(String(name ?? '').trim());

// Whether a picture belongs in the report.
export function isReportPicture(image) {
  if (!(image?.blob instanceof Blob) || !image.blob.size) return false;
  if (isImportPicture(image)) return false;
  return !!image.sourceImage || !isCameraImportName(image.filename);
}

// finds: the report's finds in the store's order (numbered from 1); readImages(findId) gives the
// rows with their data; onPicture(n) before each picture. A picture that cannot be read is left out.
export async function prepareReportPictures(finds, { readImages, settings, onPicture = () => {} }) {
  const quality = pdfJpegQuality(settings);
  const pictures = [];
  for (const [index, find] of finds.entries()) {
    const images = (await readImages(find.id)).filter(isReportPicture).sort(byOrder);
    for (const [position, image] of images.entries()) {
      onPicture(pictures.length + 1);
      try {
        const picture = await fittedJpeg(image.blob, { ...BOX, quality });
        pictures.push({ ...picture, label: pictureLabel(index + 1, find.title, position + 1) });
      } catch (error) {
        console.warn('[Fundmeldung] Bild übersprungen:', image.id, logText(error));
      }
    }
  }
  return pictures;
}
