// The header button that names where the data lives and leads to the storage section.
import { message } from '../i18n/index.js';
import { showView } from '../shell/index.js';
import { isDriveMaster } from '../store/index.js';
import { PAGE_EVENTS } from '../page-events.js';

export function updateStorageIndicator() {
  const button = document.getElementById('storage-indicator');
  const drive = isDriveMaster();
  // A drawn icon: the disk and cloud glyphs need an emoji font that many desktops lack.
  const icon = document.createElement('span');
  icon.className = `icon ${drive ? 'icon--cloud' : 'icon--disk'}`;
  icon.setAttribute('aria-hidden', 'true');
  button.replaceChildren(icon);
  button.dataset.mode = drive ? 'drive' : 'local';
  const label = message('storage.open', { mode: message(drive ? 'storage.drive' : 'storage.local') });
  button.title = label;
  button.setAttribute('aria-label', label);
}

export function installStorageIndicator() {
  updateStorageIndicator();
  globalThis.addEventListener(PAGE_EVENTS.storageMasterChanged, updateStorageIndicator);
  document.getElementById('storage-indicator').addEventListener('click', () => {
    showView('settings');
    document.getElementById('settings-storage-heading').scrollIntoView({ behavior: 'smooth', block: 'start' });
    document.getElementById('settings-storage-mode').focus({ preventScroll: true });
  });
}
