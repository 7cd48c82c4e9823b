// The find report as an XLSX workbook: the office's form filled from the report, its Site and the
// reporting profile, the map and the find pictures on it, and the list of the report's Finds. The
// package is a plain stored ZIP, so the page writes it without a spreadsheet library.
import { buildZip } from '../formats/zip-build.js';
import {
  appPropertiesXml, contentTypesXml, corePropertiesXml, drawingRelsXml, drawingXml, formSheetXml, listSheetXml,
  picturePlacements, rootRelsXml, sheet1RelsXml, stylesXml, workbookRelsXml, workbookXml,
} from './report-sheets.js';

export const XLSX_MIME = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

const textOf = (value) => (value === null || value === undefined ? '' : String(value).trim());

// "Quarnel_Fundmeldung_2026-001.xlsx": anything but ASCII letters, digits, "_" and "-" becomes "_",
// so the number is a safe file name on every system.
export function reportFileName(number) {
  return `Quarnel_Fundmeldung_${String(number ?? '').replace(/[^A-Za-z0-9_-]+/g, '_')}.xlsx`;
}

export function pictureLabel(findNumber, title, n) {
  return `#${findNumber} · ${textOf(title) || 'Fund'} · Bild ${n}`;
}

// YYYY-MM-DD (optionally with a time) as DD.MM.YYYY; any other text as it is.
export function germanDate(value) {
  const text = textOf(value);
  const match = /^(\d{4})-(\d{2})-(\d{2})(?:$|T)/.exec(text);
  return match ? `${match[3]}.${match[2]}.${match[1]}` : text;
}

// The find date of the form: one date when from and to agree or only one is known, else both.
export function findDateText(from, to) {
  const first = germanDate(from);
  const last = germanDate(to);
  if (!first || !last || first === last) return first || last;
  return `${first} bis ${last}`;
}

// Field and parcel number as the office writes them: "12 / 34/5".
export function parcelText(site) {
  const parcel = [textOf(site?.parcelNumerator), textOf(site?.parcelDenominator)].filter(Boolean).join('/');
  return [textOf(site?.field), parcel].filter(Boolean).join(' / ');
}

// The finder's name and address in one line: name, street with house number, postal code and city.
export function finderText(profile) {
  const street = [textOf(profile?.street), textOf(profile?.houseNumber)].filter(Boolean).join(' ');
  const place = [textOf(profile?.postalCode), textOf(profile?.city)].filter(Boolean).join(' ');
  return [textOf(profile?.name), street, place].filter(Boolean).join(', ');
}

export function formValues({ report, site, profile, findCount }) {
  const r = report ?? {};
  const s = site ?? {};
  return {
    number: textOf(r.number),
    district: textOf(s.district),
    administrativeRegion: textOf(s.administrativeRegion),
    municipality: textOf(s.municipality),
    cadastralDistrict: textOf(s.cadastralDistrict),
    locationName: textOf(s.locationName) || textOf(s.name),
    parcel: parcelText(s),
    utmZone: textOf(r.utmZone),
    easting: textOf(r.utmEasting),
    northing: textOf(r.utmNorthing),
    mapSheet: textOf(r.mapSheet),
    activityNumber: textOf(r.activityNumber),
    officialSiteNumber: textOf(r.officialSiteNumber),
    objectName: r.objectName ?? '',
    period: r.period ?? '',
    findObjects: r.findObjects ?? '',
    conditionNotes: r.conditionNotes ?? '',
    terrainLocation: r.terrainLocation ?? '',
    finder: finderText(profile),
    findDate: findDateText(r.findDateFrom, r.findDateTo),
    findCount,
  };
}

// A coordinate with six decimals, or nothing when the Find has no usable position.
function coordinateTexts(find) {
  const number = (value) => (value === null || value === undefined || value === '' ? NaN : Number(value));
  const latitude = number(find?.latitude);
  const longitude = number(find?.longitude);
  if (!Number.isFinite(latitude) || !Number.isFinite(longitude)) return { latitude: '', longitude: '' };
  return { latitude: latitude.toFixed(6), longitude: longitude.toFixed(6) };
}

export function listRows(finds, categoryName = () => '') {
  return finds.map((find, index) => ({
    number: index + 1,
    date: germanDate(find?.fundDate),
    title: find?.title ?? '',
    category: categoryName(find) ?? '',
    yearText: find?.yearText ?? '',
    description: find?.description ?? '',
    ...coordinateTexts(find),
  }));
}

// The package's entries in their fixed order, with the cells whose text had to be cut.
export function reportEntries({ report, site, profile, finds = [], categoryName, map = null, pictures = [], now }) {
  const form = formSheetXml(formValues({ report, site, profile, findCount: finds.length }), pictures.map((picture) => picture.label ?? ''));
  const list = listSheetXml(listRows(finds, categoryName));
  const placements = picturePlacements({ map: Boolean(map), pictures });
  const media = [...(map ? [map.data] : []), ...pictures.map((picture) => picture.data)];
  const entries = [
    { name: '[Content_Types].xml', data: contentTypesXml() },
    { name: '_rels/.rels', data: rootRelsXml() },
    { name: 'docProps/core.xml', data: corePropertiesXml(now) },
    { name: 'docProps/app.xml', data: appPropertiesXml() },
    { name: 'xl/workbook.xml', data: workbookXml() },
    { name: 'xl/_rels/workbook.xml.rels', data: workbookRelsXml() },
    { name: 'xl/styles.xml', data: stylesXml() },
    { name: 'xl/worksheets/sheet1.xml', data: form.xml },
    { name: 'xl/worksheets/sheet2.xml', data: list.xml },
    { name: 'xl/worksheets/_rels/sheet1.xml.rels', data: sheet1RelsXml() },
    { name: 'xl/drawings/drawing1.xml', data: drawingXml(placements) },
    { name: 'xl/drawings/_rels/drawing1.xml.rels', data: drawingRelsXml(media.length) },
    ...media.map((data, index) => ({ name: `xl/media/image${index + 1}.jpg`, data })),
  ];
  return { entries, cut: [...form.cut, ...list.cut] };
}

// finds: the report's Finds in the find store's order (numbered 1… in it); categoryName(find): the
// shown category; map: { data } (JPEG) or null; pictures: [{ data, width, height, label }] (JPEG);
// now: the export time. → { blob, cut } with cut = [{ sheet, cell }] of texts shortened to fit.
export async function buildReportWorkbook({ report, site, profile, finds = [], categoryName, map = null, pictures = [], now = new Date() }) {
  const { entries, cut } = reportEntries({ report, site, profile, finds, categoryName, map, pictures, now });
  const zip = await buildZip(entries);
  return { blob: new Blob([zip], { type: XLSX_MIME }), cut };
}
