// Every path the device folder uses below the chosen folder, and every document format it reads
// and writes with its version. Other programs and the mobile edition read these files: the names
// and versions here are the folder's contract and do not change.

export const PATHS = Object.freeze({
  root: 'Quarnel',
  dataManifest: 'Quarnel/data-manifest.json',
  data: 'Quarnel/data',
  revision: 'Quarnel/data/revision.json',
  coinTypes: 'Quarnel/data/coin-types.json',
  categories: 'Quarnel/data/categories.json',
  owners: 'Quarnel/data/owners.json',
  settings: 'Quarnel/data/settings.json',
  fundManifest: 'Quarnel/data/funds-manifest.json',
  funds: 'Quarnel/data/funds',
  oldFunds: 'Quarnel/data/funds.json',
  walkSnapshot: 'Quarnel/data/fundgaenge.json',
  // Walk changes not yet folded into the walk snapshot.
  walkJournal: 'Quarnel/data/fundgaenge-journal.json',
  imageManifest: 'Quarnel/images-manifest.json',
  imageJournal: 'Quarnel/images-manifest-journal.json',
  fundImages: 'Quarnel/fund-images',
  coinImages: 'Quarnel/coin-images',
  writeTest: 'Quarnel/.quarnel-write-test.tmp',
  // A whole-data-set restore: the new files wait in the staging folder (a layout of its own below
  // it) until the journal beside the data commits them.
  restoreStaging: 'Quarnel/restore-staging',
  restoreJournal: 'Quarnel/restore-journal.json',
});

// Document formats and the version each is written with.
export const FORMATS = Object.freeze({
  dataManifest: { format: 'quarnel-folder-data', version: 3 },
  revisionFull: { format: 'quarnel-revision', version: 2 },
  revisionBatches: { format: 'quarnel-revision', version: 3 },
  coinTypes: { format: 'quarnel-coin-types', version: 1 },
  categories: { format: 'quarnel-categories', version: 1 },
  owners: { format: 'quarnel-owners', version: 1 },
  settings: { format: 'quarnel-settings', version: 1 },
  fundManifest: { format: 'quarnel-fund-batches', version: 2 },
  fundBatch: { format: 'quarnel-fund-batch', version: 1 },
  // Older folders kept one file per find.
  perFind: { format: 'quarnel-fund', version: 1 },
  imageManifest: { format: 'quarnel-folder-images', version: 2 },
  imageJournal: { format: 'quarnel-folder-images-journal', version: 1 },
  walkJournal: { format: 'quarnel-fundgaenge-journal', version: 1 },
  restoreJournal: { format: 'quarnel-restore-journal', version: 1 },
});

// The three record lists beside the finds: key in the working copy, file name, format.
export const DATA_LISTS = Object.freeze([
  { store: 'coinTypes', file: 'coin-types.json', path: PATHS.coinTypes, ...FORMATS.coinTypes },
  { store: 'categories', file: 'categories.json', path: PATHS.categories, ...FORMATS.categories },
  { store: 'owners', file: 'owners.json', path: PATHS.owners, ...FORMATS.owners },
]);
