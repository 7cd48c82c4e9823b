// Maps: the map view, the single-find map, and the position maps of the editor and the manual
// form.
import { hostConfig } from '../host/index.js';
import { message } from '../i18n/index.js';
import { onFindAction, onRenderAll, onStateChanged, onViewShown } from '../shell/index.js';
import { closeMapLightbox, openFundMapLightbox } from './find-map-page.js';
import { createCommonMap } from './common-map.js';
import { L } from './leaflet.js';
import { BASEMAP_SOURCE } from './base-layers.js';
import { createMap, onRelabelMaps, relabelMaps as relabelAllMaps, sourceTiles } from './map-labels.js';
import { FUND_MAP_VIEW, MAP_VIEW } from './map-views.js';
import { renderMap, updateMapFinds } from './map-view.js';
import { createPositionMap, pointFromFields } from './position-map.js';
import { tileTemplates } from './tile-sources.js';

export { closeMapLightbox, openFundMapLightbox, renderMap };
export { onMapDrawn } from './map-view.js';
// What the walk maps and the track lab build on (the walks' pure helpers import the pure modules).
export { BASE_CHOICES, createBaseLayers, setBaseLayer } from './base-layers.js';
export { createCommonMap, currentMapLayer, rememberMapLayer } from './common-map.js';
export { hasPosition, popupText } from './find-markers.js';
export { createLayerControl } from './layer-control.js';
export { L } from './leaflet.js';
export { createMap } from './map-labels.js';
export { isInAustria, pointOf } from './regions.js';
export { legendEntries, yearColor, yearExtent } from './year-colors.js';

export const views = { map: MAP_VIEW, 'fund-map': FUND_MAP_VIEW };

const element = (id) => document.getElementById(id);
let editorMap = null;
let manualMap = null;

function fieldsOf(prefix) {
  return { latitude: element(`${prefix}-latitude`), longitude: element(`${prefix}-longitude`) };
}

const resizeSoon = (positionMap) => [50, 150].forEach((delay) => setTimeout(() => positionMap.resize(), delay));

// The editor's map: the common backgrounds and layer control, centred on the find at zoom 17.
function showEditorMap() {
  const fields = fieldsOf('editor');
  if (!editorMap) {
    const { map } = createCommonMap(element('editor-map'), () => [pointFromFields(fields)].filter(Boolean));
    editorMap = createPositionMap(map, fields, { start: { center: [48.25, 13.7], zoom: 9 } });
  }
  editorMap.show(pointFromFields(fields));
  resizeSoon(editorMap);
}

// The manual form's map: three named backgrounds in the map library's own switcher, whose
// names follow a language switch.
function showManualMap() {
  if (!manualMap) {
    const map = createMap(element('manual-map'));
    const templates = tileTemplates(hostConfig().tiles ?? {});
    const options = { maxZoom: 19, ...BASEMAP_SOURCE };
    const ortho = sourceTiles(templates.ortho, options).addTo(map);
    const backgrounds = [
      ['map.manualOrtho', ortho],
      ['map.manualMap', L.tileLayer(templates.osm, { maxZoom: 19, subdomains: 'abc', attribution: '© OpenStreetMap' })],
      ['map.manualHybrid', L.layerGroup([sourceTiles(templates.ortho, options), sourceTiles(templates.overlay, options)])],
    ];
    const switcher = () => L.control.layers(Object.fromEntries(backgrounds.map(([key, layer]) => [message(key), layer]))).addTo(map);
    let control = switcher();
    onRelabelMaps(() => {
      control.remove();
      control = switcher();
    });
    manualMap = createPositionMap(map, fieldsOf('manual'), { start: { center: [48.2, 13.55], zoom: 9 } });
  }
  resizeSoon(manualMap);
}

const labelCloseButton = () => element('fund-map-close').setAttribute('aria-label', message('common.close'));

// After a language switch: every map built so far and the single-find map's close button.
export function relabel() {
  labelCloseButton();
  relabelAllMaps();
}

export function install() {
  labelCloseButton();
  onViewShown('map', () => setTimeout(renderMap, 50));
  onRenderAll(() => renderMap());
  // Changed finds move, leave or join the markers; new category symbols redraw them all.
  onStateChanged((summary) => {
    if (summary.all) return;
    if (summary.findIds === null || summary.categories) updateMapFinds([], { all: true });
    else if (summary.findIds.length) updateMapFinds(summary.findIds);
  });
  onFindAction('map', (find) => openFundMapLightbox(find));
  onViewShown('edit', showEditorMap);
  onViewShown('import', showManualMap);
}
