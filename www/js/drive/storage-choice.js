// What the storage-mode field and the Google Drive box show, as plain functions of the data store
// in use and the Google connection: the page draws these, the tests read them.
import { message } from '../i18n/index.js';

export const MASTER_KEY = 'quarnel.storageMaster';
export const MASTER_CHANGED_KEY = 'quarnel.storageMasterChanged';
// The page restarts this long after a switch, so that the user reads the line first.
export const RESTART_DELAY_MS = 250;

// master: 'local' or 'drive'; connected: whether a Google token is held.
export function storageFieldState({ master, connected }) {
  const drive = master === 'drive';
  let status;
  if (!drive) status = message('storageMode.status.local');
  else if (connected) status = message('storageMode.status.drive');
  else status = message('storageMode.status.driveWaiting');
  return {
    value: drive ? 'drive' : 'local',
    options: [
      { value: 'local', label: message('settings.localOnly'), disabled: false },
      // The active mode stays choosable, so that the field can show it while Google reconnects.
      { value: 'drive', label: message(connected ? 'storageMode.drive' : 'storageMode.driveNeedsConnection'), disabled: !connected && !drive },
    ],
    status,
  };
}

// What choosing a mode in the field leads to: nothing (the active mode), a refusal (Google without
// a connection), or a question and, once confirmed, the switch with its closing line.
export function storageSwitch({ from, to, connected }) {
  const target = to === 'drive' ? 'drive' : 'local';
  if (target === from) return { kind: 'none' };
  if (target === 'drive' && !connected) return { kind: 'refused', text: message('storageMode.connectFirst') };
  return {
    kind: 'confirm',
    from,
    to: target,
    question: message(target === 'drive' ? 'storageMode.confirmDrive' : 'storageMode.confirmLocal'),
    done: message(target === 'drive' ? 'storageMode.switchedDrive' : 'storageMode.switchedLocal'),
    note: `${from}->${target}`,
  };
}

// The line for a failed write to Google as the data store.
export const writeErrorText = (detail) => message('storageMode.writeError', { message: String(detail?.message || detail?.error?.message || '') || message('storageMode.unknownError') });

// checked: whether the start's restore has settled; configured: whether the build carries a
// client id.
export function driveBoxState({ checked, connected, configured }) {
  let summary = message('drive.box.checking');
  if (connected) summary = message('drive.box.connected');
  else if (checked) summary = message('drive.box.notConnected');
  return {
    summary,
    connectLabel: message(connected ? 'drive.box.reconnect' : 'drive.box.connect'),
    showDisconnect: connected,
    showAdvanced: !connected && !configured,
  };
}

// The connect button's first press without a configured client id only opens the advanced setup,
// so that the user sees where the id goes; with it open (or a token held) the press signs in.
export const connectOnlyOpensSetup = ({ configured, connected, setupOpen }) => !configured && !connected && !setupOpen;
