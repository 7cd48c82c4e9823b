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

// The key a stored Coin type is found by: its sourceKey, else the key its description gives,
// else its id (older rows were stored without a key).
export function coinTypeLookupKey(type) {
  if (!isAbsent(type?.sourceKey)) return String(type.sourceKey);
  return coinTypeSourceKey(type) || String(type?.id ?? '');
}

// Fills the empty fields of a stored Coin type (null, undefined or blank) from a proposal made
// from a find's coin data; a filled field is never overwritten, the id and the creation time never
// taken over. Returns the merged type and whether anything was taken.
export function fillEmptyCoinTypeFields(existing, proposal) {
  const merged = { ...existing };
  let changed = false;
  for (const [field, value] of Object.entries(proposal ?? {})) {
    if (field === 'id' || field === 'createdAt') continue;
    if (isAbsent(merged[field]) && !isAbsent(value)) {
      merged[field] = value;
      changed = true;
    }
  }
  return { type: merged, changed };
}

const TYPE_LINKS = ['khmUrl', 'imageUrl', 'localImageUrl', 'obverseImageUrl', 'reverseImageUrl'];
const TYPE_DESCRIPTION = [['title', 'title'], ['denomination', 'value'], ['currency', 'currency'], ['issuer', 'issuer'],
  ['ruler', 'ruler'], ['type', 'type'], ['years', 'years'], ['material', 'material'], ['sourceUrl', 'sourceUrl']];
const REFERENCE_MEASUREMENTS = { coinWeightActual: 'referenceWeight', coinDiameterActual: 'referenceDiameter', coinThicknessActual: 'thickness' };

// A find's coin data as its Coin type describes it, with the find's own measured values. Empty
// values are left out, as the editor does.
export function coinDataFromType(type, measured = {}) {
  const coin = {};
  for (const [from, to] of TYPE_DESCRIPTION) if (!isAbsent(type?.[from])) coin[to] = type[from];
  coin.source = trimmed(type?.source) || 'numista';
  const sourceId = trimmed(type?.sourceId);
  if (coin.source === 'numista' && /^\d+$/.test(sourceId)) coin.numistaId = Number(sourceId);
  for (const link of TYPE_LINKS) if (!isAbsent(type?.[link])) coin[link] = type[link];
  for (const [actual, field] of ACTUAL_MEASUREMENTS) if (!isAbsent(measured[actual])) coin[field] = measured[actual];
  return coin;
}

// A find linked to a Coin type. The measured values follow the type's reference values when the
// find was linked to another type before (the editor's table); with keepMeasured (the coin
// statistics) and on a first or repeated link only missing ones are taken from the type.
export function findLinkedToCoinType(find, type, { keepMeasured = false, now = nowIso() } = {}) {
  const linkedElsewhere = !isAbsent(find?.coinTypeId) && String(find.coinTypeId) !== String(type.id);
  const replace = linkedElsewhere && !keepMeasured;
  const linked = { ...find, coinTypeId: type.id, categoryId: 'coins' };
  for (const [actual] of ACTUAL_MEASUREMENTS) {
    const reference = type[REFERENCE_MEASUREMENTS[actual]];
    if (replace || isAbsent(linked[actual])) linked[actual] = isAbsent(reference) ? null : reference;
  }
  linked.coinData = coinDataFromType(type, linked);
  linked.updatedAt = now;
  return linked;
}

// The repair of one find's coin data: the Coin type it stands for (by key, else the type the find
// links already), filled where that type is empty, and the find linked to it with each measured
// value it never had taken from its coin data. types: Map of lookup key → type, byId: Map of
// id → type; both are updated. Returns { type, typeCreated, typeChanged, find, findChanged,
// linkChanged }.
export function repairCoinLink(find, types, byId, now = nowIso()) {
  const coin = getCoinData(find);
  const proposal = { ...coinTypeFromCoinData(coin, find.id), createdAt: now, updatedAt: now };
  const existing = types.get(proposal.sourceKey) ?? byId.get(proposal.id)
    ?? (isAbsent(find.coinTypeId) ? undefined : byId.get(find.coinTypeId));
  let type = proposal;
  let typeCreated = false;
  let typeChanged = false;
  if (existing) {
    ({ type, changed: typeChanged } = fillEmptyCoinTypeFields(existing, proposal));
  } else {
    typeCreated = true;
  }
  if (typeCreated || typeChanged) {
    types.set(coinTypeLookupKey(type), type);
    byId.set(type.id, type);
  }
  const linkChanged = find.coinTypeId !== type.id;
  const repaired = { ...find, coinTypeId: type.id };
  let findChanged = linkChanged;
  for (const [actual, field] of ACTUAL_MEASUREMENTS) {
    if (repaired[actual] === undefined && coin[field] !== undefined) {
      repaired[actual] = coin[field];
      findChanged = true;
    }
  }
  if (findChanged && isAbsent(repaired.updatedAt)) repaired.updatedAt = now;
  return { type, typeCreated, typeChanged, find: repaired, findChanged, linkChanged };
}
