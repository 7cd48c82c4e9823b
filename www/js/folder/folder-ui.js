// The device folder in the page: the box in the settings view, the first-start prompt, the write
// access banner, and the checks when the page loads.
import { message } from '../i18n/index.js';
import { isDriveMaster, isLocalMaster } from '../store/index.js';
import { restartPage } from '../shell/index.js';
import { setStatus } from '../ui/index.js';
import {
  activateFolder, activeFolderName, fixWriteAccess, folderBlock, folderNotice, folderHoldsData, getFolderPrimaryStatus, hasWritePermission, isFolderPrimaryEnabled,
  onFolderStateChanged, resetToInitialState, storedFolderHandle,
} from './folder-primary.js';
import { folderErrorText } from './folder-errors.js';
import { pendingChanges } from './storage-meta.js';
import { logText } from '../records/index.js';

const hasFolderApi = () => typeof globalThis.showDirectoryPicker === 'function';

function element(tag, attributes = {}, children = []) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (name === 'text') node.textContent = value;
    else node.setAttribute(name, value);
  }
  node.append(...children);
  return node;
}

function reload() {
  restartPage().catch((error) => console.error('[Start] Neustart der Seite fehlgeschlagen:', logText(error)));
}

// "Geräteordner ändern": choose, permit, store, activate, reload. Cancelling does nothing.
async function chooseFolder(statusLine) {
  let handle;
  try {
    handle = await globalThis.showDirectoryPicker({ mode: 'readwrite' });
  } catch (error) {
    if (error?.name === 'AbortError') return false;
    setStatus(statusLine, message('folder.chooseFailed', { message: folderErrorText(error) }), 'error');
    return false;
  }
  try {
    if ((await handle.requestPermission({ mode: 'readwrite' })) !== 'granted') throw new Error(message('folder.writeRefused'));
    setStatus(statusLine, message('folder.working'));
    // Activation stores the folder only once it is the primary copy.
    await activateFolder(handle);
    setStatus(statusLine, message('folder.chosen', { name: handle.name }), 'ok');
    document.getElementById('folder-setup')?.remove();
    reload();
    return true;
  } catch (error) {
    const failed = message('folder.chooseFailed', { message: folderErrorText(error) });
    const kept = activeFolderName();
    setStatus(statusLine, kept ? `${failed} ${message('folder.previousKept', { name: kept })}` : failed, 'error');
    return false;
  }
}

async function grantFolder(statusLine) {
  try {
    if (!(await storedFolderHandle())) throw new Error(message('folder.noStoredFolder'));
    await activateFolder();
    setStatus(statusLine, message('folder.granted'), 'ok');
    reload();
  } catch (error) {
    setStatus(statusLine, message('folder.grantFailed', { message: folderErrorText(error) }), 'error');
  }
}

async function stateLine() {
  const line = element('p', { class: 'folder-box__state', id: 'folder-state' });
  const label = element('strong', { text: message('folder.label') });
  if (!hasFolderApi()) {
    line.append(label, ' ', message('folder.noApi'));
    return line;
  }
  const status = await getFolderPrimaryStatus();
  if (!status.handleName) {
    line.append(label, ' ', message('folder.notChosen'));
    return line;
  }
  line.append(label, ' ', element('span', { 'data-i18n-skip': '', text: status.handleName }));
  if (status.permission === 'granted') line.append(` · ${message('folder.accessActive')}`);
  else line.append(' · ', element('strong', { text: message('folder.accessNeeded') }));
  if (status.enabled) line.append(' · ', element('strong', { text: message('folder.primaryActive') }));
  if (status.dirty) line.append(` · ${message('folder.changesWaiting')}`);
  return line;
}

// The box in the settings view (local master only).
export async function renderFolderBox() {
  const settings = document.getElementById('view-settings');
  if (!settings || isDriveMaster()) return;
  let box = document.getElementById('folder-box');
  if (!box) {
    box = element('section', { class: 'folder-box', id: 'folder-box' });
    // Directly after the storage mode choice.
    const choice = document.getElementById('settings-storage-mode')?.closest('label');
    if (choice) choice.after(box);
    else (document.getElementById('language-choice') ?? document.getElementById('settings-heading')).after(box);
  }
  const status = element('p', { class: 'status-line', id: 'folder-status', 'aria-live': 'polite' });
  const buttons = element('div', { class: 'folder-box__buttons' });
  const folder = await getFolderPrimaryStatus();
  if (folder.handleName && folder.permission !== 'granted') {
    const grant = element('button', { type: 'button', id: 'folder-grant', text: message('folder.grant') });
    grant.addEventListener('click', () => grantFolder(status));
    buttons.append(grant);
  }
  const change = element('button', { type: 'button', id: 'folder-change', text: message('folder.change') });
  change.addEventListener('click', () => chooseFolder(status));
  if (!hasFolderApi()) change.disabled = true;
  buttons.append(change);
  box.replaceChildren(element('h3', { text: message('folder.heading') }), await stateLine(), buttons, status);
}

function showFirstStartPrompt() {
  if (document.getElementById('folder-setup')) return;
  const status = element('p', { class: 'status-line', id: 'folder-setup-status', 'aria-live': 'polite' });
  const button = element('button', { type: 'button', id: 'folder-setup-choose', class: 'primary', text: message('folder.setupButton') });
  button.addEventListener('click', async () => {
    button.disabled = true;
    try {
      await chooseFolder(status);
    } finally {
      button.disabled = false;
    }
  });
  const dialog = element('div', { class: 'setup-dialog', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'folder-setup-title' }, [
    element('h2', { id: 'folder-setup-title', text: message('folder.setupTitle') }),
    element('p', { text: message('folder.setupText') }),
    element('p', { class: 'setup-dialog__note', text: message('folder.setupNote') }),
    button,
    status,
  ]);
  document.body.append(element('div', { class: 'setup-overlay', id: 'folder-setup' }, [dialog]));
}

// The banner below the navigation: write access missing, changes waiting, or the check failed.
export async function updateWriteBanner() {
  const banner = document.getElementById('folder-banner');
  // While "Beheben" works, the banner stays as it is: the work ends with its own report.
  if (!banner || !isLocalMaster() || banner.dataset.busy === 'true') return;
  let text = null;
  let notice = '';
  try {
    if (isFolderPrimaryEnabled()) {
      if (folderBlock()) text = folderBlock();
      else if (!(await hasWritePermission(await storedFolderHandle()))) text = message('folder.bannerNoAccess');
      else if ((await pendingChanges()).length) text = message('folder.bannerPending');
      else notice = await folderNotice();
    }
  } catch {
    text = message('folder.bannerCheckFailed');
  }
  banner.hidden = !text && !notice;
  if (notice) banner.replaceChildren(element('span', { 'data-i18n-skip': '', text: notice }));
  if (text) {
    const fix = element('button', { type: 'button', id: 'folder-fix', text: message('folder.fix') });
    const status = element('span', { class: 'status-line', 'aria-live': 'polite' });
    fix.addEventListener('click', async () => {
      fix.disabled = true;
      banner.dataset.busy = 'true';
      try {
        const { reset, refilled, refillError } = await fixWriteAccess();
        if (reset) {
          setStatus(document.getElementById('folder-status'), message('folder.emptyReset'), 'ok');
          reload();
          return;
        }
        if (refillError) {
          setStatus(status, message('folder.refillFailed', { message: folderErrorText(refillError) }), 'error');
          return;
        }
        if (refilled) {
          reload();
          return;
        }
        delete banner.dataset.busy;
        await updateWriteBanner();
        await renderFolderBox();
      } catch (error) {
        setStatus(status, message('folder.notWritable', { message: folderErrorText(error) }), 'error');
      } finally {
        delete banner.dataset.busy;
        fix.disabled = false;
      }
    });
    banner.replaceChildren(element('span', { text }), fix, status);
  }
}

// The checks when the page has loaded in the local master.
export async function runFolderStartChecks() {
  if (!isLocalMaster()) return;
  const status = () => document.getElementById('folder-status');
  try {
    const handle = await storedFolderHandle();
    if (!handle) {
      showFirstStartPrompt();
      return;
    }
    const permitted = await hasWritePermission(handle);
    if (!permitted) return;
    const enabled = isFolderPrimaryEnabled();
    if (enabled) {
      // A folder that cannot be read throws here and is never taken for an empty one.
      if (!(await folderHoldsData(handle)) && !(await pendingChanges()).length) {
        const changed = await resetToInitialState();
        setStatus(status(), message('folder.emptyReset'), 'ok');
        if (changed) reload();
      }
      return;
    }
    try {
      const mustReload = await activateFolder();
      setStatus(status(), message('folder.activatedAtStart'), 'ok');
      if (mustReload) reload();
    } catch (error) {
      setStatus(status(), message('folder.activateAtStartFailed', { message: folderErrorText(error) }), 'error');
    }
  } catch (error) {
    setStatus(status(), message('folder.startFailed', { message: folderErrorText(error) }), 'error');
  }
}

export function installFolderUi() {
  if (!isLocalMaster()) return;
  const nav = document.getElementById('app-nav');
  if (nav && !document.getElementById('folder-banner')) {
    nav.after(element('div', { class: 'folder-banner', id: 'folder-banner', role: 'status', hidden: '' }));
  }
  const refresh = () => {
    Promise.all([updateWriteBanner(), renderFolderBox()]).catch((error) => console.error('Quarnel Geräteordner:', logText(error)));
  };
  onFolderStateChanged(refresh);
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden) refresh();
  });
  globalThis.addEventListener('focus', refresh);
}
