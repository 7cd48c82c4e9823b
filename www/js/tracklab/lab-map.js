// The track lab's map: the raw track (faint and dashed outside the search window), the optimized
// track with its start and end, and the numbered stops. A search stop's popup selects it for
// "Funde hinzufügen"; a find stop's popup shows the picture behind it while it is open.
import { message } from '../i18n/index.js';
import { L, createCommonMap } from '../maps/index.js';
import { pictureAddress, releaseAddresses } from '../pictures/index.js';
import { logText } from '../records/index.js';
import {
  hasPosition, labStops, rawParts, stopColor, stopFontSize, trimWindow,
} from './lab-controls.js';

const RAW_COLOR = '#3fa9f5';
const OPTIMIZED_COLOR = '#ffd400';
const OUTSIDE_WINDOW = { color: RAW_COLOR, weight: 2, opacity: 0.16, dashArray: '5 7', interactive: false };
const INSIDE_WINDOW = { color: RAW_COLOR, weight: 2, opacity: 0.55, interactive: false };
const OPTIMIZED = { color: OPTIMIZED_COLOR, weight: 4, opacity: 0.9, interactive: false };
const END_MARKS = [
  ['#176b35', 'trackLab.start', 0],
  ['#a12622', 'trackLab.end', -1],
];

const latLng = (point) => [point.latitude, point.longitude];
const isNumber = (value) => typeof value === 'number' && Number.isFinite(value);

function stopIcon(stop, selected) {
  const html = `<span style="background:${stopColor(stop.kind, selected)};font-size:${stopFontSize(stop.number)}px">${stop.number}</span>`;
  return L.divIcon({ className: 'track-lab-stop', html, iconSize: [28, 28], iconAnchor: [14, 14], popupAnchor: [0, -12] });
}

const stopTitle = (stop) => message(stop.kind === 'find' ? 'trackLab.findStop' : 'trackLab.searchStop', { number: stop.number });

// onSelection(count): the selected search stops changed; picture(point): the lab's picture of
// the find stop at that point ({ blob, manual }).
export function createLabMap(element, { onSelection = () => {}, picture = async () => null } = {}) {
  let shown = [];
  const { map, control } = createCommonMap(element, () => shown);
  const layers = { raw: L.layerGroup().addTo(map), optimized: L.layerGroup().addTo(map) };
  const selected = new Map();
  const addresses = [];
  let pictureRequest = 0;
  let viewSet = false;

  const releasePictures = () => {
    pictureRequest += 1;
    releaseAddresses(addresses);
  };

  function clearSelection() {
    if (!selected.size) return;
    selected.clear();
    onSelection(0);
  }

  function searchPopup(stop, marker) {
    const content = document.createElement('div');
    content.className = 'track-lab-popup';
    const title = document.createElement('strong');
    title.textContent = stopTitle(stop);
    const choice = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = selected.has(stop.key);
    box.addEventListener('change', () => {
      if (box.checked) selected.set(stop.key, stop.point);
      else selected.delete(stop.key);
      marker.setIcon(stopIcon(stop, box.checked));
      onSelection(selected.size);
    });
    choice.append(box, ` ${message('trackLab.addFind')}`);
    content.append(title, choice);
    marker.on('popupopen', () => {
      box.checked = selected.has(stop.key);
    });
    return content;
  }

  async function showPicture(stop, slot) {
    releasePictures();
    const mine = pictureRequest;
    try {
      const found = await picture(stop.point);
      if (mine !== pictureRequest) return;
      if (found?.blob instanceof Blob) {
        const image = document.createElement('img');
        image.className = 'track-lab-popup__picture';
        image.alt = message('map.pictureAlt');
        image.src = pictureAddress(found.blob, addresses);
        slot.replaceChildren(image);
      } else if (found?.manual) {
        slot.textContent = message('trackLab.manuallyAdded');
      }
    } catch (error) {
      console.warn('[Track-Labor] Bild des Fundstopps:', logText(error));
    }
  }

  function findPopup(stop, marker) {
    const content = document.createElement('div');
    content.className = 'track-lab-popup';
    const title = document.createElement('strong');
    title.textContent = stopTitle(stop);
    const slot = document.createElement('div');
    slot.className = 'track-lab-popup__slot';
    content.append(title, slot);
    marker.on('popupopen', () => {
      showPicture(stop, slot).then(() => marker.getPopup()?.update());
    });
    marker.on('popupclose', () => {
      releasePictures();
      slot.replaceChildren();
    });
    slot.addEventListener('load', () => marker.getPopup()?.update(), true);
    return content;
  }

  function drawStops(track) {
    for (const stop of labStops(track)) {
      if (!hasPosition(stop.point)) continue;
      const marker = L.marker(latLng(stop.point), { icon: stopIcon(stop, false), keyboard: true });
      marker.bindTooltip(stopTitle(stop), { direction: 'top', offset: [0, -12] });
      marker.bindPopup(stop.kind === 'find' ? findPopup(stop, marker) : searchPopup(stop, marker), { maxWidth: 220 });
      marker.addTo(layers.optimized);
    }
  }

  function drawEnds(track) {
    const placed = track.filter(hasPosition);
    if (!placed.length) return;
    for (const [color, key, index] of END_MARKS) {
      L.circleMarker(latLng(placed.at(index)), { radius: 7, color, weight: 3, fillColor: '#ffffff', fillOpacity: 1, interactive: false })
        .bindTooltip(message(key), { permanent: true, direction: 'top', offset: [0, -8], className: 'track-lab-end' })
        .addTo(layers.optimized);
    }
  }

  // Draws a lab state: { raw, bounds, result }. Every drawing follows a new result, which
  // clears the selection. The view is set at the first drawing only.
  function draw({ raw = [], bounds = null, result = null }) {
    map.closePopup();
    releasePictures();
    clearSelection();
    layers.raw.clearLayers();
    layers.optimized.clearLayers();
    const stats = result?.stats ?? {};
    const window = isNumber(stats.trimStartTime) && isNumber(stats.trimEndTime)
      ? { start: stats.trimStartTime, end: stats.trimEndTime }
      : trimWindow(raw, bounds, result?.params);
    const parts = rawParts(raw, window);
    for (const [part, style] of [[parts.before, OUTSIDE_WINDOW], [parts.inside, INSIDE_WINDOW], [parts.after, OUTSIDE_WINDOW]]) {
      if (part.length > 1) L.polyline(part.map(latLng), style).addTo(layers.raw);
    }
    const track = (result?.track ?? []).filter(hasPosition);
    if (track.length > 1) L.polyline(track.map(latLng), OPTIMIZED).addTo(layers.optimized);
    drawEnds(track);
    drawStops(track);
    shown = [...raw.filter(hasPosition), ...track].map(latLng);
    if (control.base() === 'auto') control.refresh();
    if (!viewSet && shown.length) {
      viewSet = true;
      if (shown.length === 1) map.setView(shown[0], 18, { animate: false });
      else map.fitBounds(shown, { padding: [25, 25], maxZoom: 19, animate: false });
    }
  }

  return {
    map,
    draw,
    clearSelection,
    // The selected search stops in time order.
    selectedStops: () => [...selected.values()].sort((left, right) => left.time - right.time),
    showLayer(name, visible) {
      const layer = layers[name];
      if (!layer) return;
      if (visible) layer.addTo(map);
      else layer.remove();
    },
    resize: () => map.invalidateSize(),
    remove() {
      releasePictures();
      map.remove();
    },
  };
}
