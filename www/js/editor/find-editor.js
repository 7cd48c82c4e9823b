// The find editor: a full page that changes one find. It keeps only the open find's id; every
// save reads the find fresh from the store.
import { message } from '../i18n/index.js';
import { PAGE_EVENTS } from '../page-events.js';
import { appState, closeFullPage, errorText, openFullPage, refreshViews, storedText } from '../shell/index.js';
import {
  byOrder, categoryLabel, COIN_FIELDS, coinImageRole, isAbsent, isNumistaData, isSharedContent, nowIso, ownerDisplayName,
  safeWebAddress, sortedOwners,
} from '../records/index.js';
import { getCoinImagesForType, getFund, saveFund } from '../store/index.js';
import { applyLabels, fillSelect, setStatus } from '../ui/index.js';
import { pictureAddress, releaseAddresses, showPicture } from '../pictures/index.js';
import { saveCustomFieldValues, showCustomFieldControls } from './custom-field-controls.js';
import { installLocateButton } from './device-position.js';
import {
  addPictures, clearEditorPictures, installEditorPictures, isAddingPictures, onPictureBlockChanged, renderEditorPictures,
} from './editor-pictures.js';
import {
  editorFormValues, findWithEditorValues, showsCoinSection, withUnknownChoice,
} from './find-form.js';

export { addPictures };

const element = (id) => document.getElementById(id);
const coinAddresses = [];
let openFind = null;
// What the controls showed when the editor opened: a control left as it was keeps the stored value.
let shownValues = null;
let saving = false;

// Category and Owner lists, also used by the manual form.
export function categoryOptions() {
  return appState.categories.map((category) => [category.id, categoryLabel(category.id, category.name)]);
}

export function ownerOptions() {
  return [['', message('editor.noOwner')], ...sortedOwners(appState.owners).map((owner) => [owner.id, ownerDisplayName(owner)])];
}

function coinValuesFromForm() {
  return Object.fromEntries([...element('editor-coin-fields').querySelectorAll('input[data-coin-key]')]
    .map((input) => [input.dataset.coinKey, input.value]));
}

function updateCoinVisibility() {
  const shown = showsCoinSection(element('editor-category').value, openFind, coinValuesFromForm());
  element('editor-coin').hidden = !shown;
}

// An id the lists do not hold (a deleted category or Owner) is offered as "Unbekannt (id)".
const unknownLabel = (id) => `${message('common.unknown')} (${id})`;

async function fillCoinSection(find, values) {
  element('editor-coin-fields').replaceChildren(...COIN_FIELDS.map(({ key, label, editable }) => {
    const field = document.createElement('label');
    const caption = document.createElement('span');
    caption.textContent = message(label);
    const input = document.createElement('input');
    input.dataset.coinKey = key;
    input.value = values[key];
    input.readOnly = !editable;
    field.append(caption, input);
    return field;
  }));
  const link = safeWebAddress(values.sourceUrl);
  const linkLine = element('editor-coin-link');
  linkLine.replaceChildren();
  if (link) {
    const anchor = document.createElement('a');
    anchor.href = link;
    anchor.target = '_blank';
    anchor.rel = 'noopener noreferrer';
    anchor.textContent = message(isNumistaData({ source: values.source, sourceUrl: link }) ? 'coin.openNumista' : 'coin.openSourcePage');
    linkLine.append(anchor);
  }
  releaseAddresses(coinAddresses);
  const place = element('editor-coin-pictures');
  const rows = isAbsent(find.coinTypeId) ? [] : (await getCoinImagesForType(find.coinTypeId).catch(() => [])).sort(byOrder);
  if (!rows.length) {
    const note = document.createElement('p');
    note.className = 'editor__note';
    note.textContent = message(isAbsent(find.coinTypeId) ? 'coin.noPictures' : 'coin.noTypePictures');
    place.replaceChildren(note);
    return;
  }
  const captions = { obverse: 'coin.obverse', reverse: 'coin.reverse' };
  place.replaceChildren(...rows.map((row) => {
    const figure = document.createElement('figure');
    const image = document.createElement('img');
    image.src = pictureAddress(row.blob, coinAddresses);
    const caption = message(captions[coinImageRole(row)] ?? 'coin.coin');
    image.alt = caption;
    image.addEventListener('click', () => showPicture(row.blob, caption));
    const text = document.createElement('figcaption');
    text.textContent = caption;
    figure.append(image, text);
    return figure;
  }));
}

async function fill(find) {
  const values = editorFormValues(find);
  element('editor-id').value = find.id;
  element('editor-title').value = values.title;
  element('editor-description').value = values.description;
  element('editor-year').value = values.yearText;
  fillSelect(element('editor-category'), withUnknownChoice(categoryOptions(), values.categoryId, unknownLabel(values.categoryId)), values.categoryId);
  fillSelect(element('editor-owner'), withUnknownChoice(ownerOptions(), values.ownerId, unknownLabel(values.ownerId)), values.ownerId);
  element('editor-favorite').checked = values.favorite;
  element('editor-precious').checked = values.preciousMetal;
  element('editor-external').value = values.externalUrl;
  await showCustomFieldControls(find);
  element('editor-date').value = values.fundDate;
  element('editor-time').value = values.fundTime;
  element('editor-latitude').value = values.latitude;
  element('editor-longitude').value = values.longitude;
  setStatus(element('editor-place-status'), '');
  clearEditorPictures();
  await fillCoinSection(find, values.coin);
  updateCoinVisibility();
  // Read back from the controls: what they really show is what "left as it was" means.
  shownValues = formValues();
  await renderEditorPictures(find.id);
}

// Opens the editor for a find; shared finds and missing ones are refused with a message box.
export async function openEdit(id) {
  try {
    if (isSharedContent(id)) {
      globalThis.alert(message('ui.2d8405744420097d'));
      return false;
    }
    const find = await getFund(id);
    if (!find) {
      globalThis.alert(message('editor.loadFailed'));
      return false;
    }
    openFind = find;
    await fill(find);
    openFullPage('edit');
    return true;
  } catch (error) {
    globalThis.alert(message('editor.openFailed', { error: error?.message ?? String(error) }));
    return false;
  }
}

export function closeEdit() {
  openFind = null;
  shownValues = null;
  closeFullPage();
  globalThis.dispatchEvent(new CustomEvent(PAGE_EVENTS.editorClosed));
}

function setSaving(value) {
  saving = value;
  element('editor-save').disabled = value || isAddingPictures();
  element('editor-cancel').disabled = value;
}

function formValues() {
  return {
    title: element('editor-title').value,
    description: element('editor-description').value,
    yearText: element('editor-year').value,
    categoryId: element('editor-category').value,
    ownerId: element('editor-owner').value,
    favorite: element('editor-favorite').checked,
    preciousMetal: element('editor-precious').checked,
    externalUrl: element('editor-external').value,
    fundDate: element('editor-date').value,
    fundTime: element('editor-time').value,
    latitude: element('editor-latitude').value,
    longitude: element('editor-longitude').value,
    coin: coinValuesFromForm(),
  };
}

async function save() {
  if (saving) return;
  if (isAddingPictures()) {
    setStatus(element('editor-picture-status'), message('editor.waitPicture'));
    return;
  }
  const id = element('editor-id').value;
  if (isSharedContent(id)) return;
  setSaving(true);
  let stored;
  try {
    // The custom field values go first; the find they were saved into is the one the editor's
    // save builds on, so that it cannot write the values back as they were.
    stored = await saveCustomFieldValues(id);
  } catch (error) {
    console.error('[CustomFields] Werte konnten vor Fund-Speicherung nicht gesichert werden.', error);
    globalThis.alert(message('customFields.valuesNotSaved', { message: errorText(error) }));
    setSaving(false);
    return;
  }
  try {
    const values = formValues();
    if (element('editor-coin').hidden) values.coin = null;
    await saveFund(findWithEditorValues(stored, values, nowIso(), shownValues));
  } catch (error) {
    // A failed save leaves the editor open with its inputs.
    globalThis.alert(error?.message === message('find.externalInvalid') ? error.message
      : message('find.saveFailed', { error: errorText(error) }));
    return;
  } finally {
    setSaving(false);
  }
  // The find is stored: the editor closes whatever the refresh does.
  closeEdit();
  const refreshError = await refreshViews();
  if (refreshError) globalThis.alert(storedText(message('editor.saved'), refreshError));
}

export function installFindEditor() {
  const form = element('find-editor');
  applyLabels(form);
  installEditorPictures();
  onPictureBlockChanged((blocked) => {
    const button = element('editor-save');
    button.disabled = blocked || saving;
    button.title = blocked ? message('editor.waitPictureTitle') : '';
  });
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    save();
  });
  element('editor-save').addEventListener('click', () => {
    if (isAddingPictures()) setStatus(element('editor-picture-status'), message('editor.waitPicture'));
  });
  element('editor-cancel').addEventListener('click', () => closeEdit());
  element('editor-category').addEventListener('change', updateCoinVisibility);
  installLocateButton(element('editor-locate'), element('editor-place-status'), element('editor-latitude'), element('editor-longitude'));
}

export function relabelFindEditor() {
  applyLabels(element('find-editor'));
}
