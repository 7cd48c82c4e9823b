// The reporter's profile and the find reports, kept in the settings record: the device folder's
// settings.json, or the data workbook's report tabs while Google Drive is the data store. Writes
// go through the settings chain the sites use, each on the settings as they are then.
import { normalizeProfile, normalizeReports } from './report-records.js';

// store: { getSettings, changeSettings(change(settings) → settings) }.
export function createReportStore({ getSettings, changeSettings }) {
  return {
    readProfile: async () => normalizeProfile((await getSettings()).reportingProfile),
    saveProfile: (profile) => changeSettings((settings) => ({ ...settings, reportingProfile: normalizeProfile(profile) })),
    readReports: async () => normalizeReports((await getSettings()).findReports).reports,
    // reports: the whole list as it is to be stored.
    saveReports: (reports) => changeSettings((settings) => ({
      ...settings, findReports: { ...normalizeReports(settings.findReports), reports: normalizeReports({ reports }).reports },
    })),
  };
}
