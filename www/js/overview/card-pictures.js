// Pictures of the cards on the page, loaded after the cards' text, six cards at a time. Work of
// an older rendering stops once a newer one has begun; picture addresses are released at the
// next rendering.
import { message } from '../i18n/index.js';
import { coinImageRole, isAbsent } from '../records/index.js';
import { getCoinImagesForType, getImagesForFund } from '../store/index.js';
import { pictureAddress, releaseAddresses, showPicture } from '../pictures/index.js';

const AT_ONCE = 6;
const ROLE_CAPTIONS = { obverse: 'coin.obverse', reverse: 'coin.reverse' };
const addresses = [];

export function releasePictureAddresses() {
  releaseAddresses(addresses);
}

async function rowsOrNone(read, what) {
  try {
    return await read();
  } catch (error) {
    console.warn(`[Übersicht] ${what} konnten nicht gelesen werden:`, error);
    return [];
  }
}

const withPicture = (rows) => rows.filter((row) => row?.blob instanceof Blob)
  .sort((a, b) => (Number(a.order) || 0) - (Number(b.order) || 0));

function figure(row, { caption = '', alt = caption }) {
  const url = pictureAddress(row.blob, addresses);
  const element = document.createElement('figure');
  element.className = 'find-card__picture';
  const image = document.createElement('img');
  image.src = url;
  image.alt = alt;
  image.loading = 'lazy';
  image.addEventListener('click', () => showPicture(row.blob, alt));
  element.append(image);
  if (caption) {
    const text = document.createElement('figcaption');
    text.textContent = caption;
    element.append(text);
  }
  return element;
}

async function loadCard(card, find, isCurrent) {
  const [findRows, coinRows] = await Promise.all([
    rowsOrNone(() => getImagesForFund(find.id), 'Fundbilder'),
    isAbsent(find.coinTypeId) ? [] : rowsOrNone(() => getCoinImagesForType(find.coinTypeId), 'Münzbilder'),
  ]);
  if (!isCurrent() || !card.isConnected) return;
  const place = card.querySelector('[data-pictures]');
  const coins = withPicture(coinRows).map((row) => figure(row, { caption: message(ROLE_CAPTIONS[coinImageRole(row)] ?? 'coin.coin') }));
  const own = withPicture(findRows).map((row, index) => figure(row, { alt: message('card.picture', { number: index + 1 }) }));
  place.replaceChildren(...coins, ...own);
}

// cards: [{card, find}] in page order; isCurrent tells whether this rendering is still the newest.
export async function loadCardPictures(cards, isCurrent) {
  let next = 0;
  const worker = async () => {
    while (next < cards.length && isCurrent()) {
      const { card, find } = cards[next];
      next += 1;
      await loadCard(card, find, isCurrent);
    }
  };
  await Promise.all(Array.from({ length: Math.min(AT_ONCE, cards.length) }, worker));
}
