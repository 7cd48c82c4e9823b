// The background maps every interactive map offers, the automatic choice between them, and the
// relief shading laid over them.
import { hostConfig } from '../host/index.js';
import { L } from './leaflet.js';
import { sourceTiles } from './map-labels.js';
import { automaticLayer } from './regions.js';
import { GERMAN_RELIEF_LAYERS, germanReliefUrl, tileTemplates } from './tile-sources.js';

export const BASE_CHOICES = ['auto', 'ortho', 'hybrid', 'esri', 'osm'];
export const RELIEF_CHOICES = ['none', 'terrain', 'surface'];
export const RELIEF_OPACITY_KEY = 'quarnel.map.reliefOpacity';
const AUSTRIA_BOUNDS = [[46.3, 9.4], [49.1, 17.2]];
const GERMANY_BOUNDS = [[47.239, 6.098], [55.054, 15.579]];

const config = () => hostConfig().tiles ?? {};

// Layers of zoom 19 enlarge their last tiles up to zoom 21.
function tiles(template, options) {
  return sourceTiles(template, { maxZoom: 21, maxNativeZoom: 19, ...options });
}

// The Austrian basemap names its data source in the page's language.
export const BASEMAP_SOURCE = { attributionKey: 'map.basemapSource' };

export function createBaseLayers() {
  const templates = tileTemplates(config());
  const ortho = () => tiles(templates.ortho, BASEMAP_SOURCE);
  const layers = {
    osm: tiles(templates.osm, { subdomains: 'abc', attribution: '© OpenStreetMap' }),
    ortho: ortho(),
    hybrid: L.layerGroup([ortho(), tiles(templates.overlay, BASEMAP_SOURCE)]),
  };
  if (templates.esri) layers.esri = tiles(templates.esri, { attribution: 'Tiles © Esri' });
  return layers;
}

// Puts the requested background on the map: "auto" (or empty) chooses by the points; a missing
// imagery layer becomes OpenStreetMap, any other missing name the orthophoto.
export function setBaseLayer(map, layers, requested, points = []) {
  for (const layer of Object.values(layers)) if (map.hasLayer(layer)) map.removeLayer(layer);
  const wanted = !requested || requested === 'auto' ? automaticLayer(points, !!layers.esri) : requested;
  const shown = layers[wanted] ? wanted : wanted === 'esri' ? 'osm' : 'ortho';
  layers[shown].addTo(map);
  map.quarnelBase = { requested: requested || 'auto', shown };
  // Imagery that fails while shown gives way to OpenStreetMap.
  if (layers.esri && !layers.esri.quarnelFallback) {
    layers.esri.quarnelFallback = true;
    layers.esri.on('tileerror', () => {
      if (map.hasLayer(layers.esri)) {
        map.removeLayer(layers.esri);
        layers.osm.addTo(map);
        map.quarnelBase = { ...map.quarnelBase, shown: 'osm' };
      }
    });
  }
  return shown;
}

const GermanRelief = L.TileLayer.extend({
  getTileUrl(coords) {
    return germanReliefUrl(config().reliefDe, this.options.reliefLayer, coords.z, coords.x, coords.y) ?? L.Util.emptyImageUrl;
  },
});

export function storedReliefOpacity(storage = globalThis.localStorage) {
  const value = Number(storage?.getItem(RELIEF_OPACITY_KEY));
  return storage?.getItem(RELIEF_OPACITY_KEY) !== null && Number.isFinite(value) ? Math.min(100, Math.max(0, value)) : 78;
}

// The two parts (Austrian and German) of a relief choice.
export function createRelief(choice, opacityPercent) {
  if (!GERMAN_RELIEF_LAYERS[choice]) throw new Error(`Unbekannte Schummerung: ${choice}`);
  const templates = tileTemplates(config());
  const opacity = opacityPercent / 100;
  return [
    sourceTiles(templates[choice], {
      minZoom: 5, maxNativeZoom: 17, maxZoom: 21, noWrap: true, bounds: AUSTRIA_BOUNDS, opacity, ...BASEMAP_SOURCE,
    }),
    new GermanRelief('', {
      reliefLayer: GERMAN_RELIEF_LAYERS[choice], minZoom: 5, maxNativeZoom: 18, maxZoom: 21, noWrap: true, bounds: GERMANY_BOUNDS, opacity,
      attribution: '<a href="https://www.bkg.bund.de" target="_blank" rel="noopener noreferrer">© GeoBasis-DE / BKG (2024)</a> '
        + '<a href="https://creativecommons.org/licenses/by/4.0/" target="_blank" rel="noopener noreferrer">CC BY 4.0</a>',
    }),
  ];
}
