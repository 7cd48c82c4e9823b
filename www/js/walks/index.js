// Detecting walks ("Fundgänge"): the walk store in every storage mode, the raw-track archive and
// the walk snapshot. Published for other parts of the page as QuarnelFundgaenge.
import { dataWorkbook, driveFiles, getConnection } from '../drive/index.js';
import { createMetaList } from '../folder/storage-meta.js';
import { PAGE_EVENTS } from '../page-events.js';
import { effectiveFundgangId, legacyFundgangDate, logText } from '../records/index.js';
import { getFunds, getImagesForFund, isDriveMaster, saveFunds, waitForPendingFundWrites } from '../store/index.js';
import { cameraCandidates, cameraPhotos, cameraSession, writeSessionOptimization } from './camera-sessions.js';
import { createRawTrackDrive } from './raw-track-drive.js';
import { createWalkSnapshot, createWalkSnapshotBlob, restoreWalkSnapshot } from './snapshots.js';
import { createTrackArchive } from './track-archive.js';
import { createTrackLab } from './track-lab.js';
import { readTrack, readWalk } from './walk-db.js';
import { sameSnapshot } from './walk-snapshot.js';
import { announceWalksChanged, createWalkStore, WALKS_CHANGED } from './walk-store.js';

export { WALKS_CHANGED, announceWalksChanged };
export { buildSnapshot, readSnapshot, sameSnapshot, SNAPSHOT_FORMAT, SNAPSHOT_VERSION } from './walk-snapshot.js';

const connected = () => Boolean(getConnection().connected);

const drive = {
  master: () => isDriveMaster(),
  connected,
  tabs: () => dataWorkbook().walks,
  pending: createMetaList('drivePendingWalks'),
};

const store = createWalkStore({ drive });

let rawDrive = null;
const trackArchive = createTrackArchive({
  readWalk,
  readTrack,
  drive: () => {
    rawDrive ??= createRawTrackDrive({ files: driveFiles() });
    return {
      wanted: () => isDriveMaster() && connected(),
      upload: (id, points) => rawDrive.upload(id, points),
      newestWithPoints: (id) => rawDrive.newestWithPoints(id),
    };
  },
});

export const {
  saveFundgang, deleteFundgang, getFundgaenge, getFundgang, getFundgangTrack, getFundgangTracks, refreshFundgangDriveCache,
} = store;
export { effectiveFundgangId, legacyFundgangDate, trackArchive, createWalkSnapshot, createWalkSnapshotBlob, sameSnapshot as sameWalkSnapshot };
export { LAB_MODEL_VERSION, optimizeTrack, searchWindow, simplifyRun, stopKey, trackDistance } from './optimizer.js';
export {
  effectiveParams, LAB_PARAMETERS, labParameterForm, layeredParams, readUserDefaults, saveUserDefaults,
} from './lab-params.js';

// The track lab on this page's stores.
export const trackLab = createTrackLab({
  walks: store,
  trackArchive,
  cameraSessions: {
    candidates: cameraCandidates, session: cameraSession, photos: cameraPhotos, writeOptimization: writeSessionOptimization,
  },
  finds: { all: getFunds, save: saveFunds, images: getImagesForFund, waitForPending: waitForPendingFundWrites },
  driveMaster: () => isDriveMaster(),
  now: () => new Date(),
});

// Restores a walk snapshot here and, while Google Drive is the data store, in the workbook and
// Drive's raw-track files.
export function restoreFundgangSnapshot(document, { onStage } = {}) {
  return restoreWalkSnapshot(document, { trackArchive, drive, announce: announceWalksChanged, onStage });
}

const QuarnelFundgaenge = Object.freeze({
  saveFundgang, deleteFundgang, getFundgaenge, getFundgang, getFundgangTrack, getFundgangTracks, refreshFundgangDriveCache,
  effectiveFundgangId, legacyFundgangDate,
});

export function install() {
  globalThis.QuarnelFundgaenge = QuarnelFundgaenge;
  // Finished camera sessions are archived whenever the Walks change.
  globalThis.addEventListener(WALKS_CHANGED, () => {
    trackArchive.archiveFinishedSessions().catch((error) => console.warn('Quarnel Rohtrack-Archiv:', logText(error)));
  });
  // A new connection sends what waited for it: Walk rows, then raw tracks.
  globalThis.addEventListener(PAGE_EVENTS.driveConnected, () => {
    store.replayPending()
      .then(() => trackArchive.retryPending())
      .catch((error) => console.warn('Quarnel Fundgänge für Google Drive bleiben vorgemerkt:', logText(error)));
  });
}
