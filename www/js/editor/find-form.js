// What the editor's fields make of a stored find, and the picture order rules of the editor.
// Pure: the editor's DOM module reads the fields and hands their values in.
import { germanText, message } from '../i18n/index.js';
import { byOrder, COIN_FIELDS, coordinateNumber, getCoinData, isAbsent, safeWebAddress } from '../records/index.js';

const text = (value) => (isAbsent(value) ? '' : String(value));

// The values the coin section shows for a find: the first of the key and its older keys.
export function coinSectionValues(find) {
  const coin = getCoinData(find) ?? {};
  return Object.fromEntries(COIN_FIELDS.map(({ key, older }) => [key, text([key, ...older].map((name) => coin[name]).find((value) => !isAbsent(value)))]));
}

// The coin section is shown for the coin category, or when there is coin data.
export function showsCoinSection(categoryId, find, sectionValues = {}) {
  return categoryId === 'coins' || !!getCoinData(find) || Object.values(sectionValues).some((value) => String(value ?? '').trim());
}

// The section's values laid over the existing coin data; empty entries are dropped, and nothing
// left means no coin data at all. Returns the coin data record or null.
export function mergeCoinData(existing, sectionValues) {
  const merged = { ...(existing ?? {}) };
  for (const [key, value] of Object.entries(sectionValues)) merged[key] = typeof value === 'string' ? value.trim() : value;
  for (const [key, value] of Object.entries(merged)) {
    if (value === null || value === undefined || (typeof value === 'string' && !value.trim())) delete merged[key];
  }
  return Object.keys(merged).length ? merged : null;
}

// Empty, or an absolute http or https address.
export function isValidExternalLink(value) {
  return !String(value ?? '').trim() || safeWebAddress(value) !== null;
}

const ISO_DATE = /^\d{4}-\d{2}-\d{2}$/;
const WALL_TIME = /^\d{2}:\d{2}(?::\d{2})?$/;

// The fallback title is stored data, so it is German whatever the interface language; the views
// translate it when they show it.
export const UNTITLED = germanText('card.untitled');

// What the editor's controls show for a stored find. A date or time the date and time controls
// cannot hold shows empty; a save keeps such a value unless the user changes that control.
export function editorFormValues(find) {
  const coordinate = (value) => {
    const number = coordinateNumber(value);
    return number === null ? '' : String(number);
  };
  return {
    title: text(find.title),
    description: text(find.description),
    yearText: text(find.yearText),
    categoryId: isAbsent(find.categoryId) ? 'uncategorized' : String(find.categoryId),
    ownerId: isAbsent(find.ownerId) ? '' : String(find.ownerId),
    favorite: find.favorite === true,
    preciousMetal: find.preciousMetal === true,
    externalUrl: text(find.externalUrl),
    fundDate: ISO_DATE.test(text(find.fundDate)) ? text(find.fundDate) : '',
    fundTime: WALL_TIME.test(text(find.fundTime)) ? text(find.fundTime) : '',
    latitude: coordinate(find.latitude),
    longitude: coordinate(find.longitude),
    coin: coinSectionValues(find),
  };
}

// A choice list that also offers value when it is not among the options (a category or Owner
// that no longer exists), so that showing a find does not move it elsewhere.
export function withUnknownChoice(options, value, label) {
  if (isAbsent(value) || options.some(([optionValue]) => optionValue === value)) return options;
  return [...options, [value, label]];
}

// How each control's value is written into the find.
const WRITERS = {
  title: (value) => String(value ?? '').trim(),
  description: (value) => String(value ?? '').trim(),
  externalUrl: (value) => String(value ?? '').trim(),
  fundDate: (value) => String(value ?? ''),
  fundTime: (value) => String(value ?? ''),
  latitude: coordinateNumber,
  longitude: coordinateNumber,
  yearText: (value) => String(value ?? '').trim(),
  categoryId: (value) => value || 'uncategorized',
  ownerId: (value) => value || null,
  favorite: (value) => value === true,
  preciousMetal: (value) => value === true,
};

// The stored find with the editor's values. values: title, description, yearText, categoryId,
// ownerId, favorite, preciousMetal, externalUrl, fundDate, fundTime, latitude, longitude, coin
// (the coin section's values, or null when the section is not shown). shown: the values the
// controls showed when the editor opened; a control left as it was keeps the stored value, so
// values the controls cannot show survive. Without shown every control is written. Throws with
// the message for an invalid link; nothing is changed then.
export function findWithEditorValues(stored, values, now, shown = null) {
  if (!isValidExternalLink(values.externalUrl)) throw new Error(message('find.externalInvalid'));
  const changed = (key) => !shown || values[key] !== shown[key];
  const find = { ...stored };
  for (const [key, write] of Object.entries(WRITERS)) {
    if (changed(key)) find[key] = write(values[key]);
  }
  // Numeric text coordinates are read into numbers even when the control was left alone.
  for (const key of ['latitude', 'longitude']) {
    if (typeof find[key] === 'string' && coordinateNumber(find[key]) !== null) find[key] = coordinateNumber(find[key]);
  }
  if (isAbsent(find.title)) find.title = UNTITLED;
  find.updatedAt = now;
  if (values.coin) {
    const laid = shown?.coin
      ? Object.fromEntries(Object.entries(values.coin).filter(([key, value]) => value !== shown.coin[key]))
      : values.coin;
    const coin = mergeCoinData(getCoinData(stored), laid);
    if (coin) find.coinData = coin;
    else delete find.coinData;
  }
  delete find.numista;
  return find;
}

// The order a new picture gets: one more than the highest, 0 for the first.
export function nextPictureOrder(pictures) {
  if (!pictures.length) return 0;
  return Math.max(...pictures.map((picture, position) => (Number.isFinite(Number(picture.order)) ? Number(picture.order) : position))) + 1;
}

// The order values two neighbours exchange (a missing order counts as the position).
export function swappedOrders(sorted, first, second) {
  const orderOf = (index) => (Number.isFinite(Number(sorted[index].order)) && sorted[index].order !== null ? Number(sorted[index].order) : index);
  return [{ id: sorted[first].id, order: orderOf(second) }, { id: sorted[second].id, order: orderOf(first) }];
}

// After a removal: orders 0, 1, 2 … in the current order, only for the pictures that change.
export function renumbered(pictures) {
  return [...pictures].sort(byOrder).map((picture, order) => ({ id: picture.id, order, before: picture.order }))
    .filter((entry) => Number(entry.before) !== entry.order || entry.before === null || entry.before === undefined)
    .map(({ id, order }) => ({ id, order }));
}

const pad = (value) => String(value).padStart(2, '0');

// Today and the current hours and minutes, as the date and time fields take them.
export function localDateAndTime(now = new Date()) {
  return {
    date: `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`,
    time: `${pad(now.getHours())}:${pad(now.getMinutes())}`,
  };
}

// The new find from the form's values, or an error message when the position is missing.
export function manualFind(values, id, now) {
  const latitude = coordinateNumber(values.latitude);
  const longitude = coordinateNumber(values.longitude);
  if (latitude === null || longitude === null) return { error: message('manual.needPosition') };
  return {
    find: {
      id,
      title: String(values.title ?? '').trim() || UNTITLED,
      description: String(values.description ?? '').trim(),
      fundDate: values.fundDate ?? '',
      fundTime: values.fundTime ?? '',
      latitude,
      longitude,
      yearText: String(values.yearText ?? '').trim(),
      categoryId: values.categoryId || 'uncategorized',
      ownerId: values.ownerId || null,
      favorite: values.favorite === true,
      preciousMetal: values.preciousMetal === true,
      sourceFilename: '',
      externalUrl: '',
      createdAt: now,
      updatedAt: now,
    },
  };
}

// The id of the find the manual form creates: made once and reused by every retry until a
// creation has completed, so that a retry after a failure (even one that came after the store
// took the find) cannot create a second find.
export function createDraftId(makeId) {
  let id = null;
  return {
    current: () => {
      id ??= makeId();
      return id;
    },
    finish: () => {
      id = null;
    },
  };
}
