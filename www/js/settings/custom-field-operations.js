// What the settings section does with custom find fields, apart from drawing: checking names,
// adding, saving, hiding or showing and deleting definitions, and removing a deleted field's
// values from the finds. The store is handed in, so the rules run without a page.
import {
  customFieldsOf, isSharedContent, nameTaken, newCustomField, nowIso, splitOptions, withOrderRewritten,
} from '../records/index.js';

// Finds written per store call when a field is deleted: each call is one change for the primary
// copy (one write of the device folder's batches), and the progress advances per call.
export const DELETE_CHUNK_SIZE = 200;

// The catalogue key of what is wrong with a name, or null.
export function addNameProblem(name, fields) {
  const trimmed = String(name ?? '').trim();
  if (!trimmed) return 'customFields.nameMissing';
  return nameTaken(trimmed, fields) ? 'customFields.nameTaken' : null;
}

export function saveNameProblem(name, fields, id) {
  const trimmed = String(name ?? '').trim();
  if (!trimmed) return 'customFields.nameEmpty';
  return nameTaken(trimmed, fields, id) ? 'customFields.nameTaken' : null;
}

const holdsValue = (find, id) => Boolean(find?.customFields) && typeof find.customFields === 'object'
  && Object.prototype.hasOwnProperty.call(find.customFields, id);

function withoutValue(find, id, stamp) {
  const values = { ...find.customFields };
  delete values[id];
  return { ...find, customFields: values, updatedAt: stamp };
}

// store: { getSettings, saveSettings, getFunds, saveFunds }; now() gives the time stamp of
// changed finds. The operations keep the list the section shows (fields()); each save reads the
// settings afresh and writes them whole, so no other setting is lost.
export function createCustomFieldOperations({ getSettings, saveSettings, getFunds, saveFunds }, { now = nowIso } = {}) {
  let fields = [];

  async function writeList(change) {
    const current = await getSettings();
    const next = withOrderRewritten(change(customFieldsOf(current)));
    const saved = await saveSettings({ ...current, customFundFields: next });
    const settings = saved ?? { ...current, customFundFields: next };
    fields = customFieldsOf(settings);
    return settings;
  }

  const replaced = (id, change) => (list) => list.map((field) => (field.id === id ? change(field) : field));
  const fieldOf = (id) => fields.find((field) => field.id === id) ?? null;

  return {
    fields: () => fields,
    fieldOf,
    // The shown list follows the stored settings (after a refresh, another device's change).
    useSettings(settings) {
      fields = customFieldsOf(settings);
    },

    // Appends a new definition; when the save fails it is taken out again.
    async add({ name, type }) {
      const field = newCustomField({ name, type, count: fields.length });
      fields = [...fields, field];
      try {
        return { field, settings: await writeList((list) => [...list, field]) };
      } catch (error) {
        fields = fields.filter((entry) => entry.id !== field.id);
        throw error;
      }
    },

    // Takes over name and type; a choice field's values come from the text typed for them.
    async save(id, { name, type, valuesText }) {
      const select = type === 'select';
      const change = (field) => ({
        ...field, name: String(name ?? '').trim(), type: select ? 'select' : 'text', options: select ? splitOptions(valuesText) : [],
      });
      const settings = await writeList(replaced(id, change));
      return { field: fieldOf(id), settings };
    },

    // Inverts the hidden flag; when the save fails the flag shown is set back.
    async toggleHidden(id) {
      const before = fieldOf(id);
      if (!before) throw new Error(`unknown custom field ${id}`);
      const hidden = !before.hidden;
      fields = fields.map((field) => (field.id === id ? { ...field, hidden } : field));
      try {
        const settings = await writeList(replaced(id, (field) => ({ ...field, hidden })));
        return { hidden, settings };
      } catch (error) {
        fields = fields.map((field) => (field.id === id ? { ...field, hidden: before.hidden } : field));
        throw error;
      }
    },

    // Removes the field's values from every own find that holds one, DELETE_CHUNK_SIZE finds per
    // store call, then the definition. onProgress(done, total) after each call;
    // onDefinition() before the definition goes. Values already removed stay removed on failure.
    async remove(id, { onProgress = () => {}, onDefinition = () => {} } = {}) {
      const finds = (await getFunds()).filter((find) => !isSharedContent(find) && holdsValue(find, id));
      const total = finds.length;
      for (let start = 0; start < total; start += DELETE_CHUNK_SIZE) {
        const stamp = now();
        await saveFunds(finds.slice(start, start + DELETE_CHUNK_SIZE).map((find) => withoutValue(find, id, stamp)));
        onProgress(Math.min(start + DELETE_CHUNK_SIZE, total), total);
      }
      onDefinition();
      const settings = await writeList((list) => list.filter((field) => field.id !== id));
      return { finds: total, settings };
    },
  };
}
