// Coin data of finds, Coin types and coin pictures: keys, ids and roles.
import { isAbsent, nowIso, simpleHash } from './records.js';
import { safeWebAddress } from './web-address.js';

function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// The find's coin description: coinData, or the older key numista.
export function getCoinData(find) {
  if (isRecord(find?.coinData)) return find.coinData;
  if (isRecord(find?.numista)) return find.numista;
  return null;
}

export function hasCoinData(find) {
  const coin = getCoinData(find);
  return !!coin && Object.values(coin).some((value) => !isAbsent(value));
}

const trimmed = (value) => (isAbsent(value) ? '' : String(value).trim());

// The number at the end of a catalogue address: ".../pieces95420/95420", ".../95420/?tab=1".
function trailingNumber(url) {
  const match = /\/(\d+)\/?(?:[?#].*)?$/.exec(trimmed(url));
  return match ? match[1] : '';
}

function sourceOf(description) {
  return trimmed(description?.source ?? description?.quelle).toLocaleLowerCase('de') || 'numista';
}

function sourceIdOf(description) {
  const direct = trimmed(description?.sourceId);
  if (direct) return direct;
  const numista = trimmed(description?.numistaId);
  if (numista) return numista;
  return trailingNumber(description?.sourceUrl ?? description?.quelle_url ?? description?.url);
}

// "numista:95420" for a coin description or Coin type, or "" without a source id.
export function coinTypeSourceKey(description) {
  const sourceId = sourceIdOf(description);
  return sourceId ? `${sourceOf(description)}:${sourceId}` : '';
}

const optionalNumber = (value) => (isAbsent(value) ? null : value);

// The Coin type that a find's older coin data stands for.
export function coinTypeFromCoinData(coin, findId = '') {
  const source = sourceOf(coin);
  const sourceId = sourceIdOf(coin);
  let id;
  if (sourceId) {
    id = `${source}:${sourceId}`;
  } else {
    const parts = [coin?.title ?? coin?.name, coin?.value ?? coin?.denomination, coin?.currency, coin?.issuer, coin?.ruler,
      coin?.years ?? coin?.year, coin?.material].map(trimmed);
    id = `legacy:${simpleHash(parts.some(Boolean) ? parts.join('|') : String(findId))}`;
  }
  const now = nowIso();
  const type = {
    id,
    sourceKey: id,
    source,
    sourceId,
    title: trimmed(coin?.title ?? coin?.name),
    issuer: trimmed(coin?.issuer),
    ruler: trimmed(coin?.ruler),
    type: trimmed(coin?.type),
    years: trimmed(coin?.years ?? coin?.year),
    denomination: trimmed(coin?.value ?? coin?.denomination),
    currency: trimmed(coin?.currency),
    material: trimmed(coin?.material),
    referenceWeight: optionalNumber(coin?.weight),
    referenceDiameter: optionalNumber(coin?.diameter),
    thickness: optionalNumber(coin?.thickness),
    sourceUrl: trimmed(coin?.sourceUrl ?? coin?.url),
    createdAt: now,
    updatedAt: now,
  };
  for (const link of ['khmUrl', 'imageUrl', 'localImageUrl', 'obverseImageUrl', 'reverseImageUrl']) {
    if (!isAbsent(coin?.[link])) type[link] = trimmed(coin[link]);
  }
  return type;
}

// A row without role is the reverse when its order is 1, else the obverse.
export function coinImageRole(row) {
  if (!isAbsent(row?.role)) return String(row.role);
  return Number(row?.order) === 1 ? 'reverse' : 'obverse';
}

export function canonicalCoinImageId(coinTypeId, role) {
  return `coin-type-${simpleHash(coinTypeId)}-${String(role).replace(/[^A-Za-z0-9_-]+/g, '_')}`;
}

// The three measurements a find keeps equal to its coin data when a Coin type is linked.
export const ACTUAL_MEASUREMENTS = [
  ['coinWeightActual', 'weight'],
  ['coinDiameterActual', 'diameter'],
  ['coinThicknessActual', 'thickness'],
];

// The address of the coin description's source, when it is a web address.
export function coinSourceLink(coin) {
  return safeWebAddress(coin?.sourceUrl ?? coin?.url);
}

// Whether the coin description comes from Numista (named as source, or linked there).
export function isNumistaData(coin) {
  if (!coin) return false;
  if (/numista/i.test(String(coin.source ?? ''))) return true;
  const link = coinSourceLink(coin);
  return !!link && /(^|\.)numista\.com$/i.test(new URL(link).hostname);
}
