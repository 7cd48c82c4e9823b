// The single-find map: a full page with one find as a red dot, opened from a card's "Karte".
import { message } from '../i18n/index.js';
import { closeFullPage, openFullPage } from '../shell/index.js';
import { formatCoordinate, isAbsent } from '../records/index.js';
import { escapeHtml } from '../ui/index.js';
import { createCommonMap, currentMapLayer } from './common-map.js';
import { hasPosition, popupText, SymbolMarker } from './find-markers.js';
import { symbolsByCategory } from './map-view.js';

let page = null;
const frame = () => new Promise((done) => requestAnimationFrame(() => done()));

function createPage() {
  const state = { marker: null, point: null };
  return Object.assign(state, createCommonMap(document.getElementById('fund-map-canvas'), () => (state.point ? [state.point] : [])));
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
  const gps = `<br><strong>${escapeHtml(message('map.gps'))}</strong> ${formatCoordinate(find.latitude)}, ${formatCoordinate(find.longitude)}`;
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
