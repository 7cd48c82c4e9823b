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

// Reading a camera name: the two numbers may stand anywhere in the name, "." is the only decimal
// mark. They must stand alone, not inside a longer run of comma-separated numbers, so a position
// written with decimal commas ("47,1, 13,2") is refused instead of being read as 47 and 1.
const VURORO_NAME = /(?<![\d.])(?<!\d, *)(-?\d+(?:\.\d+)?), *(-?\d+(?:\.\d+)?)(?![\d.])(?!, *-?\d).*_(\d{4})(\d{2})(\d{2})_(\d{2})(\d{2})(\d{2})\.(?:jpg|jpeg|png|webp)$/i;

const isLeapYear = (year) => year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0);
const daysInMonth = (year, month) => (month === 2 && isLeapYear(year) ? 29 : [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month - 1]);

// Position and local camera time from a camera file name, or null when the name does not have
// that form or names an impossible date, time or position.
export function parseVuroroFilename(name) {
  if (typeof name !== 'string') return null;
  const match = VURORO_NAME.exec(name);
  if (!match) return null;
  const [, lat, lng, year, month, day, hours, minutes, seconds] = match;
  const latitude = Number(lat);
  const longitude = Number(lng);
  if (Math.abs(latitude) > 90 || Math.abs(longitude) > 180) return null;
  const [y, mo, d] = [year, month, day].map(Number);
  if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo)) return null;
  if (Number(hours) > 23 || Number(minutes) > 59 || Number(seconds) > 59) return null;
  const date = `${year}-${month}-${day}`;
  const time = `${hours}:${minutes}:${seconds}`;
  return { latitude, longitude, date, time, fundDateTime: `${date}T${time}` };
}

export const byOrder = (a, b) => (Number(a.order) || 0) - (Number(b.order) || 0);
