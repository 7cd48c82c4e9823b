// The "Google Drive" box of the settings, right under the storage-mode field: the connection's
// summary, connect and disconnect, the session's status lines and the folded advanced setup
// (client id and folder id for development or repair, and the reset of the folder binding).
import { applyLabels, setStatus } from '../ui/index.js';
import { connectOnlyOpensSetup, driveBoxState } from './storage-choice.js';

const BOX_ID = 'drive-box';

const MARKUP = `
  <h3 data-label="storage.drive"></h3>
  <p id="drive-summary"></p>
  <div class="folder-box__buttons">
    <button type="button" class="editor__button" id="drive-connect"></button>
    <button type="button" class="editor__button" id="drive-disconnect" data-label="drive.box.disconnect" hidden></button>
  </div>
  <p class="status-line" id="drive-status" aria-live="polite"></p>
  <details id="drive-advanced">
    <summary data-label="drive.box.advanced"></summary>
    <p class="editor__note" data-label="drive.box.advancedNote"></p>
    <label><span data-label="drive.box.clientId"></span>
      <input id="drive-client-id" autocomplete="off" spellcheck="false"></label>
    <label><span data-label="drive.box.folderId"></span>
      <input id="drive-folder-id" autocomplete="off" spellcheck="false" data-placeholder="drive.box.folderPlaceholder"></label>
    <div class="folder-box__buttons"><button type="button" class="editor__button" id="drive-reset-binding" data-label="drive.box.resetBinding"></button></div>
  </details>`;

const byId = (id) => document.getElementById(id);

// The session's status: several lines in one status line.
function showStatus({ lines, tone }) {
  const line = byId('drive-status');
  if (!line) return;
  line.style.whiteSpace = 'pre-line';
  setStatus(line, lines.join('\n'), tone);
}

// drive: { connection(), config() → Promise<{ configured }>, status(), storedSetup(), checked(),
//   authorize(typed), logout(), resetBinding() }; after: the element the box follows.
export function drawDriveBox(drive, after) {
  let box = byId(BOX_ID);
  if (!after) return box;
  // Kept right under the field, also when other boxes are added after it.
  if (!box) {
    box = document.createElement('section');
    box.className = 'folder-box drive-box';
    box.id = BOX_ID;
    box.innerHTML = MARKUP;
    after.after(box);
    applyLabels(box);
    wire(drive);
    fillSetup(drive);
    showStatus(drive.status());
  } else if (after.nextElementSibling !== box) {
    after.after(box);
  }
  return box;
}

export function relabelDriveBox() {
  const box = byId(BOX_ID);
  if (box) applyLabels(box);
}

// The advanced fields from the stored values.
export function fillSetup(drive) {
  if (!byId(BOX_ID)) return;
  const { clientId, folderId } = drive.storedSetup();
  byId('drive-client-id').value = clientId;
  byId('drive-folder-id').value = folderId;
}

export async function refreshDriveBox(drive) {
  const box = byId(BOX_ID);
  if (!box) return;
  showStatus(drive.status());
  // The build's setup is asked of the host only once the box is seen: a start in the local
  // master never calls the host.
  if (box.closest('[data-view]')?.hidden) return;
  const { configured } = await drive.config();
  const state = driveBoxState({ checked: drive.checked(), connected: drive.connection().connected, configured });
  byId('drive-summary').textContent = state.summary;
  const connect = byId('drive-connect');
  connect.textContent = state.connectLabel;
  byId('drive-disconnect').hidden = !state.showDisconnect;
  byId('drive-advanced').hidden = !state.showAdvanced;
}

function wire(drive) {
  const connect = byId('drive-connect');
  connect.addEventListener('click', async () => {
    const { configured } = await drive.config();
    const advanced = byId('drive-advanced');
    if (connectOnlyOpensSetup({ configured, connected: drive.connection().connected, setupOpen: advanced.open })) {
      advanced.open = true;
      byId('drive-client-id').focus();
      return;
    }
    connect.disabled = true;
    try {
      await drive.authorize({ clientId: byId('drive-client-id').value, folderId: byId('drive-folder-id').value });
      fillSetup(drive);
    } catch {
      // The session said why on the status line.
    } finally {
      connect.disabled = false;
      await refreshDriveBox(drive);
    }
  });
  byId('drive-disconnect').addEventListener('click', async () => {
    await drive.logout();
    await refreshDriveBox(drive);
  });
  byId('drive-reset-binding').addEventListener('click', () => {
    drive.resetBinding();
    byId('drive-folder-id').value = '';
  });
}

export { showStatus as showDriveStatus };
