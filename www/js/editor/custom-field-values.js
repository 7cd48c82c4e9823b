// What the editor's custom field controls show for a find, and what their values make of the
// stored find. Pure: the controls module reads the controls and hands their values in.
import { message } from '../i18n/index.js';
import { customValuesOf, visibleCustomFields } from '../records/index.js';

const isPlainObject = (value) => !!value && typeof value === 'object' && !Array.isArray(value);

// One control per visible field, in display order: { field, value } for a text field, and for a
// choice also options as [value, label] pairs: "Nicht angegeben" (the empty value) first, then the
// field's options. A stored value the options no longer hold is offered after them, marked, so
// that showing the find and saving it does not drop the value.
export function customFieldControls(find, list) {
  const values = customValuesOf(find);
  return visibleCustomFields(list).map((field) => {
    const value = values[field.id] ?? '';
    if (field.type !== 'select') return { field, value };
    const options = [['', message('ui.1dd771b6cc468869')], ...field.options.map((option) => [option, option])];
    if (value && !field.options.includes(value)) options.push([value, message('customFields.staleValue', { value })]);
    return { field, value, options };
  });
}

// The find's values with the controls' values laid over them: controlValues maps a field id to
// the control's text; a trimmed text is stored under the id, an empty one removes the id. Ids
// without a control (hidden fields, fields no longer defined) keep what they hold, as it is.
export function mergedCustomValues(stored, controlValues) {
  const merged = isPlainObject(stored) ? { ...stored } : {};
  for (const [id, value] of Object.entries(controlValues)) {
    const text = String(value ?? '').trim();
    if (text) merged[id] = text;
    else delete merged[id];
  }
  return merged;
}

function sameValues(a, b) {
  const keys = Object.keys(a);
  return keys.length === Object.keys(b).length && keys.every((key) => Object.prototype.hasOwnProperty.call(b, key) && a[key] === b[key]);
}

// The stored find with the controls' values and the new time, and whether any value changed
// (nothing to write otherwise: the editor's own save follows with the same values).
export function findWithCustomValues(stored, controlValues, now) {
  const before = isPlainObject(stored.customFields) ? stored.customFields : {};
  const customFields = mergedCustomValues(before, controlValues);
  return { find: { ...stored, customFields, updatedAt: now }, changed: !sameValues(before, customFields) };
}
