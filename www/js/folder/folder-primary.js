// The device folder as the primary copy. Every change is first recorded as pending in the meta
// database and cleared only once it is verified in the folder, so nothing whose save returned is
// lost, whatever stops the write. The wing's modules, by job:
//   folder-state       the folder in use, its access, its picture store
//   folder-writes      the pending queue and the writes of finds, pictures and data files
//   folder-hooks       the storage hooks the store calls while the folder is the primary copy
//   folder-refill      the working copy filled from the folder
//   folder-activation  choosing a folder, and the reset to a new folder's initial state
//   folder-access      the page's start, "Beheben", leaving the folder
//   folder-restore     a whole data set replaced at one commit point (restores from an archive)
export {
  activeFolderName, folderBlock, hasWritePermission, isFolderPrimaryEnabled, onFolderStateChanged, storedFolderHandle,
} from './folder-state.js';
export { flushFolderWrites, replayPendingChanges } from './folder-writes.js';
export { folderHoldsData, folderNotice, discardRestore, refillWorkingCopy, restoreFolderDataSet } from './folder-refill.js';
export {
  commitRestore, openStaging, pictureFiles, pictureInventory, placePicture, restoreTarget, stageDataSet,
} from './folder-restore.js';
export { activateFolder, resetToInitialState } from './folder-activation.js';
export {
  disableFolderPrimary, fixWriteAccess, folderReplaceAllFundFiles, getFolderPrimaryStatus, loadFolderPrimary, resetFolderPrimaryForTests,
  useFolderForTests,
} from './folder-access.js';
