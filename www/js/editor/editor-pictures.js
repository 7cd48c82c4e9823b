// The editor's picture list: add (prepared to the settings' size), move, delete, show large.
// While a new picture is stored, saving and the picture buttons wait.
import { message, pageI18n } from '../i18n/index.js';
import {
  finalizeSourcePicture, pictureAddress, prepareImage, releaseAddresses, rememberSourcePicture, showPicture,
  sourcePictureOf,
} from '../pictures/index.js';
import { byOrder, makeUUID, nowIso } from '../records/index.js';
import {
  deleteImage, getFund, getImagesForFund, getSettings, saveFund, saveImage, setFundImageOrders,
} from '../store/index.js';
import { changesSettled, errorText, refreshViews, storedText } from '../shell/index.js';
import { setStatus } from '../ui/index.js';
import { nextPictureOrder, renumbered, swappedOrders } from './find-form.js';

const addresses = [];
let adding = false;
let moving = false;
const blockListeners = new Set();

const element = (id) => document.getElementById(id);
const status = (text, state) => setStatus(element('editor-picture-status'), text, state);

// Whether a new picture is being stored (saving waits for it).
export function isAddingPictures() {
  return adding;
}

export function onPictureBlockChanged(listener) {
  blockListeners.add(listener);
}

function setAdding(value) {
  adding = value;
  for (const listener of blockListeners) listener(value);
  setButtonsDisabled(value);
}

function setButtonsDisabled(disabled) {
  for (const button of element('editor-pictures').querySelectorAll('button')) button.disabled = disabled || button.dataset.edge === 'true';
  element('editor-picture-input').disabled = disabled;
}

const sortedPictures = async (findId) => (await getImagesForFund(findId)).sort(byOrder);

// The editor's list after a stored change, and the overview once the store's announcements are
// shown; the failure, or null.
const refreshAfterChange = (findId, before = async () => {}) => refreshViews(async () => {
  await before();
  await renderEditorPictures(findId);
  await changesSettled();
});

function pictureItem(picture, position, count) {
  const item = document.createElement('li');
  item.className = 'editor__picture';
  item.dataset.id = picture.id;
  const image = document.createElement('img');
  image.src = pictureAddress(picture.blob, addresses);
  image.alt = picture.filename ?? '';
  image.addEventListener('click', () => showPicture(picture.blob, picture.filename ?? ''));
  const number = document.createElement('span');
  number.className = 'editor__picture-number';
  number.textContent = String(position + 1);
  number.title = message('pictures.position', { number: position + 1 });
  const button = (symbol, key, action, edge) => {
    const control = document.createElement('button');
    control.type = 'button';
    control.textContent = symbol;
    control.title = message(key);
    control.setAttribute('aria-label', message(key));
    control.dataset.action = action;
    control.dataset.edge = String(edge);
    control.disabled = edge;
    return control;
  };
  item.append(number, image,
    button('↑', 'pictures.forward', 'up', position === 0),
    button('↓', 'pictures.backward', 'down', position === count - 1),
    button('×', 'pictures.delete', 'delete', false));
  return item;
}

// Lists the find's pictures in their order.
export async function renderEditorPictures(findId) {
  releaseAddresses(addresses);
  const list = element('editor-pictures');
  const pictures = await sortedPictures(findId);
  if (element('editor-id').value !== findId) return;
  if (!pictures.length) {
    const empty = document.createElement('li');
    empty.className = 'editor__picture-empty';
    empty.textContent = message('pictures.none');
    list.replaceChildren(empty);
    return;
  }
  list.replaceChildren(...pictures.map((picture, position) => pictureItem(picture, position, pictures.length)));
  setButtonsDisabled(adding || moving);
}

async function move(findId, index, direction) {
  const list = element('editor-pictures');
  const items = [...list.children];
  const other = index + direction;
  if (moving || adding || other < 0 || other >= items.length) return;
  const [first, second] = direction < 0 ? [items[other], items[index]] : [items[index], items[other]];
  // The cards swap at once; the store follows.
  list.insertBefore(second, first);
  moving = true;
  setButtonsDisabled(true);
  status(message('pictures.savingOrder'));
  try {
    const pictures = await sortedPictures(findId);
    if (pictures.length !== items.length) throw new Error(message('pictures.listChanged'));
    await setFundImageOrders(swappedOrders(pictures, index, other));
  } catch (error) {
    list.insertBefore(first, second);
    status(message('pictures.orderFailed', { error: errorText(error) }), 'error');
    moving = false;
    setButtonsDisabled(adding);
    return;
  }
  // The order is stored: the cards stay where they are whatever the refresh does.
  moving = false;
  const refreshError = await refreshAfterChange(findId);
  setButtonsDisabled(adding);
  status(storedText(message('pictures.orderSaved'), refreshError), refreshError ? 'error' : 'ok');
}

async function remove(findId, pictureId) {
  try {
    const picture = (await sortedPictures(findId)).find((entry) => entry.id === pictureId);
    if (!picture || !globalThis.confirm(message('pictures.confirmDelete', { name: picture.filename ?? '' }))) return;
    status(message('pictures.deleting'));
    await deleteImage(pictureId);
  } catch (error) {
    status(message('pictures.deleteFailed', { error: errorText(error) }), 'error');
    return;
  }
  // The picture is gone; closing the gap in the order numbers is part of the display's repair.
  const refreshError = await refreshAfterChange(findId, async () => setFundImageOrders(renumbered(await sortedPictures(findId))));
  status(storedText(message('pictures.deleted'), refreshError), refreshError ? 'error' : 'ok');
}

const pause = (ms) => new Promise((done) => setTimeout(done, ms));

// Stores chosen files; every failure ends in the status line.
export async function addPictures(findId, files) {
  if (!files.length || adding) return;
  setAdding(true);
  try {
    await storeChosenFiles(findId, files);
  } catch (error) {
    status(message('pictures.addFailed', { error: errorText(error) }), 'error');
  } finally {
    setAdding(false);
  }
}

// The files one after another; a failure stops at its file, the earlier ones stay stored.
async function storeChosenFiles(findId, files) {
  const find = await getFund(findId);
  const before = await sortedPictures(findId);
  // The photo the find was made from is remembered before anything is stored.
  const sourceId = sourcePictureOf(find, before);
  rememberSourcePicture(findId, sourceId);
  status(message('pictures.saving'));
  const settings = await getSettings();
  let order = nextPictureOrder(before);
  let added = 0;
  let failure = null;
  for (const file of files) {
    try {
      const prepared = await prepareImage(file, settings.imageMaxEdge, settings.jpegQuality);
      await saveImage({
        id: makeUUID(), fundId: findId, filename: file.name, mimeType: prepared.mimeType, blob: prepared.blob,
        originalSize: prepared.originalSize, storedSize: prepared.storedSize, width: prepared.width, height: prepared.height,
        order, createdAt: nowIso(),
      });
    } catch (error) {
      failure = error;
      break;
    }
    order += 1;
    added += 1;
  }
  if (!failure) {
    const fresh = await getFund(findId);
    if (fresh) await saveFund({ ...fresh, updatedAt: nowIso() });
    element('editor-picture-input').value = '';
  }
  const refreshError = await refreshAfterChange(findId);
  if (failure) throw failure;
  status(storedText(pageI18n().tn('pictures.added', added), refreshError), refreshError ? 'error' : 'ok');
  // The find's own photo goes back to the end, triggered by the addition itself.
  const final = await finalizeSourcePicture(findId, sourceId, {
    readFind: getFund, readPictures: sortedPictures, setOrders: setFundImageOrders, wait: pause,
  });
  if (final && element('editor-id').value === findId && element('editor-pictures').children.length === final.length) {
    await renderEditorPictures(findId);
  }
}

export function installEditorPictures() {
  element('editor-pictures').addEventListener('click', (event) => {
    const button = event.target instanceof Element ? event.target.closest('button[data-action]') : null;
    if (!button || button.disabled) return;
    const findId = element('editor-id').value;
    const item = button.closest('[data-id]');
    const index = [...element('editor-pictures').children].indexOf(item);
    if (button.dataset.action === 'delete') remove(findId, item.dataset.id);
    else move(findId, index, button.dataset.action === 'up' ? -1 : 1);
  });
  element('editor-picture-input').addEventListener('change', (event) => {
    addPictures(element('editor-id').value, [...event.target.files]);
  });
}

export function clearEditorPictures() {
  releaseAddresses(addresses);
  element('editor-pictures').replaceChildren();
  element('editor-picture-input').value = '';
  setStatus(element('editor-picture-status'), '');
}
