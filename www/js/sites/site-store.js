// The find sites' reads and writes through the store, so every storage mode keeps them: the Site
// catalogue and the assignment filters in the settings record, site links and site data on the
// finds. Settings writes are read-modify-write of the whole record; they run one after the other so
// a catalogue save and a filter save never undo each other.
import { appState } from '../shell/index.js';
import { getCategories, getFunds, getOwners, getSettings, saveFund, saveFunds, saveSettings } from '../store/index.js';
import { findTitleLabel, nowIso } from '../records/index.js';

let settingsWrites = Promise.resolve();

// The one chain of the settings writes of sites and find reports.
export function changeSettings(change) {
  const run = settingsWrites.then(async () => {
    const saved = await saveSettings(change(await getSettings()));
    appState.settings = saved;
    return saved;
  });
  settingsWrites = run.catch(() => {});
  return run;
}

export async function readSiteState() {
  const [settings, finds, categories, owners] = await Promise.all([getSettings(), getFunds(), getCategories(), getOwners()]);
  return { settings, finds, categories, owners };
}

// sites: the whole list, in creation order.
export function saveSiteCatalog(sites) {
  return changeSettings((settings) => ({ ...settings, siteCatalog: { schemaVersion: 1, sites } }));
}

export function saveAssignmentFilters(filters) {
  return changeSettings((settings) => ({ ...settings, findReportAssignmentFilters: { ...filters, schemaVersion: 1 } }));
}

// Many finds at once: one change for the primary copy (one batch write of the device folder, one
// commit of Google Drive).
export async function saveFindsTogether(finds) {
  if (finds.length) await saveFunds(finds);
}

// Finds saved with change(find) applied and a new updatedAt: all at once through the store's bulk
// save (one batch write of the device folder, one commit of Google Drive); when that fails, one
// after the other, so that a find that cannot be saved adds "title: message" to the errors and
// the others are still saved.
export async function saveFindsEach(finds, change, { saveAll = saveFunds, save = saveFund } = {}) {
  const changed = finds.map((find) => ({ ...change(find), updatedAt: nowIso() }));
  if (!changed.length) return [];
  try {
    await saveAll(changed);
    return [];
  } catch (error) {
    console.warn('[Fundstellen] Gemeinsames Speichern fehlgeschlagen, einzeln weiter:', error?.message || String(error));
  }
  const errors = [];
  for (const [index, find] of changed.entries()) {
    try {
      await save(find);
    } catch (error) {
      errors.push(`${findTitleLabel(finds[index])}: ${error?.message || String(error)}`);
    }
  }
  return errors;
}
