// From the geoportal's answer to a find's site data: the pre-filled form values, the outcome shown
// in the status line, the diagnosis, and the site data saved from the form the user checked.
import { message } from '../i18n/index.js';
import { coordinateNumber, isAbsent, nowIso } from '../records/index.js';
import { GEOPORTAL_REQUESTS } from './geoportal.js';
import { containingFeatures, levelsOf, parcelRow, placeNameRows, unitRow, zoningRow } from './parcel-rows.js';

export const SITE_DATA_SOURCE = 'geoportal-hessen';

// The form in its order; kind decides the input (text, number or date).
export const SITE_DATA_FORM_FIELDS = Object.freeze(
  [
    { key: 'country', label: 'sites.fieldCountry', kind: 'text' },
    { key: 'federalState', label: 'sites.fieldFederalState', kind: 'text' },
    { key: 'administrativeRegion', label: 'sites.fieldRegion', kind: 'text' },
    { key: 'district', label: 'sites.fieldDistrict', kind: 'text' },
    { key: 'municipality', label: 'sites.fieldMunicipality', kind: 'text' },
    { key: 'cadastralDistrict', label: 'sites.fieldCadastralDistrict', kind: 'text' },
    { key: 'field', label: 'sites.fieldField', kind: 'text' },
    { key: 'parcelNumerator', label: 'sites.fieldNumerator', kind: 'text' },
    { key: 'parcelDenominator', label: 'sites.fieldDenominator', kind: 'text' },
    { key: 'officialAreaSquareMeters', label: 'sites.fieldArea', kind: 'number' },
    { key: 'officialDataDate', label: 'sites.fieldDataDate', kind: 'date' },
    { key: 'locationName', label: 'sites.fieldLocationName', kind: 'text' },
  ].map((field) => Object.freeze(field)),
);

const text = (value) => (isAbsent(value) ? '' : String(value).trim());
const nonZeroNumber = (value) => (typeof value === 'number' && Number.isFinite(value) && value !== 0 ? value : null);

function outcomeOf(count) {
  if (count === 1) return 'one';
  return count > 1 ? 'several' : 'none';
}

// What the lookup found. Only a single containing parcel gives a parcel number: with two the find
// sits on a boundary or the data overlaps, and guessing would file it on the wrong parcel.
export function evaluateLookup({ lat, lng, features, status, now = nowIso() }) {
  const parcelFeatures = Array.isArray(features?.parcels) ? features.parcels : [];
  const parcelRows = containingFeatures(parcelFeatures, lat, lng).map(parcelRow);
  const zoningRows = containingFeatures(features?.zonings, lat, lng).map(zoningRow);
  const unitRows = containingFeatures(features?.units, lat, lng).map(unitRow);
  const names = placeNameRows(features?.names, lat, lng);
  const levels = levelsOf(zoningRows, unitRows);
  const parcel = parcelRows.length === 1 ? parcelRows[0] : null;
  const suggestion = names[0] ?? null;
  const siteData = {
    schemaVersion: 1,
    country: 'Deutschland',
    countryCode: 'DE',
    federalState: text(levels.federalState),
    administrativeRegion: text(levels.administrativeRegion),
    district: text(levels.district),
    municipality: text(levels.municipality),
    cadastralDistrict: text(levels.cadastralDistrict),
    field: text(levels.field),
    parcelNumerator: text(parcel?.flurstueck),
    parcelDenominator: '',
    parcelReference: text(parcel?.amtlicheReferenz),
    officialAreaSquareMeters: nonZeroNumber(parcel?.flaecheQuadratmeter),
    officialDataDate: text(parcel?.datenstand).slice(0, 10),
    locationName: text(suggestion?.bezeichnung),
    latitude: lat,
    longitude: lng,
    source: SITE_DATA_SOURCE,
    sourceNameType: text(suggestion?.typ),
    sourceNameDistanceMeters: suggestion?.entfernungMeter ?? null,
    determinedAt: now,
    updatedAt: now,
  };
  const diagnosis = {
    test: false,
    gespeichert: false,
    plattform: 'windows',
    gps: { latitude: lat, longitude: lng },
    suchradiusMeter: GEOPORTAL_REQUESTS.parcels.radius,
    lagesucheRadiusMeter: GEOPORTAL_REQUESTS.names.radius,
    fundstelle: {
      bundesland: levels.federalState,
      regierungsbezirk: levels.administrativeRegion,
      landkreis: levels.district,
      gemeinde: levels.municipality,
      gemarkung: levels.cadastralDistrict,
      flur: levels.field,
      flurstueck: parcel,
      lagebezeichnungVorschlag: suggestion,
    },
    httpStatus: {
      flurstueck: status?.flurstueck ?? null,
      katasterbezirke: status?.katasterbezirke ?? null,
      verwaltung: status?.verwaltung ?? null,
      lagebezeichnungen: status?.lagebezeichnungen ?? null,
    },
    exaktAmFundpunkt: { flurstuecke: parcelRows.length, katasterbezirke: zoningRows.length, verwaltungseinheiten: unitRows.length },
    diagnose: {
      katasterbezirke: zoningRows,
      verwaltungseinheiten: unitRows,
      flurstueckKandidaten: parcelFeatures.map(parcelRow),
      lagebezeichnungen: names,
    },
  };
  return { siteData, parcelRow: parcel, outcome: outcomeOf(parcelRows.length), suggestion, diagnosis };
}

const STATUS_KEYS = Object.freeze({ one: 'sites.lookupOne', several: 'sites.lookupSeveral', none: 'sites.lookupNone' });

export const lookupStatusKey = (outcome) => STATUS_KEYS[outcome] ?? STATUS_KEYS.none;

// "Vorschlag aus der nächstgelegenen amtlichen Lagebezeichnung: Am Hang · Flur · 42 m"
export function suggestionText(suggestion) {
  return message('sites.suggestion', {
    name: text(suggestion?.bezeichnung),
    type: text(suggestion?.typ),
    distance: suggestion?.entfernungMeter ?? '—',
  });
}

// The form's values as texts; an unknown area is an empty field.
export function formValuesOf(siteData) {
  return Object.fromEntries(
    SITE_DATA_FORM_FIELDS.map(({ key, kind }) => {
      const value = siteData?.[key];
      if (kind === 'number') return [key, typeof value === 'number' && Number.isFinite(value) ? String(value) : ''];
      return [key, text(value)];
    }),
  );
}

// The fields that name the parcel. The official reference and area belong to exactly that parcel.
const PARCEL_IDENTITY = ['parcelNumerator', 'parcelDenominator', 'cadastralDistrict', 'field'];

function areaOf(value) {
  const number = Number(text(value).replace(',', '.'));
  return text(value) && Number.isFinite(number) && number !== 0 ? number : null;
}

// Site data from the checked form. `suggestion` is the site data the form was filled with (the last
// lookup, or the data loaded with the find); without it the find's previous site data supplies
// the official reference, the place name's origin and the time of determination.
export function siteDataFromForm(values, { find, suggestion = null, previous = null, now = nowIso() } = {}) {
  const form = Object.fromEntries(SITE_DATA_FORM_FIELDS.map(({ key }) => [key, text(values?.[key])]));
  if (!form.parcelNumerator) throw new Error(message('sites.numeratorRequired'));
  const origin = suggestion ?? previous ?? null;
  // A corrected parcel number, Gemarkung or Flur names another parcel than the one the reference
  // and area were read for; keeping them would make the Site key point at the wrong parcel.
  const corrected = Boolean(origin) && PARCEL_IDENTITY.some((key) => form[key] !== text(origin[key]));
  return {
    schemaVersion: 1,
    country: form.country,
    countryCode: 'DE',
    federalState: form.federalState,
    administrativeRegion: form.administrativeRegion,
    district: form.district,
    municipality: form.municipality,
    cadastralDistrict: form.cadastralDistrict,
    field: form.field,
    parcelNumerator: form.parcelNumerator,
    parcelDenominator: form.parcelDenominator,
    parcelReference: corrected ? '' : text(origin?.parcelReference),
    officialAreaSquareMeters: corrected ? null : areaOf(form.officialAreaSquareMeters),
    officialDataDate: form.officialDataDate,
    locationName: form.locationName,
    latitude: coordinateNumber(find?.latitude),
    longitude: coordinateNumber(find?.longitude),
    source: SITE_DATA_SOURCE,
    sourceNameType: text(origin?.sourceNameType),
    sourceNameDistanceMeters: typeof origin?.sourceNameDistanceMeters === 'number' ? origin.sourceNameDistanceMeters : null,
    determinedAt: text(origin?.determinedAt) || now,
    updatedAt: now,
  };
}
