// The settings form: picture size and quality with the size estimate, the Numista key (hidden
// unless asked for), and "Optionen speichern".
import { message } from '../i18n/index.js';
import { appState } from '../shell/index.js';
import { getSettings, saveSettings } from '../store/index.js';
import { escapeHtml, fillSelect, runBusy, setStatus } from '../ui/index.js';
import {
  CUSTOM, edgeToSave, QUALITY_CHOICES, savedMessage, SIZE_CHOICES, sizeChoiceOf, sizeEstimate,
} from './settings-rules.js';

const element = (id) => document.getElementById(id);
const redrawListeners = new Set();

// Views that draw from the settings (the map) redraw after a save.
export function onSettingsSaved(listener) {
  redrawListeners.add(listener);
}

function fillChoices() {
  fillSelect(element('settings-size'), [
    ...SIZE_CHOICES.map((edge) => [String(edge), edge === 0 ? message('settings.sizeOriginal') : message('settings.sizeMax', { edge })]),
    [CUSTOM, message('settings.sizeCustom')],
  ]);
  fillSelect(element('settings-quality'), QUALITY_CHOICES.map((quality) => [String(quality), `${Math.round(quality * 100)} %`]));
}

function chosenEdge() {
  const choice = element('settings-size').value;
  if (choice !== CUSTOM) return Number(choice);
  const value = Number(element('settings-custom').value);
  return value > 0 ? value : 0;
}

export function updateEstimate() {
  element('settings-custom-row').hidden = element('settings-size').value !== CUSTOM;
  const estimate = sizeEstimate(chosenEdge(), Number(element('settings-quality').value));
  const label = `<strong>${escapeHtml(message('settings.estimateLabel'))}</strong> `;
  element('settings-estimate').innerHTML = estimate
    ? `${label}${escapeHtml(message('settings.estimateRange', estimate))} <small>${escapeHtml(message('settings.estimateNote', estimate))}</small>`
    : `${label}${escapeHtml(message('settings.estimateOriginal'))}`;
}

function showKey(visible) {
  element('settings-numista-key').type = visible ? 'text' : 'password';
  const button = element('settings-show-key');
  button.setAttribute('aria-pressed', String(visible));
  button.textContent = message(visible ? 'settings.hideKey' : 'settings.showKey');
}

// Fills the controls from the stored settings.
export async function loadSettingsUI() {
  const settings = await getSettings();
  const { choice, custom } = sizeChoiceOf(settings.imageMaxEdge);
  element('settings-size').value = choice;
  element('settings-custom').value = custom || '2000';
  element('settings-quality').value = QUALITY_CHOICES.includes(Number(settings.jpegQuality)) ? String(Number(settings.jpegQuality)) : '0.88';
  element('settings-numista-key').value = settings.numistaApiKey ?? '';
  showKey(false);
  setStatus(element('settings-status'), '');
  updateEstimate();
}

export async function saveSettingsFromUI() {
  const status = element('settings-status');
  await runBusy(element('settings-save'), status, message('busy.saveSettings'), async () => {
    try {
      const { edge, adjusted } = edgeToSave(element('settings-size').value, element('settings-custom').value);
      const current = await getSettings();
      const saved = await saveSettings({
        ...current,
        imageMaxEdge: edge,
        jpegQuality: Number(element('settings-quality').value),
        defaultCategoryId: 'uncategorized',
        mapLayer: appState.mapLayerChoice ?? current.mapLayer,
        numistaApiKey: element('settings-numista-key').value.trim(),
      });
      appState.settings = saved;
      if (adjusted) {
        element('settings-size').value = CUSTOM;
        element('settings-custom').value = String(edge);
        updateEstimate();
      }
      for (const listener of redrawListeners) listener(saved);
      setStatus(status, adjusted ? `${message('settings.edgeAdjusted', { edge })} ${savedMessage(edge)}` : savedMessage(edge), 'ok');
    } catch (error) {
      setStatus(status, error?.message ?? String(error), 'error');
    }
  });
}

export function installSettingsForm() {
  fillChoices();
  const form = element('settings-form');
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    saveSettingsFromUI();
  });
  for (const id of ['settings-size', 'settings-quality', 'settings-custom']) element(id).addEventListener('input', updateEstimate);
  element('settings-size').addEventListener('change', updateEstimate);
  element('settings-show-key').addEventListener('click', () => showKey(element('settings-numista-key').type === 'password'));
}

export function relabelSettingsForm() {
  fillChoices();
}
