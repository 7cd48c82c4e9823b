// Which data set this page works on. Read once per page: switching the master takes effect with
// the next load.
const LOCAL_DB = 'vellmo-pwa-windows';
const DRIVE_DB = 'vellmo-pwa-drive-windows';

let master = null;

export function getStorageMaster() {
  if (master === null) {
    let stored = null;
    try {
      stored = globalThis.localStorage?.getItem('quarnel.storageMaster');
    } catch {
      stored = null;
    }
    master = stored === 'drive' ? 'drive' : 'local';
  }
  return master;
}

export const isDriveMaster = () => getStorageMaster() === 'drive';
export const isLocalMaster = () => getStorageMaster() === 'local';

export function getActiveDbName() {
  return isDriveMaster() ? DRIVE_DB : LOCAL_DB;
}

// The master is read again at the next use (a restart of the page in place).
export function forgetStorageMaster() {
  master = null;
}

export const resetStorageContextForTests = forgetStorageMaster;
