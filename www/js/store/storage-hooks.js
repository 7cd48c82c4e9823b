// How the store reaches the primary copy of the data. The store calls these after its own
// database work; each storage mode answers them. "Local only" is the default: the database is
// the primary copy, so there is nothing to hand on.

const LOCAL_ONLY = Object.freeze({
  mode: 'local',
  // Before a change touches the working copy: rejects when the primary copy cannot take it now.
  async beforeChange() {},
  // Before records are written to the working copy: rejects those the primary copy could not
  // store (kind "fund", "category", "owner", "coinType" or "settings"), so the caller keeps them.
  checkRecords() {},
  // Whether a find save may be left out because the primary copy holds it already (returns the
  // stored find then, else null).
  async skipFundSave() {
    return null;
  },
  // Before image rows are stored: returns, per row, whether the primary copy kept the picture
  // (the row is then stored without it). Called with all rows of an operation at once; kind is
  // "fund" for pictures of finds and "coin" for coin pictures (likewise below).
  async storePictures(rows) {
    return rows.map(() => false);
  },
  // Fills in pictures that live in the primary copy.
  async readPictures(rows) {
    return rows;
  },
  // Removes the picture of a row (an image or a coin picture) from the primary copy.
  async deletePicture() {},
  // After the journal entry of a find change (saved or deleted: the working copy tells which).
  async fundChanged() {},
  // After the journal entries of changes to many finds at once: one change for the primary copy.
  async fundsChanged() {},
  // After the journal entry of any other change.
  async dataChanged() {},
  async waitForPendingFundWrites() {},
  // At start: refills the working copy from the primary copy when needed.
  async refillAtStart() {},
  // Whether the primary copy can be read now and holds every change, so that a damaged working
  // copy may be deleted and refilled from it.
  async canRefillFromPrimary() {
    return false;
  },
  // After the start-up preparation (make sure the primary files exist and the like).
  async afterInit() {},
});

let active = LOCAL_ONLY;

export function storageHooks() {
  return active;
}

// A storage mode installs its answers; those it leaves out keep the "Local only" behaviour.
export function setStorageHooks(hooks) {
  active = hooks ? Object.freeze({ ...LOCAL_ONLY, ...hooks }) : LOCAL_ONLY;
}
