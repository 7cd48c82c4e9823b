// Requests to the feature services of Geoportal Hessen and the reading of their replies. The page
// builds the complete address; the host only fetches it (and refuses any other host), so the
// request function is handed in and tests can answer it themselves.
import { message } from '../i18n/index.js';
import { logText } from '../records/index.js';

const METERS_PER_DEGREE = 111320;

// Which feature collection answers what, and how far around the find it is asked: the parcel,
// its zoning and its administrative units right at the point, place names in a wider circle.
export const GEOPORTAL_REQUESTS = Object.freeze({
  parcels: Object.freeze({ service: '710', collection: 'cp:CadastralParcel', radius: 20, limit: 20 }),
  zonings: Object.freeze({ service: '710', collection: 'cp:CadastralZoning', radius: 20, limit: 50 }),
  units: Object.freeze({ service: '727', collection: 'au:AdministrativeUnit', radius: 20, limit: 50 }),
  names: Object.freeze({ service: '714', collection: 'gn:NamedPlace', radius: 250, limit: 100 }),
});

// "minLng,minLat,maxLng,maxLat" of a square of ±radius metres around the point. String(n) writes
// the shortest text that reads back as the same number, so the box is exact and short.
export function bboxText(lat, lng, radius) {
  const latHalf = radius / METERS_PER_DEGREE;
  const lngHalf = radius / (METERS_PER_DEGREE * Math.cos((lat * Math.PI) / 180));
  return [lng - lngHalf, lat - latHalf, lng + lngHalf, lat + latHalf].map((n) => String(n)).join(',');
}

// The collection name keeps its colon: a colon is a valid path character, and it is how the
// geoportal names its collections in its own links.
export function geoportalUrl(base, request, lat, lng) {
  const root = String(base ?? '').replace(/\/+$/, '');
  const bbox = encodeURIComponent(bboxText(lat, lng, request.radius));
  return `${root}/spatial-objects/${request.service}/collections/${request.collection}/items?f=json&bbox=${bbox}&limit=${request.limit}`;
}

// Scheme, host and port of the geoportal from the configuration the host injects. Without a host
// the base is empty and the host refuses the request, rather than the page guessing an address.
export function geoportalBase(config) {
  const host = typeof config?.geoportalHost === 'string' ? config.geoportalHost.trim() : '';
  if (!host) return '';
  const port = config.geoportalPort;
  return port === undefined || port === null || port === '' ? `https://${host}` : `https://${host}:${port}`;
}

function checkStatus(reply) {
  const status = reply?.status;
  if (!(Number.isInteger(status) && status >= 200 && status <= 299)) throw new Error(message('sites.httpStatus', { status }));
}

const featuresOf = (data) => (data && Array.isArray(data.features) ? data.features : []);

// The host hands over the body parsed when it was JSON, else as text; either way the features.
export function replyFeatures(reply) {
  checkStatus(reply);
  const data = typeof reply.data === 'string' ? JSON.parse(reply.data) : reply.data;
  return featuresOf(data);
}

// The parcel check reads more strictly and says what came instead of GeoJSON: an error page of the
// geoportal is shown by its beginning, a broken document by the parser's complaint.
export function parcelCheckFeatures(reply) {
  checkStatus(reply);
  let data = reply.data;
  if (typeof data === 'string') {
    const text = data.trim();
    if (!text.startsWith('{') && !text.startsWith('[')) {
      throw new Error(message('sites.geoportalReply', { text: text.slice(0, 240) }));
    }
    try {
      data = JSON.parse(text);
    } catch (error) {
      throw new Error(message('sites.invalidGeoJson', { error: error?.message || String(error) }));
    }
  }
  return featuresOf(data);
}

async function ask(get, url) {
  const reply = await get(url);
  return { features: replyFeatures(reply), status: reply.status };
}

// Parcel, zoning and administrative units together (each is needed), then the place names, whose
// failure only costs the suggestion. Statuses are kept for the diagnosis.
export async function queryGeoportal({ lat, lng, base, get }) {
  const url = (request) => geoportalUrl(base, request, lat, lng);
  let parcels;
  let zonings;
  let units;
  try {
    [parcels, zonings, units] = await Promise.all([
      ask(get, url(GEOPORTAL_REQUESTS.parcels)),
      ask(get, url(GEOPORTAL_REQUESTS.zonings)),
      ask(get, url(GEOPORTAL_REQUESTS.units)),
    ]);
  } catch (error) {
    throw new Error(message('sites.lookupFailed', { error: error?.message || logText(error) }));
  }
  let names = { features: [], status: null };
  try {
    names = await ask(get, url(GEOPORTAL_REQUESTS.names));
  } catch {
    // Tolerated: the diagnosis shows the names' status as null and no name is suggested.
  }
  return {
    features: { parcels: parcels.features, zonings: zonings.features, units: units.features, names: names.features },
    status: {
      flurstueck: parcels.status,
      katasterbezirke: zonings.status,
      verwaltung: units.status,
      lagebezeichnungen: names.status,
    },
  };
}
