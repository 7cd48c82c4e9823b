// The map view: every find of the overview's current filter as a dot coloured by its year, with
// its category symbol, a legend of the colours, and popups that load the first picture.
import { message } from '../i18n/index.js';
import { filteredFunds, matchesCurrentFilter } from '../shell/index.js';
import { byOrder, cachedRepresentativeYear } from '../records/index.js';
import { appState, currentView, fundById } from '../shell/index.js';
import { getImagesForFund } from '../store/index.js';
import { escapeHtml } from '../ui/index.js';
import { pictureAddress, releaseAddresses } from '../pictures/index.js';
import { createCommonMap } from './common-map.js';
import { hasPosition, popupText, SymbolMarker, watchSymbolDensity } from './find-markers.js';
import { L } from './leaflet.js';
import { legendEntries, yearColor, yearExtent } from './year-colors.js';

let view = null;
const popupAddresses = [];
const drawnListeners = new Set();

// Parts that draw more on the map view (the walk tracks) hear after every drawing of its markers:
// listener({ map, finds (the filtered list), points (the markers' positions) }).
export function onMapDrawn(listener) {
  drawnListeners.add(listener);
}

function tellDrawn(finds) {
  for (const listener of drawnListeners) {
    try {
      listener({ map: view.map, finds, points: view.points });
    } catch (error) {
      console.error('[Karte]', error);
    }
  }
}

export function symbolsByCategory() {
  return new Map(appState.categories.map((category) => [category.id, category.symbol ?? '']));
}

function createView() {
  const state = { points: [], labels: { shown: true } };
  Object.assign(state, createCommonMap(document.getElementById('find-map'), () => state.points));
  // A feature group hands its markers' clicks on to the one popup handler.
  state.markers = L.featureGroup().addTo(state.map);
  state.countSymbols = watchSymbolDensity(state.map, state.markers, state.labels);
  installPopup(state);
  return state;
}

function showLegend(extent) {
  document.getElementById('map-legend').innerHTML = legendEntries(extent)
    .map((entry) => `<span class="map-legend__entry"><span class="map-legend__dot" style="background:${entry.color}"></span>${escapeHtml(entry.text)}</span>`)
    .join('');
}

// One popup for all markers: opening it for a find loads the find's first picture; a popup
// closed or opened for another find meanwhile ignores the late answer.
function installPopup(state) {
  const popup = L.popup({ maxWidth: 170 });
  let request = 0;
  state.markers.on('click', async (event) => {
    const find = event.layer?.options.find;
    if (!find) return;
    request += 1;
    const mine = request;
    releaseAddresses(popupAddresses);
    const text = popupText(find);
    popup.setLatLng(event.layer.getLatLng()).setContent(`${text}<br><em>${escapeHtml(message('map.pictureLoading'))}</em>`).openOn(state.map);
    try {
      const first = (await getImagesForFund(find.id)).sort(byOrder)[0];
      if (mine !== request) return;
      if (!(first?.blob instanceof Blob)) {
        popup.setContent(text);
        return;
      }
      const url = pictureAddress(first.blob, popupAddresses);
      popup.setContent(`${text}<br><img class="map-popup__picture" src="${escapeHtml(url)}" alt="${escapeHtml(message('map.pictureAlt'))}">`);
    } catch (error) {
      console.warn('Kartenvorschau konnte nicht geladen werden:', error);
      if (mine === request) popup.setContent(text);
    }
  });
  state.map.on('popupclose', () => {
    request += 1;
    releaseAddresses(popupAddresses);
  });
}

function addMarker(find, extent, symbols) {
  const marker = new SymbolMarker([find.latitude, find.longitude], {
    radius: 8, fillColor: yearColor(cachedRepresentativeYear(find), extent?.min, extent?.max), color: '#777', weight: 1, fillOpacity: 0.92,
    symbol: symbols.get(find.categoryId) ?? '', find, labels: view.labels,
  });
  view.markers.addLayer(marker);
  view.byId.set(String(find.id), marker);
}

function markerPoints() {
  return [...view.byId.values()].map((marker) => {
    const { lat, lng } = marker.getLatLng();
    return [lat, lng];
  });
}

const sameExtent = (a, b) => (a?.min ?? null) === (b?.min ?? null) && (a?.max ?? null) === (b?.max ?? null);

// Markers for the finds given (the filtered list), coloured by the spread of their years.
function drawMarkers(finds) {
  view.markers.clearLayers();
  view.byId = new Map();
  // No symbols while the new markers go in; the view decides once it is set.
  view.labels.shown = false;
  view.extent = yearExtent(finds.map(cachedRepresentativeYear));
  showLegend(view.extent);
  const symbols = symbolsByCategory();
  for (const find of finds) if (hasPosition(find)) addMarker(find, view.extent, symbols);
  view.points = markerPoints();
  view.control.refresh();
}

export function renderMap() {
  if (currentView() !== 'map') return;
  view ??= createView();
  view.map.closePopup();
  releaseAddresses(popupAddresses);
  const finds = filteredFunds();
  drawMarkers(finds);
  const { points } = view;
  if (points.length === 1) view.map.setView(points[0], 16);
  else if (points.length > 1) view.map.fitBounds(points, { padding: [30, 30], maxZoom: 16 });
  else view.map.setView([48.25, 13.7], 9);
  view.countSymbols();
  tellDrawn(finds);
  setTimeout(() => view.map.invalidateSize(), 50);
  return { shown: points.length };
}

// Some finds changed: their markers are replaced where the map stands. When the spread of years
// changed, every colour does, and all markers are drawn again. A map not shown is drawn whole
// when it is shown next.
export function updateMapFinds(ids, { all = false } = {}) {
  if (currentView() !== 'map' || !view) return;
  view.map.closePopup();
  const finds = filteredFunds();
  if (all || !sameExtent(view.extent, yearExtent(finds.map(cachedRepresentativeYear)))) drawMarkers(finds);
  else {
    const symbols = symbolsByCategory();
    for (const id of ids.map(String)) {
      const old = view.byId.get(id);
      if (old) view.markers.removeLayer(old);
      view.byId.delete(id);
      const find = fundById(id);
      if (find && hasPosition(find) && matchesCurrentFilter(find)) addMarker(find, view.extent, symbols);
    }
    view.points = markerPoints();
    view.control.refresh();
  }
  view.countSymbols();
  tellDrawn(finds);
}

// Tests and the benchmark: the map of the view, once drawn.
export function mapViewForTests() {
  return view;
}
