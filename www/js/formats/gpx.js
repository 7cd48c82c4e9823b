// GPX 1.1: the files of the raw-track archive and of the track lab's export, written as text and
// read with a DOMParser. Pure; the parser is given by the caller where there is no DOMParser.
import { normalizeArchivePoints } from '../walks/track-points.js';
import { xmlEscaped as escaped, xmlSafeText } from './xml-text.js';

// Kept as part of this module's exports for the callers that take it from here.
export { xmlSafeText };

export const GPX_NAMESPACE = 'http://www.topografix.com/GPX/1/1';
// Quarnel's own extension elements (accuracy and kind of a point). Readers take them in any
// namespace, so files written under another URI read the same.
export const QUARNEL_GPX_NAMESPACE = 'https://quarnel.app/xmlns/gpx/1';
export const GPX_MIME = 'application/gpx+xml';

export const rawArchiveName = (walkId) => `Quarnel Rohtrack ${walkId}`;
export const labRawName = (walkId) => `Quarnel raw ${walkId}`;
export const labOptimizedName = (walkId) => `Quarnel optimized ${walkId}`;

// The metadata description of a Walk's file, as a reader gets it back: it tells which Walk the file
// holds, whatever its file name had to leave out.
export const walkDescription = (walkId) => `Fundgang ${xmlSafeText(walkId)}`;

// An xsd:decimal: plain digits, never an exponent (String(1e-7) is "1e-7").
function decimalText(value) {
  const text = String(value);
  if (text.indexOf('e') === -1) return text;
  const match = /^(-?)(\d)(?:\.(\d+))?e([+-]\d+)$/.exec(text);
  if (!match) return text;
  const [, sign, lead, fraction = '', exponentText] = match;
  const digits = lead + fraction;
  const exponent = Number(exponentText);
  if (exponent < 0) return `${sign}0.${'0'.repeat(-exponent - 1)}${digits}`;
  return `${sign}${digits}${'0'.repeat(exponent - fraction.length)}`;
}

// xsd:dateTime has years 0001 to 9999.
const FIRST_TIME = -62135596800000; // 0001-01-01T00:00:00.000Z
const LAST_TIME = 253402300799999; // 9999-12-31T23:59:59.999Z

// Longitudes into −180 … <180 (the same meridians); null for a latitude beyond the poles or a time
// a GPX date cannot hold: such a point is left out of the file.
function writablePosition(point) {
  if (point.latitude < -90 || point.latitude > 90 || point.time < FIRST_TIME || point.time > LAST_TIME) return null;
  let { longitude } = point;
  if (longitude < -180 || longitude >= 180) longitude = (((longitude + 180) % 360) + 360) % 360 - 180;
  return { latitude: point.latitude, longitude };
}

function trackPointXml(point) {
  const position = writablePosition(point);
  if (!position) return null;
  const parts = [`<trkpt lat="${decimalText(position.latitude)}" lon="${decimalText(position.longitude)}">`];
  if (point.altitude !== null) parts.push(`<ele>${decimalText(point.altitude)}</ele>`);
  parts.push(`<time>${new Date(point.time).toISOString()}</time><extensions>`);
  if (point.accuracy !== null) parts.push(`<quarnel:accuracy>${decimalText(point.accuracy)}</quarnel:accuracy>`);
  parts.push(`<quarnel:kind>${escaped(point.kind)}</quarnel:kind></extensions></trkpt>`);
  return parts.join('');
}

// A GPX 1.1 document of one track with one segment: the points normalised, each with its position,
// altitude, time (UTC) and Quarnel's accuracy and kind. walkId (when given) goes into the
// metadata's description. Valid against the GPX 1.1 schema whatever the texts hold.
export function gpxText(points, { name = '', walkId = null } = {}) {
  const title = name === null || name === undefined || name === '' ? '' : `<name>${escaped(name)}</name>`;
  const description = walkId === null || walkId === undefined ? '' : `<desc>${escaped(walkDescription(walkId))}</desc>`;
  const lines = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    `<gpx version="1.1" creator="Quarnel" xmlns="${GPX_NAMESPACE}" xmlns:quarnel="${QUARNEL_GPX_NAMESPACE}">`,
    `<metadata>${title}${description}</metadata>`,
    `<trk>${title}<trkseg>`,
  ];
  for (const point of normalizeArchivePoints(points)) {
    const line = trackPointXml(point);
    if (line !== null) lines.push(line);
  }
  lines.push('</trkseg></trk>', '</gpx>', '');
  return lines.join('\n');
}

export const gpxBlob = (points, options) => new Blob([gpxText(points, options)], { type: GPX_MIME });

// Where a parser puts its complaint instead of throwing: Chromium in an XHTML element, Firefox in
// one of its own namespace.
const PARSE_ERROR_NAMESPACES = ['http://www.w3.org/1999/xhtml', 'http://www.mozilla.org/newlayout/xml/parsererror.xml'];

function parseFailed(document) {
  const root = document?.documentElement;
  if (!root) return true;
  if (root.localName === 'parsererror') return true;
  // One pass over the document; a GPX may have an element of that name in a namespace of its own.
  const found = document.getElementsByTagName('parsererror');
  for (let index = 0; index < found.length; index += 1) {
    if (PARSE_ERROR_NAMESPACES.includes(found[index].namespaceURI)) return true;
  }
  return false;
}

function browserParser() {
  const Parser = globalThis.DOMParser;
  if (typeof Parser !== 'function') throw new TypeError('readGpx: no DOMParser here; pass options.parse');
  const parser = new Parser();
  return (text) => parser.parseFromString(text, 'application/xml');
}

// A point's fields from the elements below `node`, in any namespace: of each name the nearest
// one, the children before anything deeper (accuracy and kind sit inside extensions). textContent
// costs Chromium less than reaching the text node, which would need a wrapper of its own.
function collectFields(node, fields) {
  let deeper = null;
  for (let child = node.firstChild; child !== null; child = child.nextSibling) {
    if (child.nodeType !== 1) continue;
    const name = child.localName;
    if ((name === 'time' || name === 'ele' || name === 'accuracy' || name === 'kind') && fields[name] === null) {
      fields[name] = child.textContent;
    } else {
      (deeper ??= []).push(child);
    }
  }
  if (deeper !== null) for (const child of deeper) collectFields(child, fields);
  return fields;
}

// GPX times are UTC; one written without a zone is read as UTC too, not as local time.
function gpxTime(text) {
  if (text === null) return null;
  const trimmed = text.trim();
  const zoneless = !trimmed.endsWith('Z') && /T\d{2}:\d{2}(:\d{2}(\.\d+)?)?$/.test(trimmed);
  const ms = Date.parse(zoneless ? `${trimmed}Z` : trimmed);
  return Number.isFinite(ms) ? ms : null;
}

function childElement(element, name) {
  for (let child = element?.firstChild; child; child = child.nextSibling) {
    if (child.nodeType === 1 && child.localName === name) return child;
  }
  return null;
}

// The points of a GPX document (every trkpt in any namespace, normalised: one without a time is
// left out) and its metadata description (null when it has none). A text that does not parse has
// no points. options.parse(text) → Document; by default the page's DOMParser.
export function readGpx(text, { parse = browserParser() } = {}) {
  let document;
  try {
    document = parse(String(text ?? ''));
  } catch {
    return { points: [], description: null };
  }
  if (parseFailed(document)) return { points: [], description: null };
  const description = childElement(childElement(document.documentElement, 'metadata'), 'desc')?.textContent ?? null;
  const raw = [];
  const trackPoints = document.getElementsByTagNameNS('*', 'trkpt');
  for (let index = 0; index < trackPoints.length; index += 1) {
    const element = trackPoints[index];
    const fields = collectFields(element, { time: null, ele: null, accuracy: null, kind: null });
    raw.push({
      latitude: element.getAttribute('lat'),
      longitude: element.getAttribute('lon'),
      time: gpxTime(fields.time),
      altitude: fields.ele,
      accuracy: fields.accuracy,
      kind: fields.kind,
    });
  }
  return { points: normalizeArchivePoints(raw), description };
}

export const readGpxPoints = (text, options) => readGpx(text, options).points;
