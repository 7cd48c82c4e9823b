// The official parcel check of a Site: finding the Site's parcel among the geoportal's features
// and classifying every find against the parcel outline. Pure; the caller asks the geoportal.
import { message } from '../i18n/index.js';
import { boundsOf, distanceToBoundaryMeters, distanceToBoundsMeters, geometryContains } from './geometry.js';
import { positionOf } from './assignment-filters.js';
import { siteKey } from './site-catalog.js';

// Finds this close to an edge may lie on either side: positions and outlines are not that exact.
export const BOUNDARY_METERS = 10;
// Degrees turned into metres carry rounding in the last digits; a find exactly 10 m from an edge
// must not drop out of the band through it. A micrometre changes nothing else.
const ROUNDING_METERS = 1e-6;

// The Site's parcel: the feature with its reference, else the first whose outline holds its position.
export function chooseParcelFeature(features, site) {
  const list = Array.isArray(features) ? features : [];
  const key = siteKey(site);
  const position = positionOf(site);
  const feature = (key && list.find((entry) => siteKey({ parcelReference: entry?.properties?.nationalCadastralReference }) === key))
    || (position && list.find((entry) => geometryContains(entry?.geometry, position.lng, position.lat)));
  if (!feature) throw new Error(message('sites.parcelNotFound'));
  return feature;
}

// Every find against the parcel outline: near an edge it is "boundary" whichever side it is on.
// All finds are checked and most lie far from the parcel: those well outside its box are outside
// without measuring every edge.
export function classifyFinds(finds, geometry) {
  const results = new Map();
  const counts = { inside: 0, boundary: 0, outside: 0, noGps: 0 };
  const bounds = boundsOf(geometry);
  for (const find of finds) {
    const position = positionOf(find);
    let result = 'noGps';
    if (position && bounds && distanceToBoundsMeters(bounds, position.lat, position.lng) > BOUNDARY_METERS + ROUNDING_METERS) {
      result = 'outside';
    } else if (position) {
      const distance = distanceToBoundaryMeters(geometry, position.lat, position.lng);
      if (distance !== null && distance <= BOUNDARY_METERS + ROUNDING_METERS) result = 'boundary';
      else result = geometryContains(geometry, position.lng, position.lat) ? 'inside' : 'outside';
    }
    results.set(find.id, result);
    counts[result] += 1;
  }
  return { results, counts };
}

export const checkReport = (counts) => message('sites.checkDone', counts);
