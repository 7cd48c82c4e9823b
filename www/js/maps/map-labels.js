// The texts a map carries in the page's language: the zoom buttons, the popup's close button,
// the data source notes of the backgrounds, and what other map parts register (layer controls).
// Maps are built once per page, so a language switch relabels them in place.
import { message } from '../i18n/index.js';
import { L } from './leaflet.js';

const maps = new Set();
const relabellers = new Set();

// A tile layer whose attribution is a catalogue key takes the key's text whenever it is shown.
export const SourceTileLayer = L.TileLayer.extend({
  onAdd(map) {
    if (this.options.attributionKey) this.options.attribution = message(this.options.attributionKey);
    return L.TileLayer.prototype.onAdd.call(this, map);
  },
});

export function sourceTiles(template, options) {
  return new SourceTileLayer(template, options);
}

function labelZoom(map) {
  for (const [kind, key] of [['in', 'map.zoomIn'], ['out', 'map.zoomOut']]) {
    const button = map.getContainer().querySelector(`.leaflet-control-zoom-${kind}`);
    if (!button) continue;
    button.title = message(key);
    button.setAttribute('aria-label', message(key));
  }
}

// The attributions shown now, in the current language.
function labelAttributions(map) {
  map.eachLayer((layer) => {
    const key = layer.options?.attributionKey;
    if (!key) return;
    const text = message(key);
    const old = layer.options.attribution;
    if (old === text) return;
    layer.options.attribution = text;
    map.attributionControl?.removeAttribution(old).addAttribution(text);
  });
}

// A map with zoom buttons (unless options.zoomControl is false) whose texts follow the language.
export function createMap(element, options = {}) {
  const map = L.map(element, { ...options, zoomControl: false });
  if (options.zoomControl !== false) L.control.zoom().addTo(map);
  // The library's own prefix, without its English tooltip.
  const prefix = map.attributionControl?.options.prefix;
  if (typeof prefix === 'string') map.attributionControl.setPrefix(prefix.replace(/ title="[^"]*"/, ''));
  map.on('popupopen', (event) => {
    event.popup.getElement()?.querySelector('.leaflet-popup-close-button')?.setAttribute('aria-label', message('common.close'));
  });
  labelZoom(map);
  maps.add(map);
  return map;
}

// Parts of a map built with their own texts (a layer control) relabel themselves with the maps.
export function onRelabelMaps(relabel) {
  relabellers.add(relabel);
}

export function relabelMaps() {
  for (const map of maps) {
    labelZoom(map);
    labelAttributions(map);
  }
  for (const relabel of relabellers) relabel();
}
