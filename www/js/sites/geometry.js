// Plane and sphere geometry on GeoJSON positions ([longitude, latitude]): which parcel holds a
// point, how far a place name or a parcel edge is. Pure; the lookup and the parcel check share it.
import { coordinateNumber } from '../records/index.js';

const EARTH_RADIUS_METERS = 6371000;
// Metres per degree of latitude in the small local plane the boundary distance is measured in.
const METERS_PER_DEGREE = 111320;

// A position is usable when both parts are finite numbers (or numeric text, as older finds hold
// them) within the globe. Empty values are invalid: Number('') would read as 0, the Gulf of Guinea.
export function isValidPosition(lat, lng) {
  const latitude = coordinateNumber(lat);
  const longitude = coordinateNumber(lng);
  return latitude !== null && longitude !== null && Math.abs(latitude) <= 90 && Math.abs(longitude) <= 180;
}

const isPair = (value) => Array.isArray(value) && Number.isFinite(value[0]) && Number.isFinite(value[1]);

// The index of a ring's last position, where its closing edge starts; -1 when it has none.
function lastPair(ring) {
  let index = ring.length - 1;
  while (index >= 0 && !isPair(ring[index])) index -= 1;
  return index;
}

// Even-odd ray test: a point is inside when a ray from it crosses the ring's edges an odd number of
// times. Points exactly on an edge may fall either way, which the boundary band of the parcel check covers.
export function ringContains(ring, x, y) {
  if (!Array.isArray(ring)) return false;
  // Positions that are not pairs are skipped in place: a copy of the ring per point would cost
  // more than the test itself when thousands of finds are checked against one parcel.
  let j = lastPair(ring);
  let inside = false;
  for (let i = 0; i < ring.length; i += 1) {
    if (!isPair(ring[i])) continue;
    const xi = ring[i][0];
    const yi = ring[i][1];
    const xj = ring[j][0];
    const yj = ring[j][1];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
    j = i;
  }
  return inside;
}

// A polygon holds the point in its outer ring and in none of its holes.
function polygonContains(rings, x, y) {
  if (!Array.isArray(rings) || !rings.length || !ringContains(rings[0], x, y)) return false;
  return !rings.slice(1).some((hole) => ringContains(hole, x, y));
}

// Only areas can hold a find; points and lines never do.
export function geometryContains(geometry, lng, lat) {
  if (geometry?.type === 'Polygon') return polygonContains(geometry.coordinates, lng, lat);
  if (geometry?.type === 'MultiPolygon') {
    return Array.isArray(geometry.coordinates) && geometry.coordinates.some((polygon) => polygonContains(polygon, lng, lat));
  }
  return false;
}

// Every position in a coordinates array of any GeoJSON geometry, however deeply nested (a Point's
// coordinates are the pair itself).
export function coordinatePairs(coordinates) {
  if (isPair(coordinates)) return [coordinates];
  if (!Array.isArray(coordinates)) return [];
  return coordinates.flatMap((member) => coordinatePairs(member));
}

export function haversineMeters(lat1, lng1, lat2, lng2) {
  const radians = (degrees) => (degrees * Math.PI) / 180;
  const dLat = radians(lat2 - lat1);
  const dLng = radians(lng2 - lng1);
  const a = Math.sin(dLat / 2) ** 2 + Math.cos(radians(lat1)) * Math.cos(radians(lat2)) * Math.sin(dLng / 2) ** 2;
  return 2 * EARTH_RADIUS_METERS * Math.atan2(Math.sqrt(a), Math.sqrt(1 - a));
}

function ringsOf(geometry) {
  if (geometry?.type === 'Polygon') return Array.isArray(geometry.coordinates) ? geometry.coordinates : [];
  if (geometry?.type === 'MultiPolygon' && Array.isArray(geometry.coordinates)) {
    return geometry.coordinates.flatMap((polygon) => (Array.isArray(polygon) ? polygon : []));
  }
  return null;
}

// The smallest longitude/latitude box around every ring of a Polygon or MultiPolygon, or null.
export function boundsOf(geometry) {
  const rings = ringsOf(geometry);
  if (!rings) return null;
  let bounds = null;
  for (const ring of rings) {
    if (!Array.isArray(ring)) continue;
    for (const point of ring) {
      if (!isPair(point)) continue;
      const [x, y] = point;
      if (!bounds) bounds = { minLng: x, minLat: y, maxLng: x, maxLat: y };
      bounds.minLng = Math.min(bounds.minLng, x);
      bounds.maxLng = Math.max(bounds.maxLng, x);
      bounds.minLat = Math.min(bounds.minLat, y);
      bounds.maxLat = Math.max(bounds.maxLat, y);
    }
  }
  return bounds;
}

// Metres from a point to the box, in the same local plane as distanceToBoundaryMeters (0 inside):
// no edge can be nearer, so a point this far outside needs no edge-by-edge measure.
export function distanceToBoundsMeters(bounds, lat, lng) {
  const xScale = METERS_PER_DEGREE * Math.cos((lat * Math.PI) / 180);
  const dx = Math.max(bounds.minLng - lng, 0, lng - bounds.maxLng) * xScale;
  const dy = Math.max(bounds.minLat - lat, 0, lat - bounds.maxLat) * METERS_PER_DEGREE;
  return Math.sqrt(dx * dx + dy * dy);
}

// Squared distance from the origin to the segment a–b, the closest point clamped to the segment.
function segmentDistanceSquared(ax, ay, bx, by) {
  const dx = bx - ax;
  const dy = by - ay;
  const lengthSquared = dx * dx + dy * dy;
  const t = lengthSquared > 0 ? Math.min(1, Math.max(0, -(ax * dx + ay * dy) / lengthSquared)) : 0;
  const px = ax + t * dx;
  const py = ay + t * dy;
  return px * px + py * py;
}

// Metres from a point to the nearest edge of any ring (holes included) of a Polygon or
// MultiPolygon. Parcels are small, so a flat plane centred on the point is exact enough and the
// same for every edge. Null for other geometry or one without an edge.
export function distanceToBoundaryMeters(geometry, lat, lng) {
  const rings = ringsOf(geometry);
  if (!rings) return null;
  const xScale = METERS_PER_DEGREE * Math.cos((lat * Math.PI) / 180);
  let nearest = Infinity;
  for (const ring of rings) {
    if (!Array.isArray(ring)) continue;
    // Closing edge included: a ring that does not repeat its first position is still closed.
    // Positions are made local as they are met, without a copy of the ring per point.
    let j = lastPair(ring);
    for (let i = 0; i < ring.length; i += 1) {
      if (!isPair(ring[i])) continue;
      nearest = Math.min(nearest, segmentDistanceSquared(
        (ring[j][0] - lng) * xScale, (ring[j][1] - lat) * METERS_PER_DEGREE,
        (ring[i][0] - lng) * xScale, (ring[i][1] - lat) * METERS_PER_DEGREE,
      ));
      j = i;
    }
  }
  return Number.isFinite(nearest) ? Math.sqrt(nearest) : null;
}
