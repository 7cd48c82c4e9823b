// The find report's export: map, pictures, workbook, saved through the dialog opened at the
// click. The report is marked exported only once the file was read back whole; a cancelled dialog
// changes nothing.
import { message } from '../i18n/index.js';
import { replyFeatures } from '../sites/geoportal.js';
import { saveFile } from '../ui/save-file.js';
import { drawReportMap, numberedFinds, parcelQueryUrl, parcelRings, reportFrame } from './report-map.js';
import { prepareReportPictures } from './report-pictures.js';
import { buildReportWorkbook, reportFileName, XLSX_MIME } from './report-workbook.js';

export const XLSX_FILE_TYPES = Object.freeze([
  Object.freeze({
    get description() {
      return message('reports.fileType');
    },
    accept: Object.freeze({ [XLSX_MIME]: Object.freeze(['.xlsx']) }),
  }),
]);

// The parcel's outline, or none: the map is drawn without it when the geoportal does not answer.
async function outline(site, { get, geoportalBase }) {
  if (!geoportalBase) return [];
  try {
    const reply = await get(parcelQueryUrl(geoportalBase, Number(site.latitude), Number(site.longitude)));
    return parcelRings(replyFeatures(reply), site.parcelReference);
  } catch (error) {
    console.warn('[Fundmeldung] Flurstücksumriss nicht geladen:', error?.message ?? String(error));
    return [];
  }
}

// The workbook of a report. io: { get (the host's geoportal request), geoportalBase, readImages,
// settings, categoryName }; onStatus(text) for each step. Resolves to { blob, cut }.
export async function produceReportWorkbook({ report, site, profile, finds }, io, onStatus) {
  onStatus(message('reports.mapBuilding'));
  const rings = await outline(site, io);
  const points = numberedFinds(finds);
  const frame = reportFrame({ finds: points, rings, site });
  if (!frame) throw new Error(message('reports.noMapCoordinates'));
  onStatus(message('reports.mapLoading'));
  const map = await drawReportMap({ frame, finds: points, rings });
  const pictures = await prepareReportPictures(finds, {
    readImages: io.readImages, settings: io.settings, onPicture: (n) => onStatus(message('reports.picturesPreparing', { v0: n })),
  });
  onStatus(message('reports.saving'));
  return buildReportWorkbook({ report, site, profile, finds, categoryName: io.categoryName, map: map ? { data: map } : null, pictures, now: new Date() });
}

// Opens the save dialog at once (call it from the click) and writes the workbook made after the
// choice. Resolves to { saved, cut } (saved null when the dialog was cancelled).
export async function saveReportWorkbook(parts, io, onStatus, { picker } = {}) {
  let cut = [];
  const saved = await saveFile({
    suggestedName: reportFileName(parts.report.number),
    types: XLSX_FILE_TYPES,
    data: async () => {
      const made = await produceReportWorkbook(parts, io, onStatus);
      cut = made.cut;
      return made.blob;
    },
    laterName: () => reportFileName(parts.report.number),
  }, picker ? { picker } : undefined);
  return { saved, cut };
}
