// The walk map: one Walk or day group on a map over the whole window. Its finds as dots coloured
// by year with their category symbols and popups that load the first picture, its track two metres
// wide with start and end, and a toolbar with "Zurück", the background list (kept in step with the
// map's layer control), the title and the colour key. One walk map at a time.
import { message } from '../i18n/index.js';
import {
  BASE_CHOICES, L, createBaseLayers, createLayerControl, createMap, currentMapLayer, hasPosition, legendEntries, popupText, rememberMapLayer,
  setBaseLayer, yearColor,
} from '../maps/index.js';
import { pictureAddress, releaseAddresses } from '../pictures/index.js';
import { byOrder, effectiveFundgangId, isDayGroupId, logicalWalkList, logText, walkTitle } from '../records/index.js';
import { appState } from '../shell/index.js';
import { getImagesForFund } from '../store/index.js';
import { dialogElement, escapeHtml, setStatus, showOverlay } from '../ui/index.js';
import { getFundgang, trackArchive } from '../walks/index.js';
import { drawTrack, trackLegendEntry } from './map-tracks.js';
import { walkMapLayer, walkRepresentativeYear, walkYearExtent } from './walk-format.js';

// The toolbar's background list, in its order.
const LIST_CHOICES = ['auto', 'ortho', 'esri', 'osm', 'hybrid'];
const LIST_LABELS = { auto: 'map.layerAuto', ortho: 'map.layerOrtho', hybrid: 'map.layerHybrid', esri: 'map.layerEsri', osm: 'map.layerOsm' };
const withoutPictograph = (text) => text.replace(/^\p{Extended_Pictographic}\uFE0F?\s*/u, '');

// The open walk map: { id, element, status, close, map, layers, control, points, request, addresses }.
let open = null;

function toolbarMarkup() {
  return '<div class="walk-map__bar">'
    + `<button type="button" class="walk-map__back"><span aria-hidden="true">←</span> ${escapeHtml(message('common.back'))}</button>`
    + `<select class="walk-map__layers" aria-label="${escapeHtml(message('map.chooseLayer'))}"></select>`
    + '<h2 class="walk-map__title"></h2>'
    + '<div class="walk-map__legend map-legend" aria-live="polite"></div>'
    + '</div>'
    + '<div class="walk-map__area"><div class="walk-map__canvas"></div>'
    + '<p class="walk-map__status status-line" role="status"></p></div>';
}

// The Walk's finds, its record (or day group) and the track it shows.
async function walkMapData(id) {
  const finds = appState.funds.filter((find) => effectiveFundgangId(find) === id);
  const dayGroup = isDayGroupId(id);
  const walk = dayGroup ? null : await getFundgang(id);
  const entry = walk ?? logicalWalkList([], finds).find((candidate) => candidate.id === id) ?? { id };
  const track = walk ? await trackArchive.displayTrack(walk) : [];
  return { entry, finds, track };
}

// The toolbar's list and the layer control show one choice; the background follows the walk
// map's own automatic rule.
function setUpBackgrounds(state) {
  const { map } = state;
  state.layers = createBaseLayers();
  const available = Object.keys(state.layers);
  const choices = LIST_CHOICES.filter((choice) => choice === 'auto' || available.includes(choice));
  const select = state.element.querySelector('.walk-map__layers');
  select.innerHTML = choices.map((choice) => `<option value="${choice}">${escapeHtml(withoutPictograph(message(LIST_LABELS[choice])))}</option>`).join('');
  const stored = currentMapLayer() || 'auto';
  const initial = BASE_CHOICES.includes(stored) && choices.includes(stored) ? stored : stored === 'esri' ? 'osm' : 'ortho';
  const apply = (choice) => {
    setBaseLayer(map, state.layers, walkMapLayer(choice, state.points, available), state.points);
    map.quarnelBase = { ...map.quarnelBase, requested: choice };
  };
  const choose = (choice, from) => {
    if (from !== select) select.value = choice;
    if (from !== state.control) state.control.setBase(choice, { apply: false });
    apply(choice);
    rememberMapLayer(choice);
  };
  state.control = createLayerControl(map, state.layers, {
    initial, points: () => state.points, onChange: (choice) => choose(choice, state.control),
  });
  select.value = initial;
  select.addEventListener('change', () => choose(select.value, select));
  apply(initial);
}

function showLegend(state, extent, withTrack) {
  const entries = legendEntries(extent)
    .map((entry) => `<span class="map-legend__entry"><span class="map-legend__dot" style="background:${entry.color}"></span>${escapeHtml(entry.text)}</span>`);
  state.element.querySelector('.walk-map__legend').innerHTML = entries.join('') + (withTrack ? trackLegendEntry() : '');
}

// A popup's picture: the find's first picture with data, loaded when the popup opens; a newer
// opening or a closing drops a pending load and releases the shown picture.
async function loadPicture(state, marker, find, text) {
  state.request += 1;
  const mine = state.request;
  releaseAddresses(state.addresses);
  try {
    const first = (await getImagesForFund(find.id)).sort(byOrder).find((picture) => picture?.blob instanceof Blob);
    if (mine !== state.request || !first || open !== state) return;
    const content = document.createElement('div');
    content.innerHTML = text;
    const picture = document.createElement('img');
    picture.className = 'walk-map__picture';
    picture.alt = message('map.pictureAlt');
    picture.addEventListener('load', () => marker.getPopup()?.update());
    picture.src = pictureAddress(first.blob, state.addresses);
    content.append(picture);
    marker.setPopupContent(content);
  } catch (error) {
    console.warn('Kartenvorschau konnte nicht geladen werden:', logText(error));
  }
}

function addFind(state, find, extent, symbols) {
  const point = [find.latitude, find.longitude];
  const text = popupText(find);
  const marker = L.circleMarker(point, {
    radius: 8, fillColor: yearColor(walkRepresentativeYear(find), extent?.min, extent?.max), color: '#777', weight: 1, fillOpacity: 0.92,
  }).bindPopup(text, { maxWidth: 170 }).addTo(state.map);
  marker.on('popupopen', () => loadPicture(state, marker, find, text));
  marker.on('popupclose', () => {
    state.request += 1;
    releaseAddresses(state.addresses);
    marker.setPopupContent(text);
  });
  const symbol = symbols.get(find.categoryId);
  if (symbol) {
    L.marker(point, {
      icon: L.divIcon({ className: 'walk-map__symbol', html: escapeHtml(symbol), iconSize: [18, 18], iconAnchor: [9, 9] }),
      interactive: false,
      keyboard: false,
    }).addTo(state.map);
  }
  return point;
}

function draw(state, { entry, finds, track }) {
  const title = walkTitle(entry);
  state.element.querySelector('.walk-map__title').textContent = title;
  state.element.querySelector('[role="dialog"]').setAttribute('aria-label', title);
  const canvas = state.element.querySelector('.walk-map__canvas');
  state.map = createMap(canvas);
  const placed = finds.filter(hasPosition);
  const drawnTrack = isDayGroupId(entry.id) ? null : drawTrack(state.map, track);
  state.track = drawnTrack;
  state.points = [...(drawnTrack?.points ?? []), ...placed.map((find) => [find.latitude, find.longitude])];
  setUpBackgrounds(state);
  const extent = walkYearExtent(finds);
  showLegend(state, extent, Boolean(drawnTrack));
  const symbols = new Map(appState.categories.map((category) => [category.id, category.symbol ?? '']));
  for (const find of placed) addFind(state, find, extent, symbols);
  const { points, map } = state;
  if (points.length === 1) map.setView(points[0], 17, { animate: false });
  else if (points.length > 1) map.fitBounds(points, { padding: [30, 30], maxZoom: 18, animate: false });
  else map.setView([48.25, 13.7], 9, { animate: false });
  setStatus(state.status, '');
  state.status.hidden = true;
  for (const delay of [50, 150]) setTimeout(() => state.map?.invalidateSize(), delay);
}

function discard(state) {
  state.request += 1;
  releaseAddresses(state.addresses);
  state.map?.remove();
  state.map = null;
  if (open === state) open = null;
}

export function closeWalkMap() {
  open?.close();
}

// Opens the walk map of a Walk or day group; resolves once it is drawn or shows its error.
export async function openWalkMap(walkId) {
  closeWalkMap();
  const id = String(walkId ?? '');
  const element = document.createElement('div');
  element.className = 'walk-map';
  element.id = 'walk-map';
  const dialog = dialogElement('walk-map__panel', message('card.map'));
  dialog.innerHTML = toolbarMarkup();
  element.append(dialog);
  const state = { id, element, status: dialog.querySelector('.walk-map__status'), map: null, points: [], request: 0, addresses: [] };
  state.close = showOverlay(element, { onClose: () => discard(state) });
  dialog.querySelector('.walk-map__back').addEventListener('click', () => state.close());
  open = state;
  setStatus(state.status, message('walks.mapLoading'));
  try {
    const data = await walkMapData(id);
    if (open !== state) return false;
    draw(state, data);
    return true;
  } catch (error) {
    if (open !== state) return false;
    console.warn('[Fundgang-Karte]', logText(error));
    state.status.hidden = false;
    setStatus(state.status, `${message('walks.mapFailed')}: ${error?.message || String(error)}`, 'error');
    return false;
  }
}

// Tests: what the open walk map shows.
export function walkMapForTests() {
  if (!open?.map) return null;
  const { map } = open;
  let markers = 0;
  map.eachLayer((layer) => {
    if (layer instanceof L.CircleMarker) markers += 1;
  });
  return {
    id: open.id,
    base: map.quarnelBase,
    markers,
    track: open.track ? { points: open.track.points.length, weight: open.track.line.options.weight, pane: open.track.line.options.pane } : null,
    zoom: map.getZoom(),
  };
}

// Tests: the open walk map's map, to zoom it.
export function leafletMapForTests() {
  return open?.map ?? null;
}
