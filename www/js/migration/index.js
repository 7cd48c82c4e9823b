// The migration archive: the card in the Backup view that writes every record, walk, the timeline
// and every picture into one ZIP file for the desktop and the mobile edition. Shown only where
// the desktop host is present.
import { CACHE_KEYS, dataWorkbook, driveFiles, getConnection, removeOlderDriveLayout } from '../drive/index.js';
import * as folder from '../folder/index.js';
import { emptyHistory, readHistory } from '../history/index.js';
import { hasDesktopHost } from '../host/index.js';
import { message } from '../i18n/index.js';
import { restartPage } from '../shell/index.js';
import {
  getAllCoinImageMetadata, getAllCoinImages, getAllImageMetadata, getAllImages, getCategories, getCoinImage, getImage, getCoinTypes, getFunds, getOwners, getSettings, getSyncState, isDriveMaster,
  replacingAll, waitForPendingFundWrites,
} from '../store/index.js';
import { applyLabels } from '../ui/index.js';
import { createWalkSnapshotBlob, restoreFundgangSnapshot } from '../walks/index.js';
import { researchAnswerCount } from './migration-checks.js';
import { restoreIntoDrive } from './drive-restore.js';
import { restoreIntoFolder } from './local-restore.js';
import { installMigrationCard, MIGRATION_CARD } from './migration-card.js';

const DRIVE_FOLDERS = { fund: 'fund-images', coin: 'coin-images' };

// The reads both storage modes share: the working copy, the walk stores.
const common = {
  finds: async () => {
    // A find saved a moment ago is in the archive.
    await waitForPendingFundWrites();
    return getFunds();
  },
  coinTypes: getCoinTypes,
  categories: getCategories,
  settings: getSettings,
  owners: getOwners,
  syncState: getSyncState,
  // Written Walk by Walk into a Blob: a long history never stands in the page as a whole.
  walkSnapshot: createWalkSnapshotBlob,
};

// Local: the pictures as the device folder's files (read only while they are written; without a
// folder, the working copy's), the timeline from the folder too.
// A picture the folder lacks may still wait in the working copy for it.
async function folderPictures(kind, rows, readOne) {
  const found = await folder.pictureFiles(kind, rows);
  return Promise.all(found.map(async (row) => (row.blob ? row : ((await readOne(row.id)) ?? row))));
}

const localIo = {
  ...common,
  findImages: async () => (folder.isFolderPrimaryEnabled() ? folderPictures('fund', await getAllImageMetadata(), getImage) : getAllImages()),
  coinImages: async () => (folder.isFolderPrimaryEnabled() ? folderPictures('coin', await getAllCoinImageMetadata(), getCoinImage) : getAllCoinImages()),
  history: readHistory,
  driveMaster: () => false,
};

// Google Drive as the data store: the picture index read afresh from the workbook, each
// picture fetched from Drive just before it is written; no timeline there.
const driveIo = {
  ...common,
  findImages: () => dataWorkbook().readFundImages({ refresh: true }),
  coinImages: () => dataWorkbook().readCoinImages(),
  pictureBytes: (kind, entry) => driveFiles().readImage(`${DRIVE_FOLDERS[kind]}/${entry.file}`, Number(entry.size) || 0),
  history: async () => emptyHistory(),
  driveMaster: () => true,
};

const driveRefusal = () => (isDriveMaster() && !getConnection().connected ? message('migration.driveNotConnected') : '');

// Restore into the device folder: its preconditions are met before the question.
const localRestore = {
  prepare: () => folder.restoreTarget(),
  localAnswers: async () => researchAnswerCount(await readHistory().catch(() => null)),
  restore: (archive, checked, { onStatus }) => restoreIntoFolder(archive, checked, {
    folder, onStatus, reads: { syncState: getSyncState, settings: getSettings, history: readHistory },
  }),
};

// Restore into Google Drive as the data store (the timeline stays with the device folder).
const driveRestore = {
  prepare: async () => {
    const refusal = driveRefusal();
    if (refusal) throw new Error(refusal);
  },
  localAnswers: async () => 0,
  restore: (archive, checked, { onStatus }) => restoreIntoDrive(archive, checked, {
    onStatus,
    drive: {
      files: driveFiles(),
      workbook: dataWorkbook(),
      localSettings: getSettings,
      hold: replacingAll,
      restoreWalks: restoreFundgangSnapshot,
      removeOlderLayout: removeOlderDriveLayout,
      // The next start rebuilds the working cache from Drive.
      forgetCaches: () => {
        dataWorkbook().clearCache();
        driveFiles().clearCache();
        globalThis.localStorage?.removeItem(CACHE_KEYS.workingCacheMaster);
      },
    },
  }),
};

// The reads and restore of the storage mode active when a button is pressed.
const pageIo = {
  current: () => (isDriveMaster() ? driveIo : localIo),
  refusal: driveRefusal,
  restoreMode: () => (isDriveMaster() ? driveRestore : localRestore),
  // A restore's last writes reach the primary copy before the page starts anew.
  restart: async () => {
    await waitForPendingFundWrites();
    await restartPage();
  },
};

const card = () => document.getElementById('migration-card');

export function install() {
  if (!hasDesktopHost()) return;
  const view = document.getElementById('view-backup');
  if (!view) return;
  view.insertAdjacentHTML('beforeend', MIGRATION_CARD);
  applyLabels(card());
  installMigrationCard(card(), { io: pageIo });
}

export function relabel() {
  if (card()) applyLabels(card());
}
