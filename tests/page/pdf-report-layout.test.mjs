// The find report's layout over the real jsPDF: every box, picture and text line stays above the
// page's foot (288 mm), cards taller than a page continue on the next one with nothing left out,
// a card that does not fit starts a new page, and a panel row that would pass the foot moves on.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { jsPDF } from 'jspdf';
import { cardPieces, drawCard } from '../../www/js/share/pdf-cards.js';
import { PAGE } from '../../www/js/share/pdf-geometry.js';
import { drawReport } from '../../www/js/share/pdf-report.js';

// A 2 × 2 white JPEG: enough for the writer to place.
const JPEG = Uint8Array.from(Buffer.from(
  '/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP//////////////////////////////////////////////////////////////////////////////////////wgALCAABAAEBAREA/8QAFBABAAAAAAAAAAAAAAAAAAAAAP/aAAgBAQABPxA=',
  'base64',
));
const picture = (index) => ({ bytes: JPEG, width: 600, height: 450, alias: `p${index}` });

// A document whose drawing calls are recorded with the page they land on and their lowest point.
function recordingDocument() {
  const doc = new jsPDF({ unit: 'mm', format: 'a4', compress: true });
  const marks = [];
  const page = () => doc.getCurrentPageInfo().pageNumber;
  const wrap = (name, bottomOf) => {
    const original = doc[name].bind(doc);
    doc[name] = (...args) => {
      marks.push({ call: name, page: page(), bottom: bottomOf(...args), args });
      return original(...args);
    };
  };
  wrap('rect', (x, y, w, h) => y + h);
  wrap('roundedRect', (x, y, w, h) => y + h);
  wrap('addImage', (data, format, x, y, w, h) => y + h);
  wrap('text', (text, x, y) => y);
  return { doc, marks };
}

const longText = (lines) => Array.from({ length: lines }, (_, i) => `Zeile ${i + 1}: Beschreibung der Fundumstände, Bodenart und Tiefe.`).join('\n');

function card(overrides = {}) {
  return {
    number: 1, coin: false, category: 'Knöpfe', title: 'Uniformknopf', facts: [{ label: 'Gefunden', value: '01.05.2024' }],
    description: '', pictures: [], coinPictures: [], coinNote: 'Münz-Referenzbilder aus Stammdaten – nicht Originalfund', ...overrides,
  };
}

describe('cards', () => {
  const cases = [
    { name: '7 pictures', card: card({ pictures: Array.from({ length: 7 }, (_, i) => picture(i)) }), pictures: 7 },
    { name: '30 pictures', card: card({ pictures: Array.from({ length: 30 }, (_, i) => picture(i)) }), pictures: 30 },
    { name: 'a two-page description', card: card({ description: longText(130) }), lines: 130 },
    { name: 'a long description and 20 pictures', card: card({ description: longText(60), pictures: Array.from({ length: 20 }, (_, i) => picture(i)) }), pictures: 20, lines: 60 },
  ];
  for (const { name, card: model, pictures = 0, lines = 0 } of cases) {
    test(`${name}: nothing below the foot, nothing left out`, () => {
      const { doc, marks } = recordingDocument();
      let y = 200;
      const addPage = () => doc.addPage('a4', 'portrait');
      y = drawCard(doc, model, y, { addPage });
      for (const mark of marks) assert.ok(mark.bottom <= PAGE.bottom + 1e-6, `${mark.call} reaches ${mark.bottom} mm on page ${mark.page}`);
      assert.equal(marks.filter((mark) => mark.call === 'addImage').length, pictures);
      const drawnLines = marks.filter((mark) => mark.call === 'text' && /^Zeile \d+:/.test(mark.args[0])).map((mark) => mark.args[0]);
      assert.equal(drawnLines.length, lines);
      assert.deepEqual(drawnLines.map((line) => Number(/^Zeile (\d+)/.exec(line)[1])), Array.from({ length: lines }, (_, i) => i + 1));
      assert.ok(y <= PAGE.bottom + 1.5 + 1e-6);
    });
  }

  test('a card that does not fit below the previous one starts a new page at the top margin', () => {
    const { doc, marks } = recordingDocument();
    drawCard(doc, card({ pictures: Array.from({ length: 4 }, (_, i) => picture(i)) }), 250, { addPage: () => doc.addPage() });
    const outline = marks.find((mark) => mark.call === 'roundedRect');
    assert.equal(outline.page, 2);
    assert.equal(outline.args[1], PAGE.margin);
    assert.equal(marks.filter((mark) => mark.call === 'roundedRect').length, 1);
  });

  test('a card that fits stays on the page, right below the previous one', () => {
    const { doc, marks } = recordingDocument();
    const next = drawCard(doc, card(), 40, { addPage: () => doc.addPage() });
    const outline = marks.find((mark) => mark.call === 'roundedRect');
    assert.deepEqual([outline.page, outline.args[1]], [1, 40]);
    assert.ok(next > 40 && next < 80);
  });

  test('continued pieces start at the top margin and never begin with spacing', () => {
    const blocks = [{ height: 100 }, { height: 2, spacing: true }, { height: 100 }, { height: 100 }];
    const pieces = cardPieces(blocks, 50);
    assert.deepEqual(pieces.map((piece) => piece.top), [50, PAGE.margin]);
    assert.equal(pieces[1].blocks[0].spacing, undefined);
    assert.ok(pieces.every((piece) => piece.top + piece.height <= PAGE.bottom));
  });
});

describe('the whole report', () => {
  function report(overrides = {}) {
    const panel = (title, rows) => ({ title, rows: Array.from({ length: rows }, (_, i) => ({ label: `Eintrag ${i}`, count: rows - i })), more: null });
    return {
      brand: 'QUARNEL', title: 'Fundstatistik', subject: 'Eigene Statistik', meta: '3 Funde · Alle Funde · Erstellt: 01.01.2026',
      overviewTitle: 'Übersicht',
      boxes: [{ label: 'Funde', value: 3 }, { label: 'Kategorien', value: 2 }, { label: 'Ältestes Jahr', value: 1700 }, { label: 'Jüngstes Jahr', value: '–' }],
      panels: [panel('Funde nach Kategorie', 9), panel('Geschichtsepoche der Münzen', 9), panel('Währung der Münzen', 9), { ...panel('Emittent der Münzen', 9), more: '+ 4 weitere' }],
      coinLine: '12 Münzfunde · 5 Münztypen',
      map: null,
      findsTitle: 'Funde',
      cards: [card({ number: 1 }), card({ number: 2, coin: true, title: 'Münze 1 Kreuzer' })],
      ...overrides,
    };
  }

  test('four full panels stay above the foot on the first two pages', () => {
    const { doc, marks } = recordingDocument();
    drawReport(doc, report());
    for (const mark of marks) assert.ok(mark.bottom <= PAGE.bottom + 1e-6, `${mark.call} at ${mark.bottom}`);
    const panels = marks.filter((mark) => mark.call === 'roundedRect' && Math.abs(mark.args[2] - (PAGE.contentWidth - 5) / 2) < 1e-6);
    assert.equal(panels.length, 4);
    assert.ok(panels.every((mark) => mark.page <= 2));
  });

  test('without a map the cards follow the overview on their own page; with one the map page comes between', () => {
    const count = (withMap) => {
      const { doc } = recordingDocument();
      const map = withMap ? {
        title: 'Fundkarte', years: [{ color: '#6f0000', text: '1700' }, { color: '#888888', text: 'ohne Jahr', grey: true }],
        picture: { bytes: JPEG, width: 1900, height: 2500 }, legendTitle: 'Kategorien', categories: [{ name: 'Knöpfe', symbol: null }],
        source: 'Kartengrundlage: Esri World Imagery',
      } : null;
      drawReport(doc, report({ panels: [], coinLine: null, map }));
      return doc.getNumberOfPages();
    };
    assert.deepEqual([count(false), count(true)], [2, 3]);
  });
});
