// The track lab's parameters: defaults, the ranges the form offers, how a Walk's parameters are
// layered (the user's defaults, the Walk's saved lab parameters, the Walk's trims) and the user's
// own defaults in the page's key-value store.
import { message } from '../i18n/index.js';

export const USER_DEFAULTS_KEY = 'quarnel.tracklab.defaults';
export const TRIM_NAMES = Object.freeze(['trimStartSec', 'trimEndSec']);

// The form's groups in their order; labels are catalogue keys.
export const LAB_PARAMETER_GROUPS = Object.freeze([
  { id: 'quality', labelKey: 'trackLab.group.quality', open: true },
  { id: 'stops', labelKey: 'trackLab.group.stops', open: false },
  { id: 'smoothing', labelKey: 'trackLab.group.smoothing', open: false },
  { id: 'reduction', labelKey: 'trackLab.group.reduction', open: false },
]);

const field = (name, defaultValue, group, min, max, step) => Object.freeze({
  name, default: defaultValue, group, labelKey: `trackLab.param.${name}`, min, max, step,
});
const hidden = (name, defaultValue) => Object.freeze({ name, default: defaultValue, group: null, labelKey: null });

// Every parameter with its default; those shown in the form with their group, label key and the
// number field's minimum, maximum and step.
export const LAB_PARAMETERS = Object.freeze([
  hidden('trimStartSec', 0),
  hidden('trimEndSec', 0),
  field('maxWorkAccuracy', 35, 'quality', 3, 100, 1),
  field('maxSpeedKmh', 12, 'quality', 2, 80, 0.5),
  field('spikeDistance', 12, 'quality', 2, 100, 1),
  field('spikeRatio', 2.7, 'quality', 1.1, 10, 0.1),
  hidden('findLookbackSec', 10),
  hidden('findAfterSec', 10),
  hidden('minStopSpanSec', 15),
  hidden('minStopPoints', 4),
  field('motionStopMinSec', 30, 'stops', 5, 180, 1),
  field('motionStopRadius', 5, 'stops', 1, 20, 0.5),
  hidden('motionStopMaxSpeedKmh', 1.2),
  field('smoothWindowSec', 5, 'smoothing', 1, 30, 1),
  field('smoothStrength', 0.7, 'smoothing', 0, 1, 0.05),
  field('simplifyTolerance', 1, 'smoothing', 0, 10, 0.1),
  field('dedupeMs', 500, 'reduction', 0, 10000, 100),
  field('dedupeMeters', 0.5, 'reduction', 0, 20, 0.1),
]);

export const DEFAULT_LAB_PARAMS = Object.freeze(Object.fromEntries(LAB_PARAMETERS.map((entry) => [entry.name, entry.default])));

// A finite number from a number or a numeric text, else null.
function numberOrNull(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value !== 'string' || value.trim() === '') return null;
  const number = Number(value);
  return Number.isFinite(number) ? number : null;
}

// Every parameter of the record; a missing or non-numeric one takes its default.
export function effectiveParams(record) {
  const params = {};
  for (const { name, default: fallback } of LAB_PARAMETERS) params[name] = numberOrNull(record?.[name]) ?? fallback;
  return params;
}

// The form: its groups in order, each with its label and fields (label, name, min, max, step).
export function labParameterForm() {
  return LAB_PARAMETER_GROUPS.map((group) => ({
    id: group.id,
    label: message(group.labelKey),
    open: group.open,
    fields: LAB_PARAMETERS.filter((entry) => entry.group === group.id)
      .map(({ name, labelKey, min, max, step, default: fallback }) => ({ name, label: message(labelKey), min, max, step, default: fallback })),
  }));
}

const storageOf = (storage) => storage ?? globalThis.localStorage ?? null;

// The user's defaults: the stored parameters over the built-in ones; the trims always 0.
export function readUserDefaults(storage) {
  let stored = null;
  try {
    const text = storageOf(storage)?.getItem(USER_DEFAULTS_KEY);
    stored = text ? JSON.parse(text) : null;
  } catch {
    stored = null;
  }
  return { ...effectiveParams(stored && typeof stored === 'object' ? stored : {}), trimStartSec: 0, trimEndSec: 0 };
}

// Saves the parameters without the trims as the user's defaults; returns what was saved.
export function saveUserDefaults(params, storage) {
  const saved = effectiveParams(params);
  for (const name of TRIM_NAMES) delete saved[name];
  storageOf(storage)?.setItem(USER_DEFAULTS_KEY, JSON.stringify(saved));
  return saved;
}

const nonNegative = (value) => {
  const number = numberOrNull(value);
  return number !== null && number >= 0 ? number : 0;
};

// A Walk's lab parameters: the user's defaults, overlaid by the Walk's stored lab parameters,
// overlaid by the Walk record's trims, confirmed. Older installations kept the trims only with the
// lab parameters: when both of the Walk's trims are 0 and a stored one is positive, those count.
export function layeredParams({ userDefaults = null, stored = null, walk = null } = {}) {
  const base = effectiveParams(userDefaults ?? {});
  const params = {};
  for (const { name } of LAB_PARAMETERS) params[name] = numberOrNull(stored?.[name]) ?? base[name];
  let trimStartSec = nonNegative(walk?.trimStartSec);
  let trimEndSec = nonNegative(walk?.trimEndSec);
  const storedStart = nonNegative(stored?.trimStartSec);
  const storedEnd = nonNegative(stored?.trimEndSec);
  if (trimStartSec === 0 && trimEndSec === 0 && (storedStart > 0 || storedEnd > 0)) {
    trimStartSec = storedStart;
    trimEndSec = storedEnd;
  }
  return { ...params, trimStartSec, trimEndSec, _trimConfirmed: true };
}
