// The settings view: picture settings and the Numista key, the category and Owner managers (with
// the custom find fields and the PDF category order between them), the storage section and the
// header's storage indicator.
import { onStateChanged, onStateRefreshed, onViewShown } from '../shell/index.js';
import { applyLabels } from '../ui/index.js';
import { installCategoryManager, renderCategoryManager } from './category-manager.js';
import { installCustomFields, renderCustomFields, showCustomFieldsOf } from './custom-fields-section.js';
import { installOwnerManager, renderOwnerManager } from './owner-manager.js';
import { copyOlderPdfOrder, installPdfCategoryOrder, renderPdfCategoryOrder } from './pdf-category-order.js';
import { installSettingsForm, loadSettingsUI, onSettingsSaved, relabelSettingsForm, saveSettingsFromUI } from './settings-form.js';
import { installStorageIndicator, updateStorageIndicator } from './storage-indicator.js';
import { SETTINGS_VIEW } from './settings-view.js';
import { installSymbolPickers } from './symbol-picker.js';

export { storedPdfCategoryOrder } from './pdf-order-rules.js';
export { loadSettingsUI, onSettingsSaved, renderCategoryManager, renderOwnerManager, saveSettingsFromUI };

export const views = { settings: SETTINGS_VIEW };

// The options are read from the store, when it could be opened.
export async function load({ ready }) {
  if (ready) await loadSettingsUI();
}

function label() {
  const sections = ['settings-form', 'category-manager', 'settings-custom-fields', 'settings-pdf-order', 'owner-manager', 'settings-storage'];
  for (const id of sections) applyLabels(document.getElementById(id));
}

export function install() {
  label();
  installSettingsForm();
  installCategoryManager();
  installOwnerManager();
  installCustomFields();
  installPdfCategoryOrder();
  installSymbolPickers(document.getElementById('view-settings'));
  installStorageIndicator();
  onStateRefreshed((state) => {
    renderCategoryManager(state.categories);
    renderOwnerManager(state.owners);
    showCustomFieldsOf(state.settings);
    renderPdfCategoryOrder(state.categories, state.settings);
  });
  // Settings read again after a change may hold another order.
  onStateChanged((summary) => {
    if (summary.settings && !summary.all) {
      showCustomFieldsOf();
      renderPdfCategoryOrder();
    }
  });
  onViewShown('settings', () => {
    renderPdfCategoryOrder();
    return copyOlderPdfOrder();
  });
}

export function relabel() {
  label();
  relabelSettingsForm();
  renderCustomFields();
  renderPdfCategoryOrder();
  updateStorageIndicator();
}
