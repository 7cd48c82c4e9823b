// Camera file names (Vuroro: "50,123456, 8,654321 …_20260816_145727.jpg") and which picture of a
// find is its camera picture.
import { isAbsent } from './records.js';

const CAMERA_NAME = /^-?\d{1,3}[.,]\d+ *, *-?\d{1,3}[.,]\d+.*_\d{8}_\d{6}\.(?:jpg|jpeg|png|webp)$/i;

// Trimmed, last path part, NFKC, lower case, without a copy suffix such as " (2)".
export function normalizeImageName(name) {
  if (isAbsent(name)) return '';
  const base = String(name).trim().replace(/\\/g, '/').split('/').pop();
  return base.normalize('NFKC').toLocaleLowerCase('de').replace(/\s+\(\d+\)(?=\.[^.]*$)/, '');
}

export function looksLikeCameraFileName(name) {
  return CAMERA_NAME.test(normalizeImageName(name));
}

function isVuroro(image) {
  return typeof image?.sourceImage === 'string' && image.sourceImage.toLowerCase() === 'vuroro';
}

// Whether a new picture is the find's camera picture itself.
export function isCameraPictureOf(find, image) {
  if (isVuroro(image)) return true;
  return !isAbsent(find?.sourceFilename) && normalizeImageName(image?.filename) === normalizeImageName(find.sourceFilename);
}

// The camera picture among a find's pictures, or null.
export function findCameraPicture(find, images) {
  const vuroro = images.find(isVuroro);
  if (vuroro) return vuroro;
  if (!isAbsent(find?.sourceFilename)) {
    const wanted = normalizeImageName(find.sourceFilename);
    const named = images.find((image) => normalizeImageName(image.filename) === wanted);
    if (named) return named;
  }
  const cameraNamed = images.filter((image) => looksLikeCameraFileName(image.filename));
  if (cameraNamed.length === 1) return cameraNamed[0];
  if (!isAbsent(find?.sourceFilename) && images.length === 1) return images[0];
  return null;
}

export const byOrder = (a, b) => (Number(a.order) || 0) - (Number(b.order) || 0);
