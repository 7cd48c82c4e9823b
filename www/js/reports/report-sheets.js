// The parts of the find report workbook (the office's form "Fundmeldung für Feldbegehungen" and
// the list of finds) as XML texts. The form's wording stays German in every language: it is the
// monument office's form. Pure; report-workbook.js fills and packs them.
import { xmlEscaped } from '../formats/xml-text.js';
import { createSheetWriter } from './sheet-cells.js';

export const FORM_SHEET = 'Fundmeldung';
export const LIST_SHEET = 'Fundliste';

const MAIN_NS = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
const REL_NS = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const PACKAGE_REL_NS = 'http://schemas.openxmlformats.org/package/2006/relationships';
const XML_HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
const TYPE = 'application/vnd.openxmlformats-officedocument';

// Cell styles (indexes into cellXfs of styles.xml).
export const STYLE = Object.freeze({ plain: 0, title: 1, label: 2, value: 3, hint: 4, longText: 5, section: 6, pictureLabel: 7, listHeader: 8 });

// Where the pictures go on the form: the map below row 15, the find pictures in pairs from row 47.
export const MAP_ANCHOR_ROW = 15;
export const MAP_SIZE = Object.freeze({ width: 980, height: 555 });
export const FIRST_PICTURE_LABEL_ROW = 47;
export const PICTURE_PAIR_ROWS = 17;
export const PICTURE_BOX = Object.freeze({ width: 430, height: 240 });
export const EMU_PER_PIXEL = 9525;

const MARGINS = '<pageMargins left="0.25" right="0.25" top="0.35" bottom="0.35" header="0.2" footer="0.2"/>';

export function contentTypesXml() {
  const sheet = `${TYPE}.spreadsheetml.worksheet+xml`;
  return `${XML_HEAD}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">`
    + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    + '<Default Extension="xml" ContentType="application/xml"/>'
    + '<Default Extension="jpg" ContentType="image/jpeg"/>'
    + `<Override PartName="/xl/workbook.xml" ContentType="${TYPE}.spreadsheetml.sheet.main+xml"/>`
    + `<Override PartName="/xl/worksheets/sheet1.xml" ContentType="${sheet}"/>`
    + `<Override PartName="/xl/worksheets/sheet2.xml" ContentType="${sheet}"/>`
    + `<Override PartName="/xl/styles.xml" ContentType="${TYPE}.spreadsheetml.styles+xml"/>`
    + `<Override PartName="/xl/drawings/drawing1.xml" ContentType="${TYPE}.drawing+xml"/>`
    + '<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>'
    + `<Override PartName="/docProps/app.xml" ContentType="${TYPE}.extended-properties+xml"/>`
    + '</Types>';
}

const relationships = (list) => `${XML_HEAD}<Relationships xmlns="${PACKAGE_REL_NS}">`
  + list.map(([id, type, target]) => `<Relationship Id="${id}" Type="${type}" Target="${xmlEscaped(target)}"/>`).join('')
  + '</Relationships>';

export const rootRelsXml = () => relationships([
  ['rId1', `${REL_NS}/officeDocument`, 'xl/workbook.xml'],
  ['rId2', 'http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties', 'docProps/core.xml'],
  ['rId3', `${REL_NS}/extended-properties`, 'docProps/app.xml'],
]);

// W3CDTF wants whole seconds in UTC.
function w3cTime(now) {
  const date = now instanceof Date ? now : new Date(now);
  if (Number.isNaN(date.getTime())) throw new RangeError('The export time is not a valid date.');
  return date.toISOString().replace(/\.\d{3}Z$/, 'Z');
}

export function corePropertiesXml(now) {
  const time = w3cTime(now);
  return `${XML_HEAD}<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties"`
    + ' xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/"'
    + ' xmlns:dcmitype="http://purl.org/dc/dcmitype/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">'
    + '<dc:creator>Quarnel</dc:creator><cp:lastModifiedBy>Quarnel</cp:lastModifiedBy>'
    + `<dcterms:created xsi:type="dcterms:W3CDTF">${time}</dcterms:created>`
    + `<dcterms:modified xsi:type="dcterms:W3CDTF">${time}</dcterms:modified>`
    + '</cp:coreProperties>';
}

export const appPropertiesXml = () => `${XML_HEAD}<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"`
  + ' xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"><Application>Quarnel</Application></Properties>';

// Full calculation on load: the workbook has no formulas now, but a program that adds some finds
// no stale cached values.
export const workbookXml = () => `${XML_HEAD}<workbook xmlns="${MAIN_NS}" xmlns:r="${REL_NS}">`
  + `<sheets><sheet name="${FORM_SHEET}" sheetId="1" r:id="rId1"/><sheet name="${LIST_SHEET}" sheetId="2" r:id="rId2"/></sheets>`
  + '<calcPr calcId="191029" fullCalcOnLoad="1"/></workbook>';

export const workbookRelsXml = () => relationships([
  ['rId1', `${REL_NS}/worksheet`, 'worksheets/sheet1.xml'],
  ['rId2', `${REL_NS}/worksheet`, 'worksheets/sheet2.xml'],
  ['rId3', `${REL_NS}/styles`, 'styles.xml'],
]);

export const sheet1RelsXml = () => relationships([['rId1', `${REL_NS}/drawing`, '../drawings/drawing1.xml']]);

const font = (style, size, color = '') => `<font>${style}<sz val="${size}"/>${color ? `<color rgb="${color}"/>` : ''}<name val="Arial"/><family val="2"/></font>`;
const solid = (color) => `<fill><patternFill patternType="solid"><fgColor rgb="${color}"/><bgColor indexed="64"/></patternFill></fill>`;
const TOP_WRAP = '<alignment vertical="top" wrapText="1"/>';
const CENTER_WRAP = '<alignment vertical="center" wrapText="1"/>';
const xf = (fontId, fillId, borderId, alignment = '') => `<xf numFmtId="0" fontId="${fontId}" fillId="${fillId}" borderId="${borderId}" xfId="0"`
  + `${fontId ? ' applyFont="1"' : ''}${fillId ? ' applyFill="1"' : ''}${borderId ? ' applyBorder="1"' : ''}`
  + (alignment ? ` applyAlignment="1">${alignment}</xf>` : '/>');

export function stylesXml() {
  const fonts = [
    font('', 10), font('<b/>', 16), font('<b/>', 10), font('<i/>', 10, 'FF666666'), font('<b/>', 10, 'FFFFFFFF'),
  ];
  const fills = ['<fill><patternFill patternType="none"/></fill>', '<fill><patternFill patternType="gray125"/></fill>',
    solid('FFE2F0D9'), solid('FF1F4E78')];
  const borders = ['<border><left/><right/><top/><bottom/><diagonal/></border>',
    '<border><left/><right/><top/><bottom style="thin"><color rgb="FFB7C5B1"/></bottom><diagonal/></border>'];
  const cellXfs = [
    xf(0, 0, 0),
    xf(1, 0, 0, '<alignment horizontal="center" vertical="center"/>'),
    xf(2, 2, 1, TOP_WRAP),
    xf(0, 0, 1, TOP_WRAP),
    xf(3, 0, 0, CENTER_WRAP),
    xf(0, 0, 1, TOP_WRAP),
    xf(2, 0, 0, CENTER_WRAP),
    xf(2, 0, 0, CENTER_WRAP),
    xf(4, 3, 0, CENTER_WRAP),
  ];
  return `${XML_HEAD}<styleSheet xmlns="${MAIN_NS}">`
    + `<fonts count="${fonts.length}">${fonts.join('')}</fonts>`
    + `<fills count="${fills.length}">${fills.join('')}</fills>`
    + `<borders count="${borders.length}">${borders.join('')}</borders>`
    + '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
    + `<cellXfs count="${cellXfs.length}">${cellXfs.join('')}</cellXfs>`
    + '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>'
    + '</styleSheet>';
}

// The label rows of the find pictures: pairs side by side, each pair 17 rows below the last.
// → [{ row, left, right }] with indexes into the pictures (right null for a lone last picture).
export function picturePairs(count) {
  const pairs = [];
  for (let left = 0; left < count; left += 2) {
    pairs.push({ row: FIRST_PICTURE_LABEL_ROW + PICTURE_PAIR_ROWS * (left / 2), left, right: left + 1 < count ? left + 1 : null });
  }
  return pairs;
}

// form: the values of the form (texts, findCount a number); labels: the find pictures' labels.
// → { xml, cut } with cut the cells whose text was too long.
export function formSheetXml(form, labels = []) {
  const sheet = createSheetWriter(FORM_SHEET);
  const merges = [];
  const { label, value, longText } = STYLE;
  // A value over several columns: the text in the first, the style carried across the rest.
  const spread = (from, to, text, style, write = sheet.text) => {
    write(from, text, style);
    for (let code = from.charCodeAt(0) + 1; code <= to.charCodeAt(0); code += 1) sheet.blank(String.fromCharCode(code), style);
    merges.push(`${from}${sheet.rowNumber()}:${to}${sheet.rowNumber()}`);
  };
  const pair = (row, leftLabel, leftValue, rightLabel, rightValue, { rightStyle = value } = {}) => {
    sheet.row(row);
    sheet.text('A', leftLabel, label);
    spread('B', 'D', leftValue, value);
    sheet.text('E', rightLabel, label);
    spread('F', 'H', rightValue, rightStyle);
  };
  const long = (row, height, text, content) => {
    sheet.row(row, { height });
    sheet.text('A', text, label);
    spread('B', 'H', content, longText);
  };
  const v = (key) => form?.[key] ?? '';

  sheet.row(1, { height: 30 });
  spread('A', 'H', 'Fundmeldung für Feldbegehungen', STYLE.title);
  pair(2, 'Meldenummer:', v('number'), 'LfDH-Fst.-Nr.:', 'füllt LfDH aus', { rightStyle: STYLE.hint });
  pair(3, 'Landkreis:', v('district'), 'Regierungsbezirk:', v('administrativeRegion'));
  pair(4, 'Gemeinde:', v('municipality'), 'Gemarkung:', v('cadastralDistrict'));
  pair(5, 'Flurname:', v('locationName'), 'Flurstück/Nr.:', v('parcel'));
  sheet.row(6);
  sheet.text('A', 'Koordinatensystem:', label);
  sheet.text('B', v('utmZone'), value);
  sheet.text('C', 'Rechtswert:', label);
  sheet.text('D', v('easting'), value);
  sheet.text('E', 'Hochwert:', label);
  sheet.text('F', v('northing'), value);
  sheet.text('G', 'Blatt-Nr. TK 25:', label);
  sheet.text('H', v('mapSheet'), value);
  pair(7, 'Laufende Aktivitätsnummer:', v('activityNumber'), 'Laufende Fundstellennummer:', v('officialSiteNumber'));
  const longRows = [
    [8, 40, 'Objekt:', 'objectName'], [9, 36, 'Zeitstellung:', 'period'], [10, 48, 'Fundgegenstand:', 'findObjects'],
    [11, 44, 'Bemerkungen zum Fundzustand:', 'conditionNotes'], [12, 44, 'Lage der Fundstelle im Gelände:', 'terrainLocation'],
    [13, 34, 'Name, Adresse des Finders:', 'finder'],
  ];
  for (const [row, height, text, key] of longRows) {
    long(row, height, text, v(key));
  }
  sheet.row(14);
  sheet.text('A', 'Datum des Fundes:', label);
  spread('B', 'D', v('findDate'), value);
  sheet.text('E', 'Anzahl Funde:', label);
  spread('F', 'H', form?.findCount, value, sheet.number);
  sheet.row(15, { height: 24 });
  spread('A', 'H', 'Lage der Fundstelle im Kartenausschnitt:', STYLE.section);
  sheet.row(46, { height: 24 });
  spread('A', 'H', 'Skizze der Lage einzelner Fundkonzentrationen oder Verfärbungen – Fundbilder:', STYLE.section);
  for (const { row, left, right } of picturePairs(labels.length)) {
    sheet.row(row, { height: 22 });
    spread('B', 'D', labels[left], STYLE.pictureLabel);
    if (right !== null) spread('F', 'H', labels[right], STYLE.pictureLabel);
  }

  const xml = `${XML_HEAD}<worksheet xmlns="${MAIN_NS}" xmlns:r="${REL_NS}">`
    + '<sheetPr><pageSetUpPr fitToPage="1"/></sheetPr>'
    + `<dimension ref="A1:H${sheet.lastRow()}"/>`
    + '<sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews>'
    + '<sheetFormatPr defaultRowHeight="15" customHeight="1"/>'
    + '<cols><col min="1" max="8" width="18" customWidth="1"/></cols>'
    + `<sheetData>${sheet.xml()}</sheetData>`
    + `<mergeCells count="${merges.length}">${merges.map((ref) => `<mergeCell ref="${ref}"/>`).join('')}</mergeCells>`
    + MARGINS
    + '<pageSetup paperSize="9" orientation="portrait" fitToWidth="1" fitToHeight="0"/>'
    + '<drawing r:id="rId1"/></worksheet>';
  return { xml, cut: sheet.cut };
}

export const LIST_HEADER = Object.freeze(['Nr.', 'Funddatum', 'Fundgegenstand', 'Kategorie', 'Zeitstellung', 'Beschreibung', 'Breitengrad', 'Längengrad']);
export const LIST_WIDTHS = Object.freeze([6, 14, 28, 18, 18, 42, 16, 16]);

// rows: [{ number, date, title, category, yearText, description, latitude, longitude }] with the
// number numeric and the rest texts. → { xml, cut }.
export function listSheetXml(rows) {
  const sheet = createSheetWriter(LIST_SHEET);
  const columns = 'ABCDEFGH';
  sheet.row(1, { height: 24 });
  LIST_HEADER.forEach((text, index) => sheet.text(columns[index], text, STYLE.listHeader));
  rows.forEach((entry, index) => {
    sheet.row(index + 2, { height: 36 });
    sheet.number('A', entry.number);
    sheet.text('B', entry.date);
    sheet.text('C', entry.title, STYLE.longText);
    sheet.text('D', entry.category);
    sheet.text('E', entry.yearText);
    sheet.text('F', entry.description, STYLE.longText);
    sheet.text('G', entry.latitude);
    sheet.text('H', entry.longitude);
  });
  const last = rows.length + 1;
  const xml = `${XML_HEAD}<worksheet xmlns="${MAIN_NS}" xmlns:r="${REL_NS}">`
    + `<dimension ref="A1:H${last}"/>`
    + '<sheetViews><sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/>'
    + '<selection pane="bottomLeft" activeCell="A2" sqref="A2"/></sheetView></sheetViews>'
    + '<sheetFormatPr defaultRowHeight="15"/>'
    + `<cols>${LIST_WIDTHS.map((width, index) => `<col min="${index + 1}" max="${index + 1}" width="${width}" customWidth="1"/>`).join('')}</cols>`
    + `<sheetData>${sheet.xml()}</sheetData>`
    + `<autoFilter ref="A1:H${last}"/>`
    + MARGINS
    + '</worksheet>';
  return { xml, cut: sheet.cut };
}

// A find picture's size on the form: fitted into 430 × 240 px, never enlarged.
export function fittedSize(width, height) {
  if (!(width > 0 && height > 0 && Number.isFinite(width) && Number.isFinite(height))) {
    throw new RangeError('A report picture needs a positive width and height.');
  }
  const scale = Math.min(PICTURE_BOX.width / width, PICTURE_BOX.height / height, 1);
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

// Where each picture sits, in drawing order (the map first when there is one, then the find
// pictures): zero-based column and row of its top-left cell and its size in pixels and EMU.
// pictures: [{ width, height, label }].
export function picturePlacements({ map = false, pictures = [] }) {
  const placements = [];
  const place = (column, row, { width, height }, name) => placements.push({
    column, row, width, height, cx: width * EMU_PER_PIXEL, cy: height * EMU_PER_PIXEL, name,
  });
  if (map) place(0, MAP_ANCHOR_ROW, MAP_SIZE, 'Kartenausschnitt');
  for (const { row, left, right } of picturePairs(pictures.length)) {
    for (const [index, column] of [[left, 0], [right, 4]]) {
      if (index === null) continue;
      const picture = pictures[index];
      place(column, row + 1, fittedSize(picture.width, picture.height), picture.label ?? '');
    }
  }
  return placements;
}

const DRAWING_NS = 'http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing';
const A_NS = 'http://schemas.openxmlformats.org/drawingml/2006/main';

// One one-cell anchor per placement; picture n (from 1) is relationship rId{n}.
export function drawingXml(placements) {
  const anchors = placements.map(({ column, row, cx, cy, name }, index) => {
    const n = index + 1;
    return '<xdr:oneCellAnchor>'
      + `<xdr:from><xdr:col>${column}</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>${row}</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>`
      + `<xdr:ext cx="${cx}" cy="${cy}"/>`
      + `<xdr:pic><xdr:nvPicPr><xdr:cNvPr id="${n + 1}" name="Bild ${n}" descr="${xmlEscaped(name)}"/>`
      + '<xdr:cNvPicPr><a:picLocks noChangeAspect="1"/></xdr:cNvPicPr></xdr:nvPicPr>'
      + `<xdr:blipFill><a:blip r:embed="rId${n}"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>`
      + `<xdr:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="${cx}" cy="${cy}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr>`
      + '</xdr:pic><xdr:clientData/></xdr:oneCellAnchor>';
  });
  return `${XML_HEAD}<xdr:wsDr xmlns:xdr="${DRAWING_NS}" xmlns:a="${A_NS}" xmlns:r="${REL_NS}">${anchors.join('')}</xdr:wsDr>`;
}

export const drawingRelsXml = (count) => relationships(Array.from({ length: count }, (_, index) => (
  [`rId${index + 1}`, `${REL_NS}/image`, `../media/image${index + 1}.jpg`])));
