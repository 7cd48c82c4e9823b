// The report's find cards. A card is measured as a column of blocks (text lines and picture rows)
// before anything is drawn: it goes below the previous card when it fits, else on a new page, and
// a card taller than a page continues on the next one at a block boundary, so nothing is cut off.
// Pure: it draws on any document with the PDF writer's calls.
import { ascent, COLORS, drawPicture, fillAndLine, font, LEFT, lineHeight, PAGE, RIGHT } from './pdf-geometry.js';

const PADDING = 4;
const INNER_WIDTH = PAGE.contentWidth - 2 * PADDING;
const TITLE_WIDTH = 166;
const CARD_GAP = 1.5;
const CELL = Object.freeze({ height: 36, gap: 3, width: (INNER_WIDTH - 3) / 2, clearance: 1 });
const SIZES = Object.freeze({ category: 6.7, title: 11.5, number: 7, fact: 7.2, description: 7.7, note: 7 });

const space = (height) => ({ height, spacing: true });

function textBlock(points, style, color, text, draw) {
  return {
    height: lineHeight(points),
    draw(doc, y) {
      font(doc, points, style, color);
      if (draw) draw(doc, y + ascent(points));
      else doc.text(text, LEFT + PADDING, y + ascent(points));
    },
  };
}

// Label and value pairs on one line, each pair in an equal share of the width.
function factLine(pairs) {
  return textBlock(SIZES.fact, 'normal', COLORS.label, '', (doc, baseline) => {
    const share = INNER_WIDTH / Math.max(pairs.length, 1);
    pairs.forEach(({ label, value }, index) => {
      const x = LEFT + PADDING + index * share;
      font(doc, SIZES.fact, 'normal', COLORS.label);
      const labelText = label.endsWith(':') ? `${label} ` : `${label}: `;
      doc.text(labelText, x, baseline);
      const labelWidth = doc.getTextWidth(labelText);
      font(doc, SIZES.fact, 'bold', COLORS.text);
      const [value1] = doc.splitTextToSize(String(value), Math.max(share - labelWidth - 2, 10));
      doc.text(value1 ?? '', x + labelWidth, baseline);
    });
  });
}

function pictureRows(pictures) {
  const rows = [];
  for (let start = 0; start < pictures.length; start += 2) {
    const row = pictures.slice(start, start + 2);
    rows.push({
      height: CELL.height,
      draw(doc, y) {
        row.forEach((picture, index) => {
          const x = LEFT + PADDING + index * (CELL.width + CELL.gap);
          fillAndLine(doc, COLORS.cellFill, COLORS.cellLine);
          doc.setLineWidth(0.2);
          doc.rect(x, y, CELL.width, CELL.height, 'FD');
          const inner = { x: x + CELL.clearance, y: y + CELL.clearance, width: CELL.width - 2 * CELL.clearance, height: CELL.height - 2 * CELL.clearance };
          drawPicture(doc, picture, inner);
        });
      },
    });
    if (start + 2 < pictures.length) rows.push(space(CELL.gap));
  }
  return rows;
}

// The blocks of one card, top to bottom. The card's texts come prepared (translated, formatted):
// { number, coin, category, title, facts: [{label, value}], gps, coinFacts: [[{label, value}]],
//   description, coinNote, coinPictures: [picture], pictures: [picture] }.
export function cardBlocks(doc, card) {
  const blocks = [];
  if (!card.coin) {
    blocks.push(textBlock(SIZES.category, 'normal', COLORS.label, String(card.category ?? '').toLocaleUpperCase('de')));
  }
  font(doc, SIZES.title, 'bold');
  for (const line of doc.splitTextToSize(card.title, TITLE_WIDTH)) blocks.push(textBlock(SIZES.title, 'bold', COLORS.title, line));
  blocks.push(space(1.2));
  if (card.facts?.length) blocks.push(factLine(card.facts));
  if (card.gps) blocks.push(factLine([card.gps]));
  for (const pairs of card.coinFacts ?? []) blocks.push(factLine(pairs));
  if (card.description) {
    blocks.push(space(1));
    font(doc, SIZES.description);
    for (const line of doc.splitTextToSize(card.description, INNER_WIDTH)) {
      blocks.push(textBlock(SIZES.description, 'normal', COLORS.text, line));
    }
  }
  if (card.coinPictures?.length) {
    blocks.push(space(1.5), textBlock(SIZES.note, 'italic', COLORS.label, card.coinNote), space(1));
    blocks.push(...pictureRows(card.coinPictures));
  }
  if (card.pictures?.length) {
    blocks.push(space(2), ...pictureRows(card.pictures));
  }
  return blocks;
}

const blocksHeight = (blocks) => blocks.reduce((sum, block) => sum + block.height, 0);

// Splits a card's blocks into the pieces drawn on successive pages: the first piece starts at top,
// later ones at the top margin. A spacing block at the start of a piece is dropped. Each piece is
// { top, blocks, height } with its padding included.
export function cardPieces(blocks, top) {
  const pieces = [];
  let piece = { top, blocks: [], height: 2 * PADDING };
  for (const block of blocks) {
    if (piece.top + piece.height + block.height > PAGE.bottom && piece.blocks.some((b) => !b.spacing)) {
      pieces.push(piece);
      piece = { top: PAGE.margin, blocks: [], height: 2 * PADDING };
    }
    if (block.spacing && !piece.blocks.length) continue;
    piece.blocks.push(block);
    piece.height += block.height;
  }
  pieces.push(piece);
  return pieces;
}

// Draws the card at y (starting a new page when it does not fit below y) and returns where the
// next card may start.
export function drawCard(doc, card, y, { addPage }) {
  const blocks = cardBlocks(doc, card);
  const height = blocksHeight(blocks) + 2 * PADDING;
  let top = y;
  if (top + height > PAGE.bottom && top > PAGE.margin) {
    addPage();
    top = PAGE.margin;
  }
  const pieces = cardPieces(blocks, top);
  pieces.forEach((piece, index) => {
    if (index > 0) addPage();
    fillAndLine(doc, null, COLORS.cardLine);
    doc.setLineWidth(0.3);
    doc.roundedRect(LEFT, piece.top, PAGE.contentWidth, piece.height, 2.5, 2.5, 'S');
    if (index === 0) {
      font(doc, SIZES.number, 'normal', COLORS.label);
      doc.text(String(card.number), RIGHT - PADDING, piece.top + PADDING + ascent(SIZES.number), { align: 'right' });
    }
    let at = piece.top + PADDING;
    for (const block of piece.blocks) {
      block.draw?.(doc, at);
      at += block.height;
    }
  });
  const last = pieces[pieces.length - 1];
  return last.top + last.height + CARD_GAP;
}
