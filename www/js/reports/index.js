// Find reports to the state monument office of Hessen: the site view as a wizard of four steps,
// the reporter's profile, the reports and their XLSX export with map and pictures. Installed after
// the find sites, whose view it arranges.
import { hessenHttpGet, hostConfig } from '../host/index.js';
import { catalogExists, changeSettings, geoportalBase } from '../sites/index.js';
import { getCategories, getFunds, getImagesForFund, getSettings } from '../store/index.js';
import { installProfileStep } from './profile-step.js';
import { createReportStore } from './report-store.js';
import { installReportStep } from './report-step.js';
import { installWizard, relabelWizard, showStep } from './wizard.js';

export function install() {
  if (!document.getElementById('view-hessen-parcel')) return;
  const reports = createReportStore({ getSettings, changeSettings });
  installWizard({ siteCatalogExists: async () => catalogExists(await getSettings()) });
  installProfileStep({ reports, next: () => showStep(2) });
  installReportStep({
    reports, getSettings, getFunds, getCategories, readImages: getImagesForFund, hessenHttpGet,
    geoportalBase: () => geoportalBase(hostConfig()),
  });
}

export function relabel() {
  relabelWizard();
}
