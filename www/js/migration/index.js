// The migration archive: the card in the Backup view that writes every record, walk, the timeline
// and every picture into one ZIP file for the desktop and the mobile edition. Shown only where
// the desktop host is present.
import { dataWorkbook, driveFiles, getConnection } from '../drive/index.js';
import { emptyHistory, readHistory } from '../history/index.js';
import { hasDesktopHost } from '../host/index.js';
import { message } from '../i18n/index.js';
import {
  getAllCoinImages, getAllImages, getCategories, getCoinTypes, getFunds, getOwners, getSettings, getSyncState, isDriveMaster,
  waitForPendingFundWrites,
} from '../store/index.js';
import { applyLabels } from '../ui/index.js';
import { createWalkSnapshot } from '../walks/index.js';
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
  walkSnapshot: createWalkSnapshot,
};

// Local: the pictures with their bytes from the device folder, the timeline from there too.
const localIo = {
  ...common,
  findImages: getAllImages,
  coinImages: getAllCoinImages,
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

// The reads of the storage mode active when the button is pressed.
const pageIo = {
  current: () => (isDriveMaster() ? driveIo : localIo),
  refusal: () => (isDriveMaster() && !getConnection().connected ? message('migration.driveNotConnected') : ''),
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
