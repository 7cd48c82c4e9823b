// The find sites view: the parcel lookup from Geoportal Hessen and the central Site catalogue with
// the assignment of finds.
import { onViewShown } from '../shell/index.js';
import { applyLabels } from '../ui/index.js';
import { installAssignmentPanel } from './assignment-panel.js';
import { installLookupCard, refreshFindList } from './lookup-card.js';
import { drawSiteList, installSiteManager, loadSites } from './site-manager.js';
import { SITES_VIEW } from './site-view-markup.js';

export { loadSites, releaseAllAssignments } from './site-manager.js';
// For the find reports, which build on the Site catalogue and its settings chain.
export { catalogExists, readSiteCatalog, siteLabel } from './site-catalog.js';
export { geoportalBase } from './geoportal.js';
export { changeSettings } from './site-store.js';

export const views = { 'hessen-parcel': SITES_VIEW };

// The view is opened from the "more" menu: the lists are read at once, the find list once more a
// moment later (a find saved just before may still be on its way), the catalogue after the menu
// has closed.
const FIND_LIST_AGAIN_MS = 350;
const CATALOGUE_AFTER_MS = 50;

export function install() {
  applyLabels(document.getElementById('view-hessen-parcel'));
  installLookupCard();
  installSiteManager();
  installAssignmentPanel({ onChanged: drawSiteList });
  onViewShown('hessen-parcel', () => {
    refreshFindList();
    setTimeout(refreshFindList, FIND_LIST_AGAIN_MS);
    setTimeout(loadSites, CATALOGUE_AFTER_MS);
  });
}

export function relabel() {
  applyLabels(document.getElementById('view-hessen-parcel'));
}
