// The settings view: picture settings and the Numista key, the category and Owner managers, the
// storage section and the header's storage indicator.
import { onStateRefreshed } from '../shell/app-state.js';
import { applyLabels } from '../ui/labels.js';
import { installCategoryManager, renderCategoryManager } from './category-manager.js';
import { installOwnerManager, renderOwnerManager } from './owner-manager.js';
import { installSettingsForm, loadSettingsUI, onSettingsSaved, relabelSettingsForm, saveSettingsFromUI } from './settings-form.js';
import { installStorageIndicator, updateStorageIndicator } from './storage-indicator.js';
import { installSymbolPickers } from './symbol-picker.js';

export { loadSettingsUI, onSettingsSaved, renderCategoryManager, renderOwnerManager, saveSettingsFromUI };

function label() {
  for (const id of ['settings-form', 'category-manager', 'owner-manager', 'settings-storage']) applyLabels(document.getElementById(id));
}

export function installSettings() {
  label();
  installSettingsForm();
  installCategoryManager();
  installOwnerManager();
  installSymbolPickers(document.getElementById('view-settings'));
  installStorageIndicator();
  onStateRefreshed((state) => {
    renderCategoryManager(state.categories);
    renderOwnerManager(state.owners);
  });
}

export function relabelSettings() {
  label();
  relabelSettingsForm();
  updateStorageIndicator();
}
