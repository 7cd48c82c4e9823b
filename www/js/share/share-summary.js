// The summary line under the share form: what the PDF will hold with the current choices.
import { message, plural } from '../i18n/index.js';
import { hasCoinData, isAbsent, ownerDisplayName } from '../records/index.js';
import { ownerUncategorizedCount } from './share-selection.js';

// Coin data counts whether the find describes the coin itself or links a Coin type.
export function findHasCoinData(find) {
  return hasCoinData(find) || !isAbsent(find?.coinTypeId);
}

function picturesText(images, imageCount) {
  if (!images) return message('share.summaryNoPictures');
  if (imageCount === 'all') return message('share.summaryPicturesAll');
  return plural('share.summaryPictures', Number(imageCount));
}

// Empty when no selected find has coin data; the leading space is part of the texts.
function coinsText(selected, numista) {
  const count = selected.filter(findHasCoinData).length;
  if (!count) return '';
  return plural('share.summaryCoins', count) + message(numista ? 'share.summaryCoinsExported' : 'share.summaryCoinsEnd');
}

// One or two lines. finds (all finds) is only read when uncategorizedCount is not given: then the
// Owner's uncategorised finds of all periods are counted.
export function shareSummary({
  mode = 'owner', owner = null, finds = [], selected = [], uncategorizedCount, gps = 'none',
  images = true, imageCount = 2, numista = false,
} = {}) {
  const pictures = picturesText(images, imageCount);
  const coins = coinsText(selected, numista);
  if (mode === 'stats') return [plural('share.summaryStats', selected.length, { pictures, coins })];
  if (!owner) return [message('share.summaryNoOwner')];
  const gpsText = message(gps === 'exact' ? 'share.summaryGpsExact' : 'share.summaryGpsNone');
  const lines = [plural('share.summaryOwner', selected.length, { owner: ownerDisplayName(owner), gps: gpsText, pictures, coins })];
  const left = uncategorizedCount ?? ownerUncategorizedCount(finds, owner.id);
  if (left > 0) lines.push(plural('share.summaryUncategorized', left));
  return lines;
}
