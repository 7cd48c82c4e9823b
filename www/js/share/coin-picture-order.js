// Which two reference pictures of a Coin type the PDF shows, and in which order.

// Reverse words first: a text naming both (an id "…-reverse" with a file "front.jpg") goes by
// the reverse. "avers" is not inside "reverse", and the obverse words never contain "revers".
const REVERSE_WORDS = ['reverse', 'revers', 'rueck', 'rück', 'back'];
const OBVERSE_WORDS = ['obverse', 'avers', 'vorder', 'front'];

function decoded(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

function sideOfText(text) {
  const lower = decoded(text).normalize('NFC').toLowerCase();
  if (REVERSE_WORDS.some((word) => lower.includes(word))) return 'reverse';
  if (OBVERSE_WORDS.some((word) => lower.includes(word))) return 'obverse';
  return null;
}

// 'reverse', 'obverse' or null when nothing names the side. A role of exactly one side decides;
// otherwise the role, id, file name and source address are read for the words of either side.
export function coinPictureSide(record) {
  const role = typeof record?.role === 'string' ? record.role.trim().toLowerCase() : '';
  if (role === 'reverse' || role === 'obverse') return role;
  const texts = [record?.role, record?.id, record?.filename ?? record?.fileName, record?.sourceUrl]
    .filter((value) => typeof value === 'string' || typeof value === 'number')
    .map(String);
  return sideOfText(texts.join(' '));
}

// Picture data is a Blob held in the row (rows of other stores are read into one first) or a data
// address.
export function hasCoinPictureData(record) {
  if (typeof Blob !== 'undefined' && record?.blob instanceof Blob) return record.blob.size > 0;
  return typeof record?.dataUrl === 'string' && record.dataUrl.startsWith('data:image/');
}

const orderOf = (record) => {
  const order = Number(record?.order);
  return Number.isFinite(order) ? order : 0;
};

function compareIds(a, b) {
  const left = String(a?.id ?? '');
  const right = String(b?.id ?? '');
  if (left === right) return 0;
  return left < right ? -1 : 1;
}

// At most two pictures. preferred is the stored picture order: 'obverse-reverse' puts the obverse
// first, anything else the reverse. Without any recognisable side the pictures are taken to be
// stored obverse first, so a reverse-first preference swaps the first two.
export function orderCoinPictures(records, preferred) {
  const pictures = (records ?? []).filter(hasCoinPictureData)
    .sort((a, b) => orderOf(a) - orderOf(b) || compareIds(a, b));
  const obverseFirst = preferred === 'obverse-reverse';
  const sides = pictures.map(coinPictureSide);
  if (sides.some(Boolean)) {
    const rank = (side) => (side === null ? 2 : (side === 'obverse') === obverseFirst ? 0 : 1);
    return pictures.map((picture, index) => ({ picture, rank: rank(sides[index]), index }))
      .sort((a, b) => a.rank - b.rank || a.index - b.index)
      .slice(0, 2)
      .map((entry) => entry.picture);
  }
  if (!obverseFirst && pictures.length >= 2) [pictures[0], pictures[1]] = [pictures[1], pictures[0]];
  return pictures.slice(0, 2);
}
