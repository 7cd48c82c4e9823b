// Which background suits a set of points: the Austrian orthophoto inside Austria, else imagery
// (or OpenStreetMap without an imagery key). Pure.

// Austria, roughly: 25 vertices (latitude, longitude), closed.
export const AUSTRIA = [
  [47.2, 9.9], [47.05, 10.25], [46.85, 10.75], [46.7, 11.5], [46.65, 12.4], [46.7, 13.4], [46.75, 14.4], [46.85, 15.3],
  [47.05, 16], [47.25, 16.65], [47.65, 16.8], [48.05, 16.55], [48.35, 16.4], [48.55, 15.9], [48.55, 15], [48.5, 14.2],
  [48.45, 13.5], [48.35, 13.1], [48.15, 12.9], [47.9, 12.8], [47.7, 12.5], [47.5, 12], [47.35, 11.4], [47.25, 10.8], [47.2, 10.2],
];

const isNumber = (value) => typeof value === 'number' && Number.isFinite(value);

// [latitude, longitude] of a pair or a record with lat/lng or latitude/longitude, else null.
export function pointOf(value) {
  const [latitude, longitude] = Array.isArray(value) ? value : [value?.lat ?? value?.latitude, value?.lng ?? value?.longitude];
  return isNumber(latitude) && isNumber(longitude) ? [latitude, longitude] : null;
}

// Even–odd ray test.
export function isInAustria(latitude, longitude) {
  if (!isNumber(latitude) || !isNumber(longitude)) return false;
  let inside = false;
  for (let i = 0, j = AUSTRIA.length - 1; i < AUSTRIA.length; j = i, i += 1) {
    const [yi, xi] = AUSTRIA[i];
    const [yj, xj] = AUSTRIA[j];
    if ((yi > latitude) !== (yj > latitude) && longitude < ((xj - xi) * (latitude - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

export function automaticLayer(points, hasImagery) {
  const valid = (points ?? []).map(pointOf).filter(Boolean);
  if (!valid.length || valid.every(([latitude, longitude]) => isInAustria(latitude, longitude))) return 'ortho';
  return hasImagery ? 'esri' : 'osm';
}
