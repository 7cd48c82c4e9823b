// The find report workbook: escaping and cutting of cell texts, the picture label rows and anchors,
// the find date and the file name as tables; then real workbooks (0, 1, 5 and 30 pictures, hostile
// texts, 10,000 finds) checked with unzip -t, zipinfo and openpyxl, and two of them opened by
// LibreOffice, which prints them and writes both sheets as CSV with the texts unevaluated.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { xmlEscaped, xmlSafeText } from '../../www/js/formats/xml-text.js';
import { CENTRAL_FIELDS, LOCAL_FIELDS, SIGNATURES } from '../../www/js/formats/zip-records.js';
import {
  drawingRelsXml, drawingXml, formSheetXml, listSheetXml, picturePairs, picturePlacements,
} from '../../www/js/reports/report-sheets.js';
import {
  buildReportWorkbook, findDateText, finderText, parcelText, pictureLabel, reportFileName, XLSX_MIME,
} from '../../www/js/reports/report-workbook.js';

const work = mkdtempSync(join(tmpdir(), 'quarnel-report-'));
after(() => rmSync(work, { recursive: true, force: true }));

// The content of one cell of a sheet's XML: its attributes and what it holds.
function cellXml(xml, reference) {
  const match = new RegExp(`<c r="${reference}"([^>]*?)(?:/>|>(.*?)</c>)`, 's').exec(xml);
  return match ? { attributes: match[1], content: match[2] ?? '' } : null;
}
const inlineText = (cell) => /<t xml:space="preserve">(.*)<\/t>/s.exec(cell.content)?.[1] ?? '';

const LONG = 'L'.repeat(40000);

describe('cell texts', () => {
  const cases = [
    ['markup characters', '&<>"\'', '&amp;&lt;&gt;&quot;&apos;'],
    ['control and non-characters dropped', 'A\u0001B\u0008C\u000bD\u001fE\uFFFEF\uD800G', 'ABCDEFG'],
    ['tab and line feed kept, carriage return as reference', 'a\tb\nc\rd', 'a\tb\nc&#13;d'],
    ['formula-like "="', '=1+1', '=1+1'],
    ['formula-like "@"', '@SUM(A1)', '@SUM(A1)'],
    ['formula-like "+" and "-"', '+49 -5', '+49 -5'],
    ['CDATA end and emoji', ']]> 😀', ']]&gt; 😀'],
  ];
  for (const [name, input, expected] of cases) {
    test(`${name}: an inline string, never a formula`, () => {
      const { xml, cut } = formSheetXml({ objectName: input });
      const cell = cellXml(xml, 'B8');
      assert.match(cell.attributes, /t="inlineStr"/);
      assert.doesNotMatch(cell.content, /<f>|<v>/);
      assert.equal(inlineText(cell), expected);
      assert.deepEqual(cut, []);
    });
  }

  test('texts past 32,767 characters are cut there and named, on both sheets', () => {
    const form = formSheetXml({ findObjects: LONG, conditionNotes: 'kurz' });
    assert.equal(inlineText(cellXml(form.xml, 'B10')).length, 32767);
    assert.deepEqual(form.cut, [{ sheet: 'Fundmeldung', cell: 'B10' }]);
    const list = listSheetXml([{ number: 1, title: 'ok', description: LONG }, { number: 2, title: LONG }]);
    assert.equal(inlineText(cellXml(list.xml, 'F2')).length, 32767);
    assert.deepEqual(list.cut, [{ sheet: 'Fundliste', cell: 'F2' }, { sheet: 'Fundliste', cell: 'C3' }]);
    // Cut before an emoji, never through it.
    const pair = formSheetXml({ objectName: `${'x'.repeat(32766)}😀` });
    assert.equal(inlineText(cellXml(pair.xml, 'B8')), 'x'.repeat(32766));
    // Characters XML drops do not count.
    assert.deepEqual(formSheetXml({ objectName: `${'\u0001'.repeat(10)}${'y'.repeat(32767)}` }).cut, []);
  });

  test('the shared escaper: GPX and the workbook drop and escape alike', () => {
    assert.equal(xmlSafeText('a\u0000b\uFFFF'), 'ab');
    assert.equal(xmlSafeText(null), '');
    assert.equal(xmlEscaped('<a href="x">\u2028'), '&lt;a href=&quot;x&quot;&gt;&#8232;');
  });

  test('numbers only where the layout has them; anything else counts as 0', () => {
    for (const [value, expected] of [[5, '5'], ['5', '0'], [NaN, '0'], [null, '0']]) {
      assert.equal(cellXml(formSheetXml({ findCount: value }).xml, 'F14').content, `<v>${expected}</v>`);
    }
    const list = listSheetXml([{ number: 1, date: '01.02.2026', latitude: '50.000000' }]);
    assert.equal(cellXml(list.xml, 'A2').content, '<v>1</v>');
    assert.match(cellXml(list.xml, 'G2').attributes, /t="inlineStr"/);
  });
});

describe('pictures on the form', () => {
  test('five pictures: label rows 47, 64 and 81, the fifth alone on the left', () => {
    assert.deepEqual(picturePairs(5), [{ row: 47, left: 0, right: 1 }, { row: 64, left: 2, right: 3 }, { row: 81, left: 4, right: null }]);
    const labels = ['b1', 'b2', 'b3', 'b4', 'b5'];
    const { xml } = formSheetXml({}, labels);
    for (const [cell, label] of [['B47', 'b1'], ['F47', 'b2'], ['B64', 'b3'], ['F64', 'b4'], ['B81', 'b5']]) {
      assert.equal(inlineText(cellXml(xml, cell)), label, cell);
      assert.match(cellXml(xml, cell).attributes, /s="7"/);
    }
    assert.equal(cellXml(xml, 'F81'), null);
    for (const range of ['B47:D47', 'F47:H47', 'B64:D64', 'F64:H64', 'B81:D81']) assert.ok(xml.includes(`<mergeCell ref="${range}"/>`), range);
    assert.ok(!xml.includes('F81:H81'));
    assert.match(xml, /<row r="81" ht="22" customHeight="1">/);
    // Merged ranges carry their style over every cell, so borders run across the whole range.
    for (const [cell, style] of [['C2', 3], ['D2', 3], ['G2', 4], ['H13', 5], ['H15', 6], ['D47', 7], ['H64', 7]]) {
      assert.match(cellXml(xml, cell).attributes, new RegExp(`s="${style}"`), cell);
    }
  });

  test('anchors in EMU: the map, then pictures scaled into 430 × 240 px and never enlarged', () => {
    const pictures = [
      { width: 4000, height: 3000, label: 'gross' }, { width: 300, height: 200, label: 'klein' },
      { width: 1000, height: 200, label: 'breit' }, { width: 100, height: 1200, label: 'hoch' }, { width: 20, height: 10, label: 'winzig' },
    ];
    const placed = picturePlacements({ map: true, pictures });
    const emu = (px) => px * 9525;
    assert.deepEqual(placed.map(({ column, row, cx, cy }) => [column, row, cx, cy]), [
      [0, 15, emu(980), emu(555)],
      [0, 48, emu(320), emu(240)],
      [4, 48, emu(300), emu(200)],
      [0, 65, emu(430), emu(86)],
      [4, 65, emu(20), emu(240)],
      [0, 82, emu(20), emu(10)],
    ]);
    assert.deepEqual(picturePlacements({ map: false, pictures: pictures.slice(0, 1) }).map(({ row }) => row), [48]);
    const drawing = drawingXml(placed);
    assert.equal(drawing.match(/<xdr:oneCellAnchor>/g).length, 6);
    assert.ok(drawing.includes('<xdr:from><xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>48</xdr:row>'));
    assert.ok(drawing.includes(`<xdr:ext cx="${emu(320)}" cy="${emu(240)}"/>`));
    assert.ok(drawing.includes('r:embed="rId6"'));
    assert.equal(drawingRelsXml(6).match(/Target="\.\.\/media\/image\d\.jpg"/g).length, 6);
    assert.throws(() => picturePlacements({ pictures: [{ width: 0, height: 10 }] }), RangeError);
  });

  test('picture labels and file names', () => {
    for (const [args, expected] of [
      [[3, 'Münze', 2], '#3 · Münze · Bild 2'], [[1, '', 1], '#1 · Fund · Bild 1'], [[7, null, 4], '#7 · Fund · Bild 4'],
    ]) assert.equal(pictureLabel(...args), expected);
    for (const [number, expected] of [
      ['2026-001', 'Quarnel_Fundmeldung_2026-001.xlsx'], ['2026/ä 7', 'Quarnel_Fundmeldung_2026_7.xlsx'],
      ['../x', 'Quarnel_Fundmeldung__x.xlsx'], ['A_b-C', 'Quarnel_Fundmeldung_A_b-C.xlsx'],
    ]) assert.equal(reportFileName(number), expected);
  });
});

describe('form values', () => {
  test('the find date: one date, or both joined by "bis"', () => {
    for (const [from, to, expected] of [
      ['2026-04-05', '2026-04-05', '05.04.2026'], ['2026-04-05', '2026-05-06', '05.04.2026 bis 06.05.2026'],
      ['2026-04-05', '', '05.04.2026'], [null, '2026-05-06', '06.05.2026'], ['', '', ''],
    ]) {
      assert.equal(findDateText(from, to), expected);
      assert.equal(inlineText(cellXml(formSheetXml({ findDate: expected }).xml, 'B14')), expected);
    }
  });

  test('parcel and finder lines leave out what is not set', () => {
    assert.equal(parcelText({ field: '3', parcelNumerator: '12', parcelDenominator: '4' }), '3 / 12/4');
    assert.equal(parcelText({ parcelNumerator: '12' }), '12');
    assert.equal(parcelText({ field: '3', parcelNumerator: '12' }), '3 / 12');
    assert.equal(finderText({ name: 'Eva', street: 'Weg', houseNumber: '2a', postalCode: '35390', city: 'Gießen' }), 'Eva, Weg 2a, 35390 Gießen');
    assert.equal(finderText({ name: 'Eva', street: 'Weg', city: 'Gießen' }), 'Eva, Weg, Gießen');
  });
});

// ---- Real workbooks ----

const PYTHON = '/usr/bin/python3';
function toolProblem() {
  for (const tool of ['unzip', 'zipinfo', 'soffice']) {
    if (spawnSync(tool, ['-h'], { stdio: 'ignore' }).error?.code === 'ENOENT') {
      return `${tool} is not installed (scripts/setup.sh --with-tests installs it)`;
    }
  }
  const python = spawnSync(PYTHON, ['-c', 'import openpyxl, PIL'], { encoding: 'utf8' });
  if (python.status !== 0) return `${PYTHON} with openpyxl and Pillow is needed (python3-openpyxl, python3-pil): ${python.stderr || python.error}`;
  return null;
}

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { encoding: 'utf8', maxBuffer: 256 << 20, env: { ...process.env, LC_ALL: 'C.UTF-8' }, ...options });
  assert.equal(result.status, 0, `${command} ${args.join(' ')}:\n${result.stdout}\n${result.stderr}`);
  return result.stdout;
}

// JPEGs of the given sizes (one per distinct size), so each anchor can be matched to its picture.
function makeJpegs(sizes) {
  const folder = join(work, 'jpeg');
  mkdirSync(folder, { recursive: true });
  const script = `
import json, sys
from PIL import Image
for i, (w, h) in enumerate(json.loads(sys.argv[1])):
    Image.new('RGB', (w, h), ((i * 40) % 256, 120, 200)).save(f'{sys.argv[2]}/{w}x{h}.jpg', 'JPEG', quality=30)
`;
  run(PYTHON, ['-c', script, JSON.stringify(sizes), folder]);
  return (width, height) => new Uint8Array(readFileSync(join(folder, `${width}x${height}.jpg`)));
}

// openpyxl's view of each workbook: sheets, merges, sizes, page setup, styles of the cells named,
// every cell's value and type (list rows summed up past 50), the images with their anchors.
const INSPECT = `
import json, sys, warnings, openpyxl
def style(c):
    f, fl, b, a = c.font, c.fill, c.border, c.alignment
    return {'font': [f.name, f.sz, bool(f.b), bool(f.i), f.color.rgb if f.color is not None else None],
            'fill': [fl.patternType, fl.fgColor.rgb if fl.patternType else None],
            'bottom': [b.bottom.style, b.bottom.color.rgb if b.bottom.color is not None else None],
            'align': [a.horizontal, a.vertical, bool(a.wrap_text)]}
out = []
for path, samples in json.loads(sys.argv[1]):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter('always')
        wb = openpyxl.load_workbook(path)
    result = {'warnings': [str(w.message) for w in caught], 'sheets': wb.sheetnames}
    for ws in wb.worksheets:
        m = ws.page_margins
        cells = {}
        last = ws.max_row
        for row in ws.iter_rows():
            for c in row:
                if c.value is not None and (ws.title == 'Fundmeldung' or c.row <= 50 or c.row == last):
                    cells[c.coordinate] = [c.value, c.data_type]
        result[ws.title] = {
            'merged': sorted(str(r) for r in ws.merged_cells.ranges),
            'heights': {str(r): d.height for r, d in ws.row_dimensions.items() if d.height is not None},
            'heightCount': {'%g' % h: sum(1 for d in ws.row_dimensions.values() if d.height == h) for h in {d.height for d in ws.row_dimensions.values()} if h is not None},
            'widths': {k: [d.min, d.max, d.width] for k, d in ws.column_dimensions.items() if d.customWidth},
            'defaultHeight': ws.sheet_format.defaultRowHeight,
            'freeze': ws.freeze_panes, 'filter': ws.auto_filter.ref, 'maxRow': last,
            'margins': [m.left, m.right, m.top, m.bottom, m.header, m.footer],
            'setup': [ws.page_setup.paperSize, ws.page_setup.orientation, ws.page_setup.fitToWidth, ws.page_setup.fitToHeight,
                      ws.sheet_properties.pageSetUpPr.fitToPage if ws.sheet_properties.pageSetUpPr else None],
            'styles': {ref: style(ws[ref]) for ref in samples.get(ws.title, [])},
            'cells': cells,
            'images': [{'anchor': type(i.anchor).__name__, 'col': i.anchor._from.col, 'row': i.anchor._from.row,
                        'cx': i.anchor.ext.cx, 'cy': i.anchor.ext.cy, 'pixels': [i.width, i.height], 'format': i.format}
                       for i in ws._images],
        }
    out.append(result)
print(json.dumps(out))
`;
const inspect = (jobs) => JSON.parse(run(PYTHON, ['-c', INSPECT, JSON.stringify(jobs)]));

const ENTRY_ORDER = [
  '[Content_Types].xml', '_rels/.rels', 'docProps/core.xml', 'docProps/app.xml', 'xl/workbook.xml', 'xl/_rels/workbook.xml.rels',
  'xl/styles.xml', 'xl/worksheets/sheet1.xml', 'xl/worksheets/sheet2.xml', 'xl/worksheets/_rels/sheet1.xml.rels',
  'xl/drawings/drawing1.xml', 'xl/drawings/_rels/drawing1.xml.rels',
];
const BASE_MERGES = [
  'A1:H1', 'B2:D2', 'F2:H2', 'B3:D3', 'F3:H3', 'B4:D4', 'F4:H4', 'B5:D5', 'F5:H5', 'B7:D7', 'F7:H7', 'B8:H8', 'B9:H9', 'B10:H10',
  'B11:H11', 'B12:H12', 'B13:H13', 'B14:D14', 'F14:H14', 'A15:H15', 'A46:H46',
];
const BASE_HEIGHTS = { 1: 30, 8: 40, 9: 36, 10: 48, 11: 44, 12: 44, 13: 34, 15: 24, 46: 24 };
const ARIAL = (size, bold, italic, color) => ['Arial', size, bold, italic, color];
const LABEL = { font: ARIAL(10, true, false, null), fill: ['solid', 'FFE2F0D9'], bottom: ['thin', 'FFB7C5B1'], align: [null, 'top', true] };
const VALUE = { font: ARIAL(10, false, false, null), fill: [null, null], bottom: ['thin', 'FFB7C5B1'], align: [null, 'top', true] };
const SECTION = { font: ARIAL(10, true, false, null), fill: [null, null], bottom: [null, null], align: [null, 'center', true] };
const SAMPLES = {
  Fundmeldung: {
    A1: { font: ARIAL(16, true, false, null), fill: [null, null], bottom: [null, null], align: ['center', 'center', false] },
    A2: LABEL, B2: VALUE, E14: LABEL, F14: VALUE, B8: VALUE,
    F2: { font: ARIAL(10, false, true, 'FF666666'), fill: [null, null], bottom: [null, null], align: [null, 'center', true] },
    A15: SECTION, A46: SECTION,
  },
  Fundliste: {
    A1: { font: ARIAL(10, true, false, 'FFFFFFFF'), fill: ['solid', 'FF1F4E78'], bottom: [null, null], align: [null, 'center', true] },
    H1: { font: ARIAL(10, true, false, 'FFFFFFFF'), fill: ['solid', 'FF1F4E78'], bottom: [null, null], align: [null, 'center', true] },
  },
};

const REPORT = {
  number: '2026-001', utmZone: 'Gauß-Krüger Zone 3 (EPSG:31467)', utmEasting: '3478123.4', utmNorthing: '5602345.6', mapSheet: '5417',
  activityNumber: 'A-12', officialSiteNumber: '', objectName: '2 × Münze, Schnalle', period: 'Römische Zeit, Neuzeit',
  findObjects: 'Münzen', conditionNotes: 'korrodiert', terrainLocation: 'Acker, Hanglage', findDateFrom: '2026-04-05', findDateTo: '2026-04-07',
};
const SITE = {
  name: 'Am Hang', locationName: 'Auf der Höhe', district: 'Gießen', administrativeRegion: 'Gießen', municipality: 'Lich',
  cadastralDistrict: 'Lich', field: '3', parcelNumerator: '12', parcelDenominator: '4',
};
const PROFILE = { name: 'Eva Muster', street: 'Weg', houseNumber: '2a', postalCode: '35423', city: 'Lich' };
const finds = (count) => Array.from({ length: count }, (_, i) => ({
  title: `Fund ${i + 1}`, fundDate: '2026-04-05', description: `Beschreibung ${i + 1}`, yearText: '1750',
  latitude: i % 3 === 2 ? null : 50.5 + i / 1e6, longitude: i % 3 === 2 ? null : 8.9,
}));

// Pictures of distinct sizes, so each anchor tells which picture it holds.
const PICTURE_SIZES = [[4000, 3000], [300, 200], ...Array.from({ length: 28 }, (_, i) => [200 + i * 11, 150 + i * 7])];
const MAP_SIZE = [1200, 680];
let jpeg = null;

async function writeWorkbook(name, options) {
  const { blob, cut } = await buildReportWorkbook({ report: REPORT, site: SITE, profile: PROFILE, categoryName: () => 'Münzen',
    now: new Date('2026-04-08T10:11:12.345Z'), ...options });
  assert.equal(blob.type, XLSX_MIME);
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const path = join(work, `${name}.xlsx`);
  writeFileSync(path, bytes);
  return { path, bytes, cut };
}

const picturesOf = (count) => PICTURE_SIZES.slice(0, count).map(([width, height], i) => ({
  data: jpeg(width, height), width, height, label: pictureLabel(Math.floor(i / 2) + 1, `Fund ${Math.floor(i / 2) + 1}`, (i % 2) + 1),
}));

// Every local and central header: stored, UTF-8 flagged, zero DOS date and time.
function assertHeaders(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let seen = 0;
  for (let at = 0; at + 4 <= bytes.length; at += 1) {
    const signature = view.getUint32(at, true);
    const fields = signature === SIGNATURES.local ? LOCAL_FIELDS : signature === SIGNATURES.central ? CENTRAL_FIELDS : null;
    if (!fields) continue;
    if (view.getUint16(at + fields.method, true) !== 0) continue; // a signature-like run inside picture data
    assert.equal(view.getUint16(at + fields.flags, true), 0x0800);
    assert.equal(view.getUint16(at + fields.time, true), 0);
    assert.equal(view.getUint16(at + fields.date, true), 0);
    seen += 1;
  }
  return seen;
}

function assertPackage(path, bytes, mediaCount) {
  assert.match(run('unzip', ['-t', path]), /No errors detected/);
  const names = run('zipinfo', ['-1', path]).trim().split('\n');
  const media = Array.from({ length: mediaCount }, (_, i) => `xl/media/image${i + 1}.jpg`);
  assert.deepEqual(names, [...ENTRY_ORDER, ...media]);
  const lines = run('zipinfo', [path]).split('\n').filter((line) => / (xl|docProps|_rels|\[Content)/.test(line));
  assert.equal(lines.length, names.length);
  for (const line of lines) assert.match(line, / stor /, line);
  assert.ok(assertHeaders(bytes) >= 2 * names.length);
}

// The images openpyxl read, as the layout places them: [column, row, cx, cy, pixel size].
function expectedImages(map, count) {
  const images = map ? [[0, 15, 980 * 9525, 555 * 9525, MAP_SIZE]] : [];
  PICTURE_SIZES.slice(0, count).forEach(([width, height], i) => {
    const scale = Math.min(430 / width, 240 / height, 1);
    images.push([i % 2 === 0 ? 0 : 4, 48 + 17 * Math.floor(i / 2), Math.round(width * scale) * 9525, Math.round(height * scale) * 9525, [width, height]]);
  });
  return images;
}

function assertForm(sheet, { pictures, findCount }) {
  const pairs = picturePairs(pictures);
  const merges = [...BASE_MERGES];
  const heights = { ...BASE_HEIGHTS };
  for (const { row, right } of pairs) {
    merges.push(`B${row}:D${row}`);
    if (right !== null) merges.push(`F${row}:H${row}`);
    heights[row] = 22;
  }
  assert.deepEqual(sheet.merged, merges.sort());
  assert.deepEqual(sheet.heights, Object.fromEntries(Object.entries(heights).map(([row, height]) => [row, height])));
  assert.deepEqual(sheet.widths, { A: [1, 8, 18] });
  assert.equal(sheet.defaultHeight, 15);
  assert.deepEqual(sheet.margins, [0.25, 0.25, 0.35, 0.35, 0.2, 0.2]);
  assert.deepEqual(sheet.setup, [9, 'portrait', 1, 0, true]);
  for (const [ref, style] of Object.entries(SAMPLES.Fundmeldung)) assert.deepEqual(sheet.styles[ref], style, ref);
  assert.deepEqual(sheet.cells.F14, [findCount, 'n']);
  assert.deepEqual(sheet.cells.B14, ['05.04.2026 bis 07.04.2026', 's']);
  assert.deepEqual(sheet.cells.F5, ['3 / 12/4', 's']);
  assert.deepEqual(sheet.cells.B13, ['Eva Muster, Weg 2a, 35423 Lich', 's']);
  assert.deepEqual(sheet.cells.F2, ['füllt LfDH aus', 's']);
  for (const [cell, value] of Object.entries(sheet.cells)) if (cell !== 'F14') assert.equal(value[1], 's', `${cell} ${value[0]}`);
}

function assertList(sheet, findCount) {
  const last = findCount + 1;
  assert.equal(sheet.freeze, 'A2');
  assert.equal(sheet.filter, `A1:H${last}`);
  assert.equal(sheet.maxRow, last);
  assert.deepEqual(sheet.widths, Object.fromEntries('ABCDEFGH'.split('').map((c, i) => [c, [i + 1, i + 1, [6, 14, 28, 18, 18, 42, 16, 16][i]]])));
  assert.deepEqual(sheet.margins, [0.25, 0.25, 0.35, 0.35, 0.2, 0.2]);
  assert.deepEqual(sheet.heightCount, findCount ? { 24: 1, 36: findCount } : { 24: 1 });
  assert.equal(sheet.heights['1'], 24);
  for (const [ref, style] of Object.entries(SAMPLES.Fundliste)) assert.deepEqual(sheet.styles[ref], style, ref);
  assert.deepEqual(['A1', 'B1', 'C1', 'D1', 'E1', 'F1', 'G1', 'H1'].map((ref) => sheet.cells[ref][0]),
    ['Nr.', 'Funddatum', 'Fundgegenstand', 'Kategorie', 'Zeitstellung', 'Beschreibung', 'Breitengrad', 'Längengrad']);
  if (findCount === 0) return;
  assert.deepEqual(sheet.cells.A2, [1, 'n']);
  assert.deepEqual(sheet.cells.B2, ['05.04.2026', 's']);
  assert.deepEqual(sheet.cells.C2, ['Fund 1', 's']);
  assert.deepEqual(sheet.cells.D2, ['Münzen', 's']);
  assert.deepEqual(sheet.cells.E2, ['1750', 's']);
  assert.deepEqual(sheet.cells.G2, ['50.500000', 's']);
  assert.deepEqual(sheet.cells.H2, ['8.900000', 's']);
  assert.deepEqual(sheet.cells[`A${last}`], [findCount, 'n']);
  if (findCount >= 3) assert.equal(sheet.cells.G4, undefined);
}

describe('exported workbooks', () => {
  const problem = toolProblem();
  before(() => {
    // A missing tool fails here, loudly, instead of skipping the checks.
    assert.equal(problem, null, problem ?? '');
    jpeg = makeJpegs([MAP_SIZE, ...PICTURE_SIZES]);
  });

  const CASES = [
    { name: 'none', pictures: 0, finds: 1, map: true },
    { name: 'one', pictures: 1, finds: 2, map: true },
    { name: 'five', pictures: 5, finds: 3, map: true },
    { name: 'thirty', pictures: 30, finds: 15, map: true },
    { name: 'nomap', pictures: 2, finds: 0, map: false },
    { name: 'many', pictures: 0, finds: 10000, map: true },
  ];
  const written = new Map();

  test('the packages: entry order, stored, zero times; openpyxl reads layout, styles, values and images', async () => {
    for (const item of CASES) {
      const map = item.map ? { data: new Blob([jpeg(...MAP_SIZE)], { type: 'image/jpeg' }) } : null;
      const result = await writeWorkbook(item.name, { finds: finds(item.finds), map, pictures: picturesOf(item.pictures) });
      assert.deepEqual(result.cut, []);
      assertPackage(result.path, result.bytes, item.pictures + (item.map ? 1 : 0));
      written.set(item.name, result.path);
    }
    const views = inspect(CASES.map(({ name }) => [written.get(name), SAMPLES]));
    CASES.forEach((item, index) => {
      const view = views[index];
      assert.deepEqual(view.warnings, [], item.name);
      assert.deepEqual(view.sheets, ['Fundmeldung', 'Fundliste']);
      assertForm(view.Fundmeldung, { pictures: item.pictures, findCount: item.finds });
      assertList(view.Fundliste, item.finds);
      const images = view.Fundmeldung.images;
      assert.ok(images.every((image) => image.anchor === 'OneCellAnchor' && image.format === 'jpeg'), item.name);
      assert.deepEqual(images.map(({ col, row, cx, cy, pixels }) => [col, row, cx, cy, pixels]), expectedImages(item.map, item.pictures), item.name);
      assert.deepEqual(view.Fundliste.images, []);
    });
    const labels = views[2].Fundmeldung.cells;
    assert.deepEqual([labels.B47, labels.F47, labels.B81, labels.F81], [
      ['#1 · Fund 1 · Bild 1', 's'], ['#1 · Fund 1 · Bild 2', 's'], ['#3 · Fund 3 · Bild 1', 's'], undefined,
    ]);
  });

  // Texts a spreadsheet could take for formulas or markup, and characters XML cannot carry.
  const HOSTILE = {
    number: '2026/<&>', objectName: '=1+1', period: '@SUM(A1)', findObjects: 'Tom & Jerry <b>"fett"</b> \'x\'',
    conditionNotes: 'A\u0001B\u0008C\u000bD\u001fE\uFFFEF\uD800G', terrainLocation: '-2+3', mapSheet: '+49 641',
    activityNumber: ']]><x/>', officialSiteNumber: 'Münze 😀 Ø',
  };
  const HOSTILE_FINDS = [
    { title: '=HYPERLINK("http://127.0.0.1/x")', description: '@cmd|\' /C calc\'!A0', yearText: '=A1', fundDate: '2026-04-05' },
    { title: '+SUM(1)', description: LONG, yearText: '-1', fundDate: '2026-04-06', latitude: 'x', longitude: 8 },
  ];
  const CATEGORY = '=Kategorie&"x"';

  test('hostile texts stay literal texts; a 40,000-character text is cut and reported', async () => {
    const { path, bytes, cut } = await writeWorkbook('hostile', {
      report: { ...REPORT, ...HOSTILE }, finds: HOSTILE_FINDS, categoryName: () => CATEGORY, map: { data: jpeg(...MAP_SIZE) },
      pictures: [{ data: jpeg(300, 200), width: 300, height: 200, label: '=2*3 <Bild>' }],
    });
    assert.deepEqual(cut, [{ sheet: 'Fundliste', cell: 'F3' }]);
    assertPackage(path, bytes, 2);
    written.set('hostile', path);
    const [view] = inspect([[path, {}]]);
    assert.deepEqual(view.warnings, []);
    const form = view.Fundmeldung.cells;
    assert.deepEqual(form.B2, ['2026/<&>', 's']);
    assert.deepEqual(form.B8, ['=1+1', 's']);
    assert.deepEqual(form.B9, ['@SUM(A1)', 's']);
    assert.deepEqual(form.B10, ['Tom & Jerry <b>"fett"</b> \'x\'', 's']);
    assert.deepEqual(form.B11, ['ABCDEFG', 's']);
    assert.deepEqual(form.B12, ['-2+3', 's']);
    assert.deepEqual(form.H6, ['+49 641', 's']);
    assert.deepEqual(form.B7, [']]><x/>', 's']);
    assert.deepEqual(form.F7, ['Münze 😀 Ø', 's']);
    assert.deepEqual(form.B47, ['=2*3 <Bild>', 's']);
    const list = view.Fundliste.cells;
    assert.deepEqual(list.C2, [HOSTILE_FINDS[0].title, 's']);
    assert.deepEqual(list.F2, [HOSTILE_FINDS[0].description, 's']);
    assert.deepEqual(list.D2, [CATEGORY, 's']);
    assert.deepEqual(list.E3, ['-1', 's']);
    assert.equal(list.F3[0], 'L'.repeat(32767));
    assert.equal(list.G3, undefined);
  });

  test('LibreOffice prints the one-picture and the hostile workbook and writes their sheets as CSV unevaluated', () => {
    const files = ['one', 'hostile'].map((name) => written.get(name));
    assert.ok(files.every(Boolean), 'the workbooks of the tests before');
    const out = join(work, 'office');
    const profile = `-env:UserInstallation=file://${join(work, 'office-profile')}`;
    run('soffice', [profile, '--headless', '--convert-to', 'pdf', '--outdir', out, ...files], { timeout: 300000 });
    run('soffice', [profile, '--headless', '--convert-to', 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1',
      '--outdir', out, ...files], { timeout: 300000 });
    for (const name of ['one', 'hostile']) assert.equal(readFileSync(join(out, `${name}.pdf`)).subarray(0, 5).toString(), '%PDF-');
    const csv = (name, sheet) => {
      const file = join(out, `${name}-${sheet}.csv`);
      assert.ok(existsSync(file), `${file} missing; written: ${readdirSync(out).join(', ')}`);
      return parseCsv(readFileSync(file, 'utf8'));
    };
    const oneForm = csv('one', 'Fundmeldung');
    assert.equal(oneForm[0][0], 'Fundmeldung für Feldbegehungen');
    assert.deepEqual(oneForm[13].slice(0, 6), ['Datum des Fundes:', '05.04.2026 bis 07.04.2026', '', '', 'Anzahl Funde:', '2']);
    assert.equal(oneForm[46][1], '#1 · Fund 1 · Bild 1');
    assert.equal(csv('one', 'Fundliste')[2][2], 'Fund 2');

    const form = csv('hostile', 'Fundmeldung');
    assert.equal(form[1][1], '2026/<&>');
    assert.equal(form[7][1], '=1+1');
    assert.equal(form[8][1], '@SUM(A1)');
    assert.equal(form[9][1], 'Tom & Jerry <b>"fett"</b> \'x\'');
    assert.equal(form[10][1], 'ABCDEFG');
    assert.equal(form[11][1], '-2+3');
    assert.equal(form[5][7], '+49 641');
    assert.equal(form[6][5], 'Münze 😀 Ø');
    assert.equal(form[46][1], '=2*3 <Bild>');
    const list = csv('hostile', 'Fundliste');
    assert.deepEqual(list[1].slice(0, 6), ['1', '05.04.2026', HOSTILE_FINDS[0].title, CATEGORY, '=A1', HOSTILE_FINDS[0].description]);
    assert.equal(list[2][2], '+SUM(1)');
    assert.equal(list[2][5], 'L'.repeat(32767));
  });
});

// RFC 4180 fields: quoted fields may hold separators, quotes (doubled) and line breaks.
function parseCsv(text) {
  const rows = [];
  let row = [];
  let field = '';
  let quoted = false;
  for (let i = 0; i < text.length; i += 1) {
    const character = text[i];
    if (quoted) {
      if (character === '"' && text[i + 1] === '"') { field += '"'; i += 1; } else if (character === '"') quoted = false;
      else field += character;
    } else if (character === '"') quoted = true;
    else if (character === ',') { row.push(field); field = ''; } else if (character === '\n' || character === '\r') {
      if (character === '\r' && text[i + 1] === '\n') i += 1;
      row.push(field);
      rows.push(row);
      row = [];
      field = '';
    } else field += character;
  }
  if (field !== '' || row.length > 0) { row.push(field); rows.push(row); }
  return rows;
}
