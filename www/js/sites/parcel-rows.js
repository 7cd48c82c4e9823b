// The geoportal's features as the flat rows the diagnosis shows and the site data is made from:
// parcels, cadastral zoning (Gemarkung, Flur), administrative units and place names.
import { isAbsent } from '../records/index.js';
import { coordinatePairs, geometryContains, haversineMeters } from './geometry.js';

// The largest distance at which a place name still describes the find's location.
export const PLACE_NAME_RADIUS_METERS = 250;

// A property as the service gives it; a missing one is null so the diagnosis shows every field.
const property = (feature, name) => feature?.properties?.[name] ?? null;
const firstPresent = (feature, ...names) => {
  const name = names.find((candidate) => !isAbsent(property(feature, candidate)));
  return name ? property(feature, name) : null;
};

export function parcelRow(feature) {
  return {
    flurstueck: property(feature, 'label'),
    flaecheQuadratmeter: property(feature, 'areaValue'),
    amtlicheReferenz: property(feature, 'nationalCadastralReference'),
    datenstand: property(feature, 'beginLifespanVersion'),
  };
}

export function zoningRow(feature) {
  return {
    ebene: property(feature, 'LocalisedCharacterString'),
    bezeichnung: firstPresent(feature, 'text', 'label'),
    // The service has spelt this property without the "r" as well; both mean the same.
    amtlicheReferenz: firstPresent(feature, 'nationalCadastalZoningReference', 'nationalCadastralZoningReference'),
    datenstand: property(feature, 'beginLifespanVersion'),
  };
}

export function unitRow(feature) {
  return {
    ebene: property(feature, 'LocalisedCharacterString'),
    bezeichnung: property(feature, 'text'),
    amtlicherCode: property(feature, 'nationalCode'),
    datenstand: property(feature, 'beginLifespanVersion'),
  };
}

// The features whose area holds the find; a bounding-box request returns neighbours as well.
export function containingFeatures(features, lat, lng) {
  return (Array.isArray(features) ? features : []).filter((feature) => geometryContains(feature?.geometry, lng, lat));
}

const folded = (value) => String(value ?? '').toLocaleLowerCase('de');

// The name of the first row on one of the levels, tried in order (the service names the same level
// differently in different places). Rows without a name settle nothing.
function levelName(rows, ...levels) {
  for (const level of levels) {
    const row = rows.find((candidate) => !isAbsent(candidate?.bezeichnung) && folded(candidate.ebene) === folded(level));
    if (row) return row.bezeichnung;
  }
  return null;
}

// Administrative levels and cadastral zoning at the find; null where the geoportal named none.
export function levelsOf(zoningRows, unitRows) {
  const zonings = Array.isArray(zoningRows) ? zoningRows : [];
  const units = Array.isArray(unitRows) ? unitRows : [];
  return {
    federalState: levelName(units, 'Bundesland') ?? levelName(zonings, 'Bundesland'),
    administrativeRegion: levelName(units, 'Regierungsbezirk'),
    district: levelName(units, 'Landkreis/Stadtkreis', 'Kreis', 'Landkreis'),
    municipality: levelName(units, 'Kommunales Gebiet', 'Gemeinde'),
    cadastralDistrict: levelName(zonings, 'Gemarkung'),
    field: levelName(zonings, 'GemarkungsteilFlur'),
  };
}

// Every position of a geometry, collections included.
function geometryPairs(geometry) {
  if (geometry?.type === 'GeometryCollection') return (geometry.geometries ?? []).flatMap(geometryPairs);
  return coordinatePairs(geometry?.coordinates);
}

// Metres to the nearest position of the feature, whole metres; null without positions.
function nearestVertexMeters(geometry, lat, lng) {
  const distances = geometryPairs(geometry).map(([x, y]) => haversineMeters(lat, lng, y, x));
  return distances.length ? Math.round(Math.min(...distances)) : null;
}

// Named places around the find, nearest first, within the radius; a name given twice (by type and
// name, case aside) is listed once, at its nearer place. The first row is the suggestion.
export function placeNameRows(features, lat, lng) {
  const rows = (Array.isArray(features) ? features : [])
    .filter((feature) => !isAbsent(property(feature, 'text')))
    .map((feature) => ({
      typ: property(feature, 'LocalisedCharacterString'),
      bezeichnung: property(feature, 'text'),
      entfernungMeter: nearestVertexMeters(feature.geometry, lat, lng),
      datenstand: property(feature, 'beginLifespanVersion'),
    }))
    .filter((row) => row.entfernungMeter !== null && row.entfernungMeter <= PLACE_NAME_RADIUS_METERS)
    .sort((a, b) => a.entfernungMeter - b.entfernungMeter);
  const seen = new Set();
  return rows.filter((row) => {
    const key = `${folded(row.typ)}\u0000${folded(row.bezeichnung)}`;
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}
