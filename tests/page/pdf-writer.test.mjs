// The PDF writer over the real jsPDF and the real font build: names in Polish, Czech, Greek,
// Cyrillic and Japanese come back as text whatever the interface language, checked with poppler's
// pdfinfo, pdffonts and pdftotext; the library loaded once, a failed font load tried again.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import * as jspdf from 'jspdf';
import { createI18n } from '../../www/js/i18n/engine.js';
import { germanText } from '../../www/js/i18n/index.js';
import { CATALOG } from '../../www/js/locales/catalog.js';
import { createPdfWriter, fontFileBase64, PDF_FONT_FILES, pdfBytes } from '../../www/js/formats/pdf-writer.js';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const NAMES = 'Łukasz Dvořák Ελληνικά Кириллица 日本語';
const PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

const work = mkdtempSync(join(tmpdir(), 'quarnel-pdf-'));
after(() => rmSync(work, { recursive: true, force: true }));

// The fonts of a build: QUARNEL_PDF_FONT_DIR, else the setup script's build, else made here with
// the same script the build runs.
function fontDir() {
  const candidates = [process.env.QUARNEL_PDF_FONT_DIR, join(root, 'build', 'font-assets', 'data', 'fonts')];
  const found = candidates.find((dir) => dir && existsSync(join(dir, 'QuarnelUnicode-Bold.ttf.gz')));
  if (found) return found;
  const made = join(work, 'fonts');
  execFileSync('/usr/bin/python3', [join(root, 'scripts', 'build-pdf-fonts.py'), made], { stdio: 'ignore' });
  return made;
}

let fonts;
before(() => {
  const dir = fontDir();
  fonts = new Map(Object.values(PDF_FONT_FILES).map(({ url }) => [url, readFileSync(join(dir, url.split('/').pop()))]));
});

function writer({ loadLibrary = async () => jspdf, loadAsset = async (url) => fonts.get(url) } = {}) {
  return createPdfWriter({ loadLibrary, loadAsset });
}

function withLanguage(code, run) {
  const store = new Map([['quarnel.language', code]]);
  const storage = { getItem: (key) => store.get(key) ?? null, setItem: (key, value) => store.set(key, value) };
  const previous = globalThis.QuarnelI18n;
  globalThis.QuarnelI18n = createI18n(CATALOG, { storage, preferredLanguages: () => [], reload: () => {} });
  return Promise.resolve().then(run).finally(() => { globalThis.QuarnelI18n = previous; });
}

const poppler = (tool, ...args) => execFileSync(tool, args, { encoding: 'utf8' });

// Every call the report code uses, on two pages.
function drawSample(doc) {
  doc.setFont('helvetica', 'bold');
  doc.setFontSize(16);
  doc.setTextColor(20, 40, 60);
  doc.text(NAMES, 15, 20);
  doc.setFont('helvetica', 'normal');
  doc.setFontSize(10);
  doc.setTextColor(80);
  const lines = doc.splitTextToSize(`${NAMES} `.repeat(6), 120);
  assert.ok(lines.length > 1, 'a long text is split into lines');
  doc.text(lines, 15, 30);
  doc.text('rechts', 195, 80, { align: 'right' });
  doc.text('Mitte', 105, 90, { align: 'center' });
  assert.ok(doc.getTextWidth('Dvořák') > 5 && doc.getTextWidth('Dvořák') < 30);
  doc.setDrawColor(200);
  doc.setFillColor(230, 240, 250);
  doc.line(15, 100, 195, 100);
  doc.rect(15, 105, 40, 20, 'F');
  doc.roundedRect(60, 105, 40, 20, 3, 3, 'FD');
  doc.circle(130, 115, 8, 'F');
  doc.addImage(PIXEL, 'PNG', 150, 105, 20, 20, undefined, 'FAST');
  doc.addPage();
  doc.setFont('helvetica', 'italic');
  doc.text('Seite zwei: Žluťoučký kůň', 15, 20);
  doc.setFont('helvetica', 'bolditalic');
  doc.text('日本語の名前', 15, 30);
}

describe('documents', () => {
  for (const language of ['de', 'en', 'ja']) {
    test(`every name comes back as text with a ${language} interface`, () => withLanguage(language, async () => {
      const doc = await writer().newDocument({ title: 'Quarnel – Prüfbericht' });
      drawSample(doc);
      const file = join(work, `sample-${language}.pdf`);
      writeFileSync(file, pdfBytes(doc));

      const info = poppler('pdfinfo', file);
      assert.match(info, /^Title:\s+Quarnel – Prüfbericht$/m);
      assert.match(info, /^Creator:\s+Quarnel$/m);
      assert.match(info, /^Pages:\s+2$/m);
      assert.match(info, /^Page size:\s+595\.2\d x 841\.8\d pts \(A4\)$/m);

      const text = poppler('pdftotext', '-enc', 'UTF-8', file, '-').replace(/\s+/g, ' ');
      for (const expected of [NAMES, 'Žluťoučký kůň', '日本語の名前', 'rechts', 'Mitte']) assert.ok(text.includes(expected), `${expected} in ${text}`);

      // Only the Unicode family, embedded, with a Unicode map; no standard Helvetica.
      const fontRows = poppler('pdffonts', file).split('\n').slice(2).filter(Boolean);
      assert.ok(fontRows.length >= 2, fontRows.join('\n'));
      // Columns: name, type, encoding, embedded, subset, Unicode map.
      for (const row of fontRows) assert.match(row, /^QuarnelUnicode\S*\s+CID TrueType\s+Identity-H\s+yes\s+\S+\s+yes\s/);
    }));
  }

  test('page contents are compressed', async () => {
    const doc = await writer().newDocument();
    doc.text('Ab', 10, 10);
    const raw = Buffer.from(pdfBytes(doc)).toString('latin1');
    assert.ok(raw.includes('/FlateDecode'));
    assert.ok(!raw.includes('(Ab)'));
  });
});

describe('loading', () => {
  test('font data is unpacked only when it is gzipped', async () => {
    const plain = new Uint8Array([0x00, 0x01, 0x00, 0x00, 0x1f, 0x8b, 0xff, 0x41]);
    const expected = Buffer.from(plain).toString('base64');
    assert.equal(await fontFileBase64(plain), expected);
    assert.equal(await fontFileBase64(gzipSync(plain)), expected);
    assert.equal(await fontFileBase64(gzipSync(plain).buffer.slice(0)), expected);
  });

  test('the library is loaded once; exports during the load wait for it', async () => {
    let loads = 0;
    const pdf = writer({ loadLibrary: async () => { loads += 1; await new Promise((resolve) => setTimeout(resolve, 5)); return jspdf; } });
    const docs = await Promise.all([pdf.newDocument(), pdf.newDocument()]);
    await pdf.newDocument();
    assert.equal(loads, 1);
    assert.notEqual(docs[0], docs[1]);
  });

  test('a failed library load gives its message and is tried again', async () => {
    const cases = [
      { name: 'unreachable', load: async () => { throw new Error('404'); }, key: 'pdf.libraryUnreachable' },
      { name: 'no writer in it', load: async () => ({}), key: 'pdf.libraryMissing' },
    ];
    for (const { name, load, key } of cases) {
      let calls = 0;
      const pdf = writer({ loadLibrary: async () => { calls += 1; return calls === 1 ? load() : jspdf; } });
      await assert.rejects(pdf.newDocument(), { message: germanText(key) }, name);
      assert.ok(await pdf.newDocument(), name);
      assert.equal(calls, 2, name);
    }
  });

  test('a failed font load is forgotten and tried again', async () => {
    const requests = [];
    let fail = true;
    const pdf = writer({
      loadAsset: async (url) => {
        requests.push(url);
        if (fail && url.endsWith('Bold.ttf.gz')) throw new Error('status 404');
        return fonts.get(url);
      },
    });
    await assert.rejects(pdf.newDocument(), { message: germanText('pdf.libraryMissing') });
    fail = false;
    const doc = await pdf.newDocument();
    doc.setFont('helvetica', 'bold');
    doc.text('Łukasz', 10, 10);
    assert.ok(pdfBytes(doc).length > 1000);
    await pdf.newDocument();
    assert.deepEqual(requests.sort(), [
      'data/fonts/QuarnelUnicode-Bold.ttf.gz', 'data/fonts/QuarnelUnicode-Bold.ttf.gz',
      'data/fonts/QuarnelUnicode-Regular.ttf.gz', 'data/fonts/QuarnelUnicode-Regular.ttf.gz',
    ]);
  });
});

describe('interface font', () => {
  // A page with a root element, the font list and FontFace as the engine has them.
  function fakePage() {
    const page = { added: [], faces: [] };
    const properties = new Map();
    page.root = {
      lang: '',
      style: {
        removeProperty: (name) => properties.delete(name),
        set fontFamily(value) { properties.set('font-family', value); },
        get fontFamily() { return properties.get('font-family') ?? ''; },
      },
    };
    const saved = { document: globalThis.document, FontFace: globalThis.FontFace, getComputedStyle: globalThis.getComputedStyle };
    globalThis.document = { fonts: { add: (face) => page.added.push(face) }, documentElement: page.root };
    globalThis.FontFace = class {
      constructor(family, bytes) { Object.assign(this, { family, bytes }); page.faces.push(this); }
      async load() { return this; }
    };
    globalThis.getComputedStyle = () => ({ fontFamily: '"Segoe UI", sans-serif' });
    page.restore = () => Object.assign(globalThis, saved);
    return page;
  }

  test('Japanese uses the Regular font, unpacked and loaded once; other languages keep the page fonts; a failed load is tried again', async () => {
    const { useInterfaceFont } = await import('../../www/js/pdf/interface-font.js');
    const page = fakePage();
    try {
      let fail = true;
      const requests = [];
      const loadAsset = async (url) => {
        requests.push(url);
        if (fail) throw new Error('status 404');
        return fonts.get(url);
      };
      page.root.lang = 'ja';
      assert.equal(await useInterfaceFont('ja', { root: page.root, loadAsset }), false);
      assert.equal(page.root.style.fontFamily, '');
      fail = false;
      assert.equal(await useInterfaceFont('ja', { root: page.root, loadAsset }), true);
      assert.equal(await useInterfaceFont('ja', { root: page.root, loadAsset }), true);
      assert.equal(page.root.style.fontFamily, '"QuarnelUnicode", "Segoe UI", sans-serif');
      assert.deepEqual(requests, Array(2).fill('data/fonts/QuarnelUnicode-Regular.ttf.gz'));
      assert.equal(page.added.length, 1);
      const bytes = page.faces[0].bytes;
      assert.deepEqual([...bytes.subarray(0, 4)], [0x00, 0x01, 0x00, 0x00], 'TrueType, unpacked');

      page.root.lang = 'de';
      assert.equal(await useInterfaceFont('de', { root: page.root, loadAsset }), false);
      assert.equal(page.root.style.fontFamily, '');
      assert.equal(requests.length, 2);
    } finally {
      page.restore();
    }
  });
});
