// The find report's pages: the head and overview of page 1 with its count panels, the map page and
// the cards. Everything it prints comes prepared in the report (see report-model.js); this module
// only places it. Pure: it draws on any document with the PDF writer's calls.
import { drawCard } from './pdf-cards.js';
import { ascent, COLORS, drawPicture, fillAndLine, font, LEFT, PAGE, RIGHT } from './pdf-geometry.js';

const BOX = Object.freeze({ height: 20, gap: 3, radius: 2 });
const PANEL = Object.freeze({ gap: 5, width: (PAGE.contentWidth - 5) / 2, head: 13, row: 7, more: 5 });

function drawHead(doc, report) {
  font(doc, 9, 'bold', COLORS.brand);
  doc.text(report.brand, LEFT, 18);
  font(doc, 24, 'bold', COLORS.title);
  doc.text(report.title, LEFT, 31);
  font(doc, 12, 'normal', COLORS.subject);
  doc.text(doc.splitTextToSize(report.subject, PAGE.contentWidth)[0] ?? '', LEFT, 39);
  font(doc, 9, 'normal', COLORS.subject);
  doc.text(report.meta, LEFT, 49);
  doc.setDrawColor(...COLORS.rule);
  doc.setLineWidth(0.3);
  doc.line(LEFT, 54, RIGHT, 54);
}

function drawBoxes(doc, boxes, top) {
  const width = (PAGE.contentWidth - (boxes.length - 1) * BOX.gap) / boxes.length;
  boxes.forEach(({ label, value }, index) => {
    const x = LEFT + index * (width + BOX.gap);
    fillAndLine(doc, COLORS.boxFill, COLORS.boxLine);
    doc.setLineWidth(0.3);
    doc.roundedRect(x, top, width, BOX.height, BOX.radius, BOX.radius, 'FD');
    font(doc, 7.5, 'normal', COLORS.label);
    doc.text(label, x + 3, top + 6);
    font(doc, 15, 'bold', COLORS.title);
    doc.text(String(value), x + 3, top + 15);
  });
  return top + BOX.height;
}

export const panelHeight = (panel) => PANEL.head + panel.rows.length * PANEL.row + (panel.more ? PANEL.more : 0);

function drawPanel(doc, panel, x, top) {
  const height = panelHeight(panel);
  fillAndLine(doc, COLORS.boxFill, COLORS.boxLine);
  doc.setLineWidth(0.3);
  doc.roundedRect(x, top, PANEL.width, height, BOX.radius, BOX.radius, 'FD');
  font(doc, 8.5, 'bold', COLORS.title);
  doc.text(panel.title, x + 4, top + 7);
  const track = PANEL.width - 8;
  const largest = Math.max(1, ...panel.rows.map((row) => row.count));
  panel.rows.forEach((row, index) => {
    const rowTop = top + 10 + index * PANEL.row;
    font(doc, 7, 'normal', COLORS.text);
    doc.text(doc.splitTextToSize(row.label, track - 12)[0] ?? '', x + 4, rowTop + 2.6);
    doc.text(String(row.count), x + 4 + track, rowTop + 2.6, { align: 'right' });
    doc.setFillColor(...COLORS.barTrack);
    doc.rect(x + 4, rowTop + 3.6, track, 2, 'F');
    doc.setFillColor(...COLORS.bar);
    doc.rect(x + 4, rowTop + 3.6, Math.max(2, (track * row.count) / largest), 2, 'F');
  });
  if (panel.more) {
    font(doc, 7, 'italic', COLORS.label);
    doc.text(panel.more, x + 4, top + 10 + panel.rows.length * PANEL.row + 2.6);
  }
}

// Two panels per row; a row that would pass the page's foot starts a new page.
function drawPanels(doc, panels, top, addPage) {
  let y = top;
  for (let start = 0; start < panels.length; start += 2) {
    const row = panels.slice(start, start + 2);
    const height = Math.max(...row.map(panelHeight));
    if (y + height > PAGE.bottom) {
      addPage();
      y = PAGE.margin;
    }
    row.forEach((panel, index) => drawPanel(doc, panel, LEFT + index * (PANEL.width + PANEL.gap), y));
    y += height + PANEL.gap;
  }
  return y;
}

// The year key right-aligned beside the map's heading: dots and labels.
function drawYearLegend(doc, entries, baseline) {
  font(doc, 6.3, 'normal', COLORS.text);
  const widths = entries.map((entry) => 3.2 + 1 + doc.getTextWidth(entry.text) + 3);
  let x = RIGHT - widths.reduce((sum, width) => sum + width, 0) + 3;
  entries.forEach((entry, index) => {
    doc.setFillColor(entry.color);
    doc.circle(x + 1.6, baseline - 1.1, 1.6, 'F');
    doc.setTextColor(...(entry.grey ? COLORS.grey : COLORS.text));
    doc.text(entry.text, x + 4.2, baseline);
    x += widths[index];
  });
}

const LEGEND = Object.freeze({ columns: 3, row: 5, symbol: 4.5, head: 6, source: 5 });

function categoryLegendHeight(categories) {
  return LEGEND.head + Math.ceil(categories.length / LEGEND.columns) * LEGEND.row + LEGEND.source;
}

function drawMapPage(doc, map) {
  const headBaseline = PAGE.margin + 6;
  font(doc, 15, 'bold', COLORS.title);
  doc.text(map.title, LEFT, headBaseline);
  drawYearLegend(doc, map.years, headBaseline);
  const top = headBaseline + 4;
  const legendHeight = categoryLegendHeight(map.categories);
  const room = { x: LEFT, y: top, width: PAGE.contentWidth, height: PAGE.bottom - legendHeight - top - 2 };
  const scale = Math.min(room.width / map.picture.width, room.height / map.picture.height);
  const frame = { width: map.picture.width * scale, height: map.picture.height * scale };
  frame.x = LEFT + (PAGE.contentWidth - frame.width) / 2;
  frame.y = top;
  drawPicture(doc, map.picture, frame);
  doc.setDrawColor(...COLORS.cellLine);
  doc.setLineWidth(0.2);
  doc.rect(frame.x, frame.y, frame.width, frame.height, 'S');

  let y = frame.y + frame.height + 5;
  font(doc, 8.5, 'bold', COLORS.title);
  doc.text(map.legendTitle, LEFT, y);
  y += 2;
  const columnWidth = PAGE.contentWidth / LEGEND.columns;
  map.categories.forEach((category, index) => {
    const x = LEFT + (index % LEGEND.columns) * columnWidth;
    const rowTop = y + Math.floor(index / LEGEND.columns) * LEGEND.row;
    if (category.symbol) drawPicture(doc, category.symbol, { x, y: rowTop, width: LEGEND.symbol, height: LEGEND.symbol });
    font(doc, 6.7, 'normal', COLORS.text);
    doc.text(doc.splitTextToSize(category.name, columnWidth - LEGEND.symbol - 3)[0] ?? '', x + LEGEND.symbol + 1.5, rowTop + 3.2);
  });
  y += Math.ceil(map.categories.length / LEGEND.columns) * LEGEND.row + 3;
  font(doc, 6.5, 'normal', COLORS.label);
  doc.text(map.source, LEFT, y);
}

// Draws the whole report into doc (a fresh document with one page). onCard(done, total) is told
// after each card.
export function drawReport(doc, report, { onCard = () => {} } = {}) {
  const addPage = () => doc.addPage('a4', 'portrait');
  drawHead(doc, report);
  font(doc, 14, 'bold', COLORS.title);
  doc.text(report.overviewTitle, LEFT, 62);
  let y = drawBoxes(doc, report.boxes, 66) + 6;
  y = drawPanels(doc, report.panels, y, addPage);
  if (report.coinLine) {
    if (y + 4 > PAGE.bottom) {
      addPage();
      y = PAGE.margin;
    }
    font(doc, 7.5, 'normal', COLORS.label);
    doc.text(report.coinLine, LEFT, y + ascent(7.5) - 2);
  }
  if (report.map) {
    addPage();
    drawMapPage(doc, report.map);
  }
  addPage();
  font(doc, 15, 'bold', COLORS.title);
  doc.text(report.findsTitle, LEFT, PAGE.margin + 6);
  y = PAGE.margin + 10;
  report.cards.forEach((card, index) => {
    y = drawCard(doc, card, y, { addPage });
    onCard(index + 1, report.cards.length);
  });
}
