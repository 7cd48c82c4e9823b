// "Fund manuell anlegen": a find without a camera picture, placed by coordinates or the device's
// position. After the save the page starts anew once the primary copy has taken the write.
import { message } from '../i18n/index.js';
import { errorText, refreshViews, restartPage, storedText } from '../shell/index.js';
import { saveFund, waitForPendingFundWrites } from '../store/index.js';
import { makeUUID, nowIso } from '../records/index.js';
import { applyLabels, fillSelect, setStatus } from '../ui/index.js';
import { installLocateButton } from './device-position.js';
import { createDraftId, localDateAndTime, manualFind } from './find-form.js';
import { categoryOptions, ownerOptions } from './find-editor.js';

const element = (id) => document.getElementById(id);
let saving = false;
// A retry after a failure saves the same find again instead of a second one.
const draft = createDraftId(makeUUID);

// The choice lists are filled once, with the data of the page's start.
export function fillManualForm() {
  const categories = categoryOptions().sort((a, b) => a[1].localeCompare(b[1], 'de'));
  fillSelect(element('manual-category'), categories, 'uncategorized');
  fillSelect(element('manual-owner'), ownerOptions(), '');
  const { date, time } = localDateAndTime();
  element('manual-date').value = date;
  element('manual-time').value = time;
}

async function create() {
  if (saving) return;
  const status = element('manual-status');
  const result = manualFind({
    title: element('manual-title').value,
    description: element('manual-description').value,
    fundDate: element('manual-date').value,
    fundTime: element('manual-time').value,
    latitude: element('manual-latitude').value,
    longitude: element('manual-longitude').value,
    yearText: element('manual-year').value,
    categoryId: element('manual-category').value,
    ownerId: element('manual-owner').value,
    favorite: element('manual-favorite').checked,
    preciousMetal: element('manual-precious').checked,
  }, draft.current(), nowIso());
  if (result.error) {
    setStatus(status, result.error, 'error');
    return;
  }
  const button = element('manual-create');
  saving = true;
  button.disabled = true;
  button.textContent = message('manual.saving');
  try {
    await saveFund(result.find);
    await waitForPendingFundWrites();
  } catch (error) {
    setStatus(status, message('find.saveFailed', { error: errorText(error) }), 'error');
    return;
  } finally {
    saving = false;
    button.disabled = false;
    button.textContent = message('manual.create');
  }
  // Created: the form starts empty with a new id, whatever the restart does.
  draft.finish();
  element('manual-find').reset();
  const restartError = await refreshViews(restartPage);
  setStatus(status, storedText(message('manual.created'), restartError), restartError ? 'error' : 'ok');
}

export function installManualFind() {
  const form = element('manual-find');
  applyLabels(form);
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    create();
  });
  installLocateButton(element('manual-locate'), element('manual-status'), element('manual-latitude'), element('manual-longitude'));
}

export function relabelManualFind() {
  applyLabels(element('manual-find'));
}
