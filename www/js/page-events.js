// Every event the page's parts send each other under the name quarnel:…, and every name the page
// puts on the window, with who sends and who reads them. Names only: this module imports
// nothing, so every layer may use it.

// Page events, dispatched on the window unless said otherwise.
export const PAGE_EVENTS = Object.freeze({
  // The store is prepared (the flag __quarnelDbReady is true). Sent by the store's start; read by
  // parts that decorate views.
  dbReady: 'quarnel:db-ready',
  // Data was replaced from another device: the page reads everything again (app.js).
  dataChanged: 'quarnel:data-changed',
  // Received shared finds changed: the page reads everything again (app.js).
  sharedCacheChanged: 'quarnel:shared-cache-changed',
  // The user switched the data store (sent by the storage-mode field, drive/); read by the storage
  // indicator in the header and the field itself.
  storageMasterChanged: 'quarnel:storage-master-changed',
  // A picture without readable data was drawn (detail: what was tried); sent by pictures/.
  imageReadDiagnostic: 'quarnel:image-read-diagnostic',
  // A write to Google Drive as the data store failed; busy buttons give their controls back, the
  // storage-mode field shows "Google-Schreibfehler: …".
  driveMasterError: 'quarnel:drive-master-error',
  // The Google session (drive/) signed in or restored and bound the Quarnel folder (detail:
  // profile null, folder, restored); read by the Drive master's start, its reconnect and the
  // settings' Google Drive box.
  driveConnected: 'quarnel:drive-connected',
  // The Google session's sign-in or automatic restore failed (detail: message, and manual or
  // restore true); read by the Drive master's start and its reconnect notice.
  driveAuthFailed: 'quarnel:drive-auth-failed',
  // The Google session signed out (empty detail); read by the settings' Google Drive box.
  driveDisconnected: 'quarnel:drive-disconnected',
  // The Drive master started without a usable Drive, or a reconnect could not rebuild the working
  // cache (detail: reason); sent by the Drive master's start, read by its reconnect notice.
  driveUnavailable: 'quarnel:drive-unavailable',
  // The working cache was rebuilt after a reconnect (detail: the rebuild's result); sent by the
  // Drive master's start, read by the reconnect notice and the overview.
  driveReconnectedReady: 'quarnel:drive-reconnected-ready',
  // The data workbook in Google Sheets was opened: found (detail: id), about to be created (no
  // detail), or created and given its tabs (detail: id). Sent by sheets/; read by the Drive
  // master's start, which tells the user that a first workbook is being set up.
  sheetsExisting: 'quarnel:sheets-existing',
  sheetsFirstInitializing: 'quarnel:sheets-first-initializing',
  sheetsFirstReady: 'quarnel:sheets-first-ready',
  // A new Drive state was written to the workbook's Meta tab and read back (detail: the state);
  // sent by sheets/, read by the Drive master store.
  driveStateCommitted: 'quarnel:drive-state-committed',
  // The find editor was closed, saved or not (editor/); read by the Drive master store, which
  // then commits the pictures changed while it was open.
  editorClosed: 'quarnel:editor-closed',
  // Walks changed as a whole or from outside (a refresh from the workbook, a restore, the track
  // lab); sent by walks/, read by the walk list, the picker and the raw-track archive.
  walksChanged: 'quarnel:fundgaenge-changed',
  // Google Drive as the data store (drive/master/): the working cache checked or rebuilt (detail
  // stage 'state', 'sheets' or 'retry' with attempt), reused, rebuilt (detail: the result) or not
  // loaded (detail: message); read by the overview's loading texts and its redraw.
  driveCacheProgress: 'quarnel:drive-cache-progress',
  driveCacheReady: 'quarnel:drive-cache-ready',
  driveCacheHydrated: 'quarnel:drive-cache-hydrated',
  driveCacheError: 'quarnel:drive-cache-error',
  // A find change reached the workbook and its state was committed (detail: action, id, count,
  // driveState), or a master-data change did (detail: kind, action, id, direct).
  driveMasterWritten: 'quarnel:drive-master-written',
  driveDataWritten: 'quarnel:drive-data-written',
  // A picture could not be read from Drive (detail: kind, id, driveFile, message); the row is
  // marked instead.
  driveImageReadError: 'quarnel:drive-image-read-error',
  // After a reconnect the page read the rebuilt working cache again and drew it (drive/); for
  // parts that show Drive data outside the overview, and tests.
  driveUiRefreshed: 'quarnel:drive-ui-refreshed',
  // Find sites (sites/): site data was saved on a find (detail: fundId), read by the site
  // management, which makes or refreshes its Site; a Site was deleted (detail: siteId), read by the
  // lookup card; the chosen Site changed (detail: siteId); Finds were assigned to a Site or
  // released (detail: siteId, assigned and requested, or removed).
  siteDataSaved: 'quarnel:site-data-saved',
  siteDeleted: 'quarnel:site-deleted',
  siteSelectionChanged: 'quarnel:site-selection-changed',
  siteAssignmentChanged: 'quarnel:site-assignment-changed',
  // The find report's wizard: a step was entered (detail: step, siteId), the site management asks
  // for a step (detail: step) or hands over the chosen Site (detail: siteId).
  wizardStepEnter: 'quarnel:wizard-step-enter',
  wizardStep: 'quarnel:wizard-step',
  wizardSiteSelected: 'quarnel:wizard-site-selected',
  // The timeline's document in the device folder was saved or restored (detail: action); sent by
  // history/history-store.js, read by the timeline and its print view.
  historyChanged: 'quarnel:history-changed',
  // The custom find field definitions were saved (added, changed, hidden, shown or deleted); sent
  // by the settings section, read by the overview, which draws the field lines of its cards again.
  customFieldsChanged: 'quarnel:custom-fields-changed',
  // Sent by the HOST when the user asks to reload (F5, Ctrl+R): the page starts anew in place.
  reloadRequested: 'quarnel:reload-requested',
  // On a status line element, not the window: its text or state changed (ui/status-line.js);
  // read by busy buttons that wait for the outcome.
  status: 'quarnel:status',
});

// The events the host sends into the page.
export const HOST_EVENTS = Object.freeze([PAGE_EVENTS.reloadRequested]);

// Performance marks of the start: the store ready and the first view, read by bench/startup.mjs;
// the silent Google restore called and its connection made, read by bench/drive-connect.mjs.
export const START_MARKS = Object.freeze({
  dbReady: 'quarnel:db-ready',
  firstView: 'quarnel:first-view',
  driveRestoreStart: 'quarnel:drive-restore-start',
  driveRestored: 'quarnel:drive-connected',
});

// Names on the window, with who puts them there and who reads them.
export const WINDOW_NAMES = Object.freeze({
  __HOST_INTERNALS__: 'the host\'s bridge, injected before the page\'s scripts; read only by host/host-bridge.js',
  __QUARNEL_CONFIG__: 'the host\'s frozen configuration; read only by host/commands.js',
  __quarnelDbReady: 'true once the store is prepared; set by the store\'s start, read by end-to-end tests',
  QuarnelI18n: 'the translation engine, made at the start; read by i18n/message.js',
  QuarnelFundFilter: 'the overview\'s filter and sort of finds, for scripts outside the page\'s modules',
  QuarnelRefreshData: 'reads all data again and redraws (app.js); called by end-to-end tests and benchmarks',
  QuarnelImageDiagnostics: 'counts of pictures without readable data (pictures/picture-address.js)',
  QuarnelDriveCache: 'the Drive working cache: hydrate({ force }), the stored token and its generation (drive/); for scripts and tests',
});
