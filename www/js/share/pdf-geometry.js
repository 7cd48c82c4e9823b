// The A4 page of the find report: margins, colours and the small drawing helpers every part of the
// layout shares. Pure: it draws on any document with the PDF writer's calls.

export const PAGE = Object.freeze({ width: 210, height: 297, margin: 9, contentWidth: 192, bottom: 288 });
export const LEFT = PAGE.margin;
export const RIGHT = PAGE.margin + PAGE.contentWidth;

export const COLORS = Object.freeze({
  brand: [89, 99, 110],
  title: [31, 41, 51],
  subject: [93, 104, 115],
  rule: [221, 226, 230],
  text: [31, 41, 51],
  label: [102, 114, 125],
  boxFill: [246, 248, 249],
  boxLine: [226, 231, 234],
  barTrack: [237, 240, 242],
  bar: [70, 82, 93],
  cardLine: [223, 228, 231],
  cellFill: [247, 248, 249],
  cellLine: [225, 229, 232],
  grey: [136, 136, 136],
});

const MM_PER_POINT = 25.4 / 72;

// The height one line of text of a size takes, with the usual leading.
export const lineHeight = (points) => points * MM_PER_POINT * 1.25;
// From a line's top to its baseline.
export const ascent = (points) => points * MM_PER_POINT * 0.9;

export function font(doc, points, style = 'normal', color = COLORS.text) {
  doc.setFont('helvetica', style);
  doc.setFontSize(points);
  doc.setTextColor(...color);
}

export function fillAndLine(doc, fill, line) {
  if (fill) doc.setFillColor(...fill);
  if (line) doc.setDrawColor(...line);
}

// A picture of width × height pixels, fitted into a box and centred.
export function fitInto(width, height, box) {
  const scale = Math.min(box.width / width, box.height / height);
  const w = width * scale;
  const h = height * scale;
  return { x: box.x + (box.width - w) / 2, y: box.y + (box.height - h) / 2, width: w, height: h };
}

// A picture prepared for the PDF: JPEG or PNG bytes, their size in pixels and, for pictures that
// appear more than once, the name the writer keeps a single copy under.
export function drawPicture(doc, picture, box) {
  const place = fitInto(picture.width, picture.height, box);
  doc.addImage(picture.bytes, picture.format ?? 'JPEG', place.x, place.y, place.width, place.height, picture.alias, 'FAST');
}
