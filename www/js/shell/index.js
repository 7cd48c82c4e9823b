// The shell: the shared data and its change loop, navigation between views, the page's restart,
// and what the views offer each other (card actions, the shared filter) without importing each
// other.
export {
  appState, applyStoreChanges, changesSettled, findsRevision, fundById, fundPosition, installChangeLoop, onRenderAll,
  onStateChanged, onStateRefreshed, refreshState, renderAll,
} from './app-state.js';
export { provideDriveSession, restoreDriveSession } from './drive-start.js';
export { findAction, hasFindAction, onFindAction } from './find-actions.js';
export { insertLanguageChoice } from './language-choice.js';
export { installMoreMenu } from './more-menu.js';
export { closeFullPage, currentView, installNavigation, isFullPageOpen, onViewShown, openFullPage, showView } from './navigation.js';
export { errorText, refreshViews, storedText } from './refresh-report.js';
export { onRestart, restartPage } from './restart.js';
export { filteredFunds, matchesCurrentFilter, provideSharedFilter } from './shared-filter.js';
export { isView, VIEWS } from './views.js';
export { drawPageFrame } from './page-frame.js';
