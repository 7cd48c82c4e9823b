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

// Even-odd ray test: a point is inside when a ray from it crosses the ring's edges an odd number of
// times. Points exactly on an edge may fall either way, which the boundary band of the parcel check covers.
export function ringContains(ring, x, y) {
  if (!Array.isArray(ring)) return false;
  const points = ring.filter(isPair);
  let inside = false;
  for (let i = 0, j = points.length - 1; i < points.length; j = i, i += 1) {
    const [xi, yi] = points[i];
    const [xj, yj] = points[j];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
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

// Distance from the origin to the segment a–b, the closest point clamped to the segment.
function segmentDistance(ax, ay, bx, by) {
  const dx = bx - ax;
  const dy = by - ay;
  const lengthSquared = dx * dx + dy * dy;
  const t = lengthSquared > 0 ? Math.min(1, Math.max(0, -(ax * dx + ay * dy) / lengthSquared)) : 0;
  return Math.hypot(ax + t * dx, ay + t * dy);
}

// Metres from a point to the nearest edge of any ring (holes included) of a Polygon or
// MultiPolygon. Parcels are small, so a flat plane centred on the point is exact enough and the
// same for every edge. Null for other geometry or one without an edge.
export function distanceToBoundaryMeters(geometry, lat, lng) {
  const rings = ringsOf(geometry);
  if (!rings) return null;
  const xScale = METERS_PER_DEGREE * Math.cos((lat * Math.PI) / 180);
  const local = ([x, y]) => [(x - lng) * xScale, (y - lat) * METERS_PER_DEGREE];
  let nearest = Infinity;
  for (const ring of rings) {
    const points = Array.isArray(ring) ? ring.filter(isPair).map(local) : [];
    // Closing edge included: a ring that does not repeat its first position is still closed.
    for (let i = 0, j = points.length - 1; i < points.length; j = i, i += 1) {
      nearest = Math.min(nearest, segmentDistance(...points[j], ...points[i]));
    }
  }
  return Number.isFinite(nearest) ? nearest : null;
}
