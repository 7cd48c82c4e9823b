// Whether a find is of precious metal, and why.
import { message } from '../i18n/index.js';
import { getCoinData } from './coin-records.js';
import { isAbsent } from './records.js';

// A word beginning with one of the metals; only ASCII letters, digits and "_" count as word
// characters before it, so "Weißgold" matches and "Rotgold" does not.
const METAL_WORD = /(?:^|[^A-Za-z0-9_])((?:gold|silver|silber|billon|electrum|elektrum|platinum|platin|palladium)[\p{L}\p{N}_]*)/iu;

function preciousText(find) {
  const material = getCoinData(find)?.material;
  return [find?.title, find?.description, material].map((part) => (isAbsent(part) ? '' : String(part))).join(' ');
}

// The reason a find counts as precious metal, or "" when it does not.
export function preciousReason(find) {
  const text = preciousText(find);
  const word = METAL_WORD.exec(text);
  if (word) {
    if (/(?:^|[^A-Za-z0-9_])billon/i.test(text)) return 'Billon';
    const material = getCoinData(find)?.material;
    if (!isAbsent(material) && METAL_WORD.test(String(material))) return String(material).trim();
    return word[1];
  }
  return find?.preciousMetal === true ? message('find.preciousManual') : '';
}

export function isPreciousFund(find) {
  return find?.preciousMetal === true || METAL_WORD.test(preciousText(find));
}
