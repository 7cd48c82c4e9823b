// What the user sees of Walks outside the track lab: the walks view, the walk map over the page,
// and the Walk tracks on the map view.
import { currentView, onRenderAll, onViewShown } from '../shell/index.js';
import { logText } from '../records/index.js';
import { trackLab, WALKS_CHANGED } from '../walks/index.js';
import { installMapTracks } from './map-tracks.js';
import { installWalkList, renderWalkList } from './walk-list.js';
import { closeWalkMap, openWalkMap } from './walk-map.js';
import { WALKS_VIEW } from './walk-view-markup.js';

export { closeWalkMap, openWalkMap, renderWalkList };

// The dashboard's "Ansehen" on a Walk: the track lab on the loaded state when the Walk has raw
// points, else the walk map.
export async function viewWalk(walkId) {
  const state = await trackLab.loadLab(walkId);
  if (state?.raw?.length) {
    const { openTrackLab } = await import('../tracklab/index.js');
    return openTrackLab(walkId, { state });
  }
  return openWalkMap(walkId);
}

export const views = { fundgaenge: WALKS_VIEW };

function renderIfShown() {
  if (currentView() !== 'fundgaenge') return;
  renderWalkList().catch((error) => console.error('[Fundgänge]', logText(error)));
}

export function install() {
  installWalkList();
  onViewShown('fundgaenge', () => renderWalkList());
  // Changed Walks, and finds read anew (their counts and day groups), while the list is shown.
  globalThis.addEventListener(WALKS_CHANGED, renderIfShown);
  onRenderAll(renderIfShown);
  installMapTracks();
}

// A language switch restarts the page: an open walk map goes, the list is drawn again when shown.
export function relabel() {
  closeWalkMap();
}
