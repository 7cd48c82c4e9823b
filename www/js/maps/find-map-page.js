// The single-find map: a full page with one find as a red dot, opened from a card's "Karte".
import { message } from '../i18n/message.js';
import { closeFullPage, openFullPage } from '../shell/navigation.js';
import { isAbsent } from '../store/records.js';
import { escapeHtml } from '../ui/escape.js';
import { createBaseLayers, setBaseLayer } from './base-layers.js';
import { hasPosition, popupText, SymbolMarker } from './find-markers.js';
import { createLayerControl } from './layer-control.js';
import { L } from './leaflet.js';
import { currentMapLayer, rememberMapLayer, symbolsByCategory } from './map-view.js';

let page = null;
const frame = () => new Promise((done) => requestAnimationFrame(() => done()));

function createPage() {
  const map = L.map(document.getElementById('fund-map-canvas'), { zoomControl: true, preferCanvas: true });
  const layers = createBaseLayers();
  const state = { map, layers, marker: null, point: null };
  state.control = createLayerControl(map, layers, {
    initial: currentMapLayer(),
    points: () => (state.point ? [state.point] : []),
    onChange: rememberMapLayer,
  });
  return state;
}

export async function openFundMapLightbox(find) {
  if (!hasPosition(find)) {
    globalThis.alert(message('map.noPosition'));
    return false;
  }
  openFullPage('fund-map');
  page ??= createPage();
  const { map } = page;
  page.marker?.remove();
  page.point = [find.latitude, find.longitude];
  page.control.setBase(currentMapLayer());
  const gps = `<br><strong>${escapeHtml(message('map.gps'))}</strong> ${find.latitude.toFixed(6)}, ${find.longitude.toFixed(6)}`;
  page.marker = new SymbolMarker(page.point, {
    radius: 9, fillColor: '#d40000', color: '#ffffff', weight: 2, fillOpacity: 0.95,
    symbol: symbolsByCategory().get(find.categoryId) ?? '',
  }).bindPopup(popupText(isAbsent(find.title) ? { ...find, title: '' } : find) + gps, { maxWidth: 220 }).addTo(map);
  map.setView(page.point, 17, { animate: false });
  await frame();
  await frame();
  map.invalidateSize();
  page.marker.openPopup();
  return true;
}

export function closeMapLightbox() {
  closeFullPage();
}
