// The editor's custom find fields: one labelled control per visible field below the external
// link, and their values saved before the editor's own save.
import { message } from '../i18n/index.js';
import { customFieldsOf, nowIso } from '../records/index.js';
import { getFund, getSettings, saveFund } from '../store/index.js';
import { fillSelect } from '../ui/index.js';
import { customFieldControls, findWithCustomValues } from './custom-field-values.js';

const place = () => document.querySelector('#find-editor [data-custom-fields]');

function control({ field, value, options }) {
  const label = document.createElement('label');
  label.className = 'editor__custom-field';
  const caption = document.createElement('span');
  caption.textContent = field.name;
  let input;
  if (options) {
    input = document.createElement('select');
    fillSelect(input, options, value);
  } else {
    input = document.createElement('input');
    input.type = 'text';
    input.value = value;
  }
  input.dataset.customFieldId = field.id;
  label.append(caption, input);
  return label;
}

// Shows the controls for a find, from the definitions as stored now.
export async function showCustomFieldControls(find) {
  const controls = customFieldControls(find, customFieldsOf(await getSettings()));
  const container = place();
  container.replaceChildren(...controls.map(control));
  container.hidden = !controls.length;
}

function controlValues() {
  return Object.fromEntries([...place().querySelectorAll('[data-custom-field-id]')]
    .map((input) => [input.dataset.customFieldId, input.value]));
}

// Saves the controls' values into the find, read fresh from the store; returns the find as it
// is stored now, which the editor's save builds on so that it carries these values. Throws when
// the find is gone or the store refuses the save.
export async function saveCustomFieldValues(id) {
  const stored = await getFund(id);
  if (!stored) throw new Error(message('editor.loadFailed'));
  const { find, changed } = findWithCustomValues(stored, controlValues(), nowIso());
  return changed ? saveFund(find) : stored;
}
