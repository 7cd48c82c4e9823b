// Names of the PDF files the program suggests, and the file type the save dialog offers.
import { message } from '../i18n/index.js';
import { isAbsent } from '../records/index.js';

// Letters whose mark is part of the letter (no decomposition), so NFD alone would lose them.
const SPECIAL_LETTERS = {
  ß: 'ss', ẞ: 'SS', ł: 'l', Ł: 'L', đ: 'd', Đ: 'D', ø: 'o', Ø: 'O', æ: 'ae', Æ: 'AE', œ: 'oe', Œ: 'OE',
  þ: 'th', Þ: 'Th', ð: 'd', Ð: 'D', ı: 'i', ħ: 'h', Ħ: 'H',
};
const MAX_PART = 70;

// A part of a file name in plain ASCII: accents dropped, every other run of characters outside
// letters, digits, "_" and "-" becomes one "_". Underscores at the ends are trimmed, as the part
// is joined to others with "_"; a name of only foreign script becomes "".
export function asciiNamePart(text) {
  if (isAbsent(text)) return '';
  const plain = String(text)
    .replace(/[ßẞłŁđĐøØæÆœŒþÞðÐıħĦ]/g, (letter) => SPECIAL_LETTERS[letter])
    .normalize('NFD')
    .replace(/\p{M}+/gu, '')
    .replace(/[^A-Za-z0-9_-]+/g, '_')
    .replace(/^_+|_+$/g, '');
  return plain.slice(0, MAX_PART).replace(/_+$/, '');
}

// YYYY-MM-DD of the UTC day.
export function utcDate(today = new Date()) {
  return today.toISOString().slice(0, 10);
}

const SUGGESTED_PREFIX = { share: 'Quarnel_PDF_', coinLabels: 'quarnel-muenzetiketten-', findComplex: 'Quarnel_Fundkomplex_' };

// The name the save dialog proposes when it opens at the click.
export function suggestedPdfName(kind, today = new Date()) {
  const prefix = SUGGESTED_PREFIX[kind];
  if (!prefix) throw new Error(`Unknown PDF kind: ${kind}`);
  return `${prefix}${utcDate(today)}.pdf`;
}

// The period as part of a file name: the year, the month, "{from}_bis_{to}" or "Alle_Funde".
function periodNamePart({ period, from, to, today }) {
  if (period === 'year') return String(today.getFullYear());
  if (period === 'month') return `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}`;
  if (period === 'custom') {
    const start = asciiNamePart(from);
    const end = asciiNamePart(to);
    if (start || end) return `${start || 'Start'}_bis_${end || 'Heute'}`;
  }
  return 'Alle_Funde';
}

// The name proposed when the document is finished and no file was chosen at the click. An Owner
// whose name has no Latin letters or digits is left out of the name rather than leaving "__".
export function shareFileName({ mode = 'owner', ownerName = '', period = 'all', from = '', to = '', today = new Date() } = {}) {
  const parts = mode === 'stats' ? ['Quarnel_Statistik'] : ['Quarnel_Paechter', asciiNamePart(ownerName)];
  parts.push(periodNamePart({ period, from, to, today }), utcDate(today));
  return `${parts.filter(Boolean).join('_')}.pdf`;
}

// The description is read when the dialog opens, so it follows the current language.
export const PDF_FILE_TYPES = Object.freeze([
  Object.freeze({
    get description() {
      return message('share.fileType');
    },
    accept: Object.freeze({ 'application/pdf': Object.freeze(['.pdf']) }),
  }),
]);
