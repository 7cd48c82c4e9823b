// Maps: the map view, the single-find map, and the position maps of the editor and the manual
// form.
import { message } from '../i18n/message.js';
import { onFindAction } from '../overview/index.js';
import { onRenderAll } from '../shell/app-state.js';
import { onViewShown } from '../shell/navigation.js';
import { closeMapLightbox, openFundMapLightbox } from './find-map-page.js';
import { createCommonMap } from './common-map.js';
import { L } from './leaflet.js';
import { renderMap } from './map-view.js';
import { createPositionMap, pointFromFields } from './position-map.js';
import { tileTemplates } from './tile-sources.js';

export { closeMapLightbox, openFundMapLightbox, renderMap };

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

// The manual form's map: three named backgrounds in the map library's own switcher.
function showManualMap() {
  if (!manualMap) {
    const map = L.map(element('manual-map'), { zoomControl: true });
    const templates = tileTemplates(globalThis.__QUARNEL_CONFIG__?.tiles ?? {});
    const options = { maxZoom: 19, attribution: message('map.basemapSource') };
    const ortho = L.tileLayer(templates.ortho, options).addTo(map);
    L.control.layers({
      [message('map.manualOrtho')]: ortho,
      [message('map.manualMap')]: L.tileLayer(templates.osm, { maxZoom: 19, subdomains: 'abc', attribution: '© OpenStreetMap' }),
      [message('map.manualHybrid')]: L.layerGroup([L.tileLayer(templates.ortho, options), L.tileLayer(templates.overlay, options)]),
    }).addTo(map);
    manualMap = createPositionMap(map, fieldsOf('manual'), { start: { center: [48.2, 13.55], zoom: 9 } });
  }
  resizeSoon(manualMap);
}

export function installMaps() {
  element('fund-map-close').setAttribute('aria-label', message('common.close'));
  onViewShown('map', () => setTimeout(renderMap, 50));
  onRenderAll(() => renderMap());
  onFindAction('map', (find) => openFundMapLightbox(find));
  onViewShown('edit', showEditorMap);
  onViewShown('import', showManualMap);
}
