// The overview: filter controls, the list of finds, and the page-wide filter other views use.
import { appState, onRenderAll, onStateChanged, onStateRefreshed, onViewShown, showView } from '../shell/index.js';
import { getOwners } from '../store/index.js';
import {
  categoryLabeller, compareFunds, effectiveFundgangId, filterAndSortFunds, isPreciousFund, matchesFund,
  representativeYear, yearRange,
} from '../records/index.js';
import {
  chooseWalk, fillCategoryOptions, fillOwnerOptions, installFilterControls, labelFilterControls, overviewCriteria,
  resetFilterControls,
} from './overview-controls.js';
import { installCustomFieldLines } from './custom-field-lines.js';
import {
  installFindList, prepareSearch, renderFunds, resetFundPageAndRender, showChangedFinds,
} from './overview-list.js';
import { OVERVIEW_VIEW } from './overview-view.js';
import { installPinchZoom } from './pinch-zoom.js';
import { installWalkPicker, labelRestoredWalk } from './walk-picker.js';

export { labelFilterControls as relabel, renderFunds, resetFundPageAndRender };

export const views = { overview: OVERVIEW_VIEW };

// The context the shared filter gets when a caller names none: the category labels and the
// overview's Owner and precious-metal choices.
function defaultContext() {
  return { labelOf: categoryLabeller(appState.categories), controls: overviewCriteria().controls };
}

export const QuarnelFundFilter = Object.freeze({
  filterAndSortFunds: (finds, criteria = {}, context = defaultContext()) => filterAndSortFunds(finds, criteria, context),
  matchesFund: (find, criteria = {}, context = defaultContext()) => matchesFund(find, criteria, context),
  compareFunds,
  yearRange,
  representativeYear,
  effectiveFundgangId,
  isPreciousFund,
});

// The Walk list offers to show a Walk's finds: the overview with that Walk chosen as the picker
// chooses it, label = the Walk's title.
export function showFundgangFinds(id, label) {
  showView('overview');
  return chooseWalk(id, label);
}

function labelWalk() {
  labelRestoredWalk().catch((error) => console.warn('[Übersicht] Fundgang-Titel:', error));
}

async function refreshOwners() {
  try {
    appState.owners = await getOwners();
  } catch (error) {
    console.warn('[Übersicht] Pächter konnten nicht gelesen werden:', error);
  }
  fillOwnerOptions(appState.owners);
}

export function install() {
  installFindList();
  installCustomFieldLines();
  installFilterControls({ onChange: () => resetFundPageAndRender(), refreshOwners, onWalkRestored: labelWalk });
  installWalkPicker();
  document.getElementById('overview-reset').addEventListener('click', () => {
    resetFilterControls();
    resetFundPageAndRender();
  });
  onStateRefreshed((state) => {
    fillCategoryOptions(state.categories);
    fillOwnerOptions(state.owners);
    labelWalk();
  });
  onRenderAll(() => {
    renderFunds();
    prepareSearch();
  });
  // Changed records: the cards that show them, or the page when the list's order or the names
  // and pictures on its cards changed. Everything changed is drawn by renderAll.
  onStateChanged((summary) => {
    if (summary.all) return;
    if (summary.findIds === null) prepareSearch();
    if (summary.findIds === null || summary.categories || summary.owners || summary.pictures) renderFunds();
    else if (summary.findIds.length || summary.pictureFinds.length) {
      showChangedFinds([...new Set([...summary.findIds, ...summary.pictureFinds])], summary.fromRevision);
    }
  });
  onViewShown('overview', () => refreshOwners());
  installPinchZoom(document.getElementById('view-overview'));
  globalThis.QuarnelFundFilter = QuarnelFundFilter;
}
