// Gauss–Krüger zone 3 (DHDN) coordinates for the monument office of Hessen, which still asks for
// Rechtswert and Hochwert in the old system. The satellite positions are WGS 84; they are moved to
// the Bessel ellipsoid with the published seven-parameter datum shift and then projected. No grid
// file is used, so the result may differ from the grid-based official shift by a metre or two, which is
// plenty for a find spot.

export const GAUSS_KRUEGER_ZONE3 = 'Gauß-Krüger Zone 3 (EPSG:31467)';

const WGS84 = ellipsoid(6378137, 298.257223563);
const BESSEL = ellipsoid(6377397.155, 299.1528128);

// WGS 84 → DHDN: the translation in metres, the scale as a factor and the small rotations in
// arc seconds.
const SHIFT = { dx: 598.1, dy: 73.7, dz: 418.2, scale: 1 + 6.7e-6, rx: 0.202, ry: 0.045, rz: -2.455 };
const ARC_SECOND = Math.PI / (180 * 3600);

const CENTRAL_MERIDIAN = 9;
const FALSE_EASTING = 3500000;
const LATITUDE_STEPS = 15;

function ellipsoid(a, inverseFlattening) {
  const f = 1 / inverseFlattening;
  const e2 = f * (2 - f);
  return { a, e2, ep2: e2 / (1 - e2) };
}

const radians = (degrees) => (degrees * Math.PI) / 180;

// Earth-centred coordinates of a point on the ellipsoid's surface (height 0: the report needs
// only the position on the map).
function toGeocentric(latitude, longitude, { a, e2 }) {
  const phi = radians(latitude);
  const lambda = radians(longitude);
  const n = a / Math.sqrt(1 - e2 * Math.sin(phi) ** 2);
  return {
    x: n * Math.cos(phi) * Math.cos(lambda),
    y: n * Math.cos(phi) * Math.sin(lambda),
    z: n * (1 - e2) * Math.sin(phi),
  };
}

function wgs84ToDhdn({ x, y, z }) {
  const tx = (x - SHIFT.dx) / SHIFT.scale;
  const ty = (y - SHIFT.dy) / SHIFT.scale;
  const tz = (z - SHIFT.dz) / SHIFT.scale;
  const rx = SHIFT.rx * ARC_SECOND;
  const ry = SHIFT.ry * ARC_SECOND;
  const rz = SHIFT.rz * ARC_SECOND;
  return {
    x: tx + rz * ty - ry * tz,
    y: -rz * tx + ty + rx * tz,
    z: ry * tx - rx * ty + tz,
  };
}

// Latitude and longitude (radians) of earth-centred coordinates. The latitude depends on the height
// above the ellipsoid and the height on the latitude, so both are refined together; a fixed number
// of rounds converges far below a millimetre everywhere on land.
function toGeographic({ x, y, z }, { a, e2 }) {
  const p = Math.hypot(x, y);
  let phi = Math.atan2(z, p * (1 - e2));
  for (let step = 0; step < LATITUDE_STEPS; step += 1) {
    const n = a / Math.sqrt(1 - e2 * Math.sin(phi) ** 2);
    const height = p / Math.cos(phi) - n;
    phi = Math.atan2(z, p * (1 - (e2 * n) / (n + height)));
  }
  return { phi, lambda: Math.atan2(y, x) };
}

// Length of the meridian from the equator to latitude phi, as a series in the eccentricity.
function meridianArc(phi, { a, e2 }) {
  const e4 = e2 * e2;
  const e6 = e4 * e2;
  return a * (
    (1 - e2 / 4 - (3 * e4) / 64 - (5 * e6) / 256) * phi
    - ((3 * e2) / 8 + (3 * e4) / 32 + (45 * e6) / 1024) * Math.sin(2 * phi)
    + ((15 * e4) / 256 + (45 * e6) / 1024) * Math.sin(4 * phi)
    - ((35 * e6) / 3072) * Math.sin(6 * phi)
  );
}

// Transverse Mercator on the Bessel ellipsoid, scale 1 on the central meridian. The series in the
// longitude difference up to its sixth power stays well below a millimetre within a zone's width.
function transverseMercator(phi, lambda, shape) {
  const { a, e2, ep2 } = shape;
  const sin = Math.sin(phi);
  const cos = Math.cos(phi);
  const t = Math.tan(phi);
  const t2 = t * t;
  const t4 = t2 * t2;
  const eta2 = ep2 * cos * cos;
  const n = a / Math.sqrt(1 - e2 * sin * sin);
  const l = lambda - radians(CENTRAL_MERIDIAN);
  const lc = l * cos;
  const lc2 = lc * lc;
  const easting = n * lc * (
    1
    + (lc2 / 6) * (1 - t2 + eta2)
    + ((lc2 * lc2) / 120) * (5 - 18 * t2 + t4 + 14 * eta2 - 58 * t2 * eta2)
  );
  const northing = meridianArc(phi, shape) + n * t * lc2 * (
    1 / 2
    + (lc2 / 24) * (5 - t2 + 9 * eta2 + 4 * eta2 * eta2)
    + ((lc2 * lc2) / 720) * (61 - 58 * t2 + t4 + 270 * eta2 - 330 * t2 * eta2)
  );
  return { easting: FALSE_EASTING + easting, northing };
}

const usable = (latitude, longitude) => Number.isFinite(latitude) && Number.isFinite(longitude)
  && Math.abs(latitude) <= 90 && Math.abs(longitude) <= 180;

// Easting and northing in metres as computed, for checks against other implementations; null for a
// position that is not one.
export function toGaussKruegerUnrounded(latitude, longitude) {
  if (typeof latitude !== 'number' || typeof longitude !== 'number' || !usable(latitude, longitude)) return null;
  const dhdn = wgs84ToDhdn(toGeocentric(latitude, longitude, WGS84));
  const { phi, lambda } = toGeographic(dhdn, BESSEL);
  const projected = transverseMercator(phi, lambda, BESSEL);
  // At the poles the series divides by zero; such a spot has no place on the form anyway.
  return Number.isFinite(projected.easting) && Number.isFinite(projected.northing) ? projected : null;
}

// What the form shows: decimetres, as the office writes them.
export function toGaussKrueger(latitude, longitude) {
  const exact = toGaussKruegerUnrounded(latitude, longitude);
  if (!exact) return null;
  return { easting: roundToDecimetre(exact.easting), northing: roundToDecimetre(exact.northing) };
}

const roundToDecimetre = (metres) => Math.round(metres * 10) / 10;
