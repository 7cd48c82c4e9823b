// Walk tracks on maps: a yellow line two metres wide on the ground, in a pane of its own above
// the backgrounds and below the markers, with "S" and "E" at its ends; and the tracks of the shown
// finds' Walks on the map view.
import { message } from '../i18n/index.js';
import { L, onMapDrawn, pointOf } from '../maps/index.js';
import { PAGE_EVENTS } from '../page-events.js';
import { logText } from '../records/index.js';
import { currentView } from '../shell/index.js';
import { inParallel } from '../storage/in-parallel.js';
import { escapeHtml } from '../ui/index.js';
import { getFundgaenge, getFundgangTracks, trackArchive } from '../walks/index.js';
import { cutByTrim } from '../walks/track-points.js';
import { mapTrackWalkIds, meanLatitude, TRACK_COLOR, trackWidthPixels } from './walk-format.js';

export const TRACK_PANE = 'quarnelWalkTracks';
const REDRAW_AFTER_MS = 80;

// The pane the tracks lie in: above the tiles (350), never catching a click.
export function trackPane(map) {
  if (!map.getPane(TRACK_PANE)) {
    const pane = map.createPane(TRACK_PANE);
    pane.style.zIndex = '350';
    pane.style.pointerEvents = 'none';
  }
  return TRACK_PANE;
}

function endLabel(latlng, key) {
  return L.marker(latlng, {
    icon: L.divIcon({ className: 'walk-track__end', html: escapeHtml(message(key)), iconSize: [26, 26], iconAnchor: [13, 13] }),
    interactive: false,
    keyboard: false,
  });
}

// Draws a track of two points or more on the map; returns { layer, points, remove } or null.
// Its width is recomputed after every zoom, so it stays two metres on the ground.
export function drawTrack(map, track, { color = TRACK_COLOR } = {}) {
  const points = (track ?? []).map(pointOf).filter(Boolean);
  if (points.length < 2) return null;
  const latitude = meanLatitude(points);
  const width = () => (typeof map.getZoom() === 'number' ? trackWidthPixels(latitude, map.getZoom()) : 2);
  const line = L.polyline(points, {
    pane: trackPane(map), color, opacity: 0.5, weight: width(), lineCap: 'round', lineJoin: 'round', interactive: false,
  });
  const layer = L.layerGroup([line, endLabel(points[0], 'walks.trackStart'), endLabel(points[points.length - 1], 'walks.trackEnd')]).addTo(map);
  const onZoom = () => line.setStyle({ weight: width() });
  map.on('zoomend', onZoom);
  return {
    layer,
    line,
    points,
    remove() {
      map.off('zoomend', onZoom);
      layer.remove();
    },
  };
}

// The legend entry of a drawn track, as markup.
export function trackLegendEntry() {
  return `<span class="map-legend__entry" data-walk-track><span class="map-legend__track" style="background:${TRACK_COLOR}"></span>${escapeHtml(message('walks.trackLegend'))}</span>`;
}

// The tracks the maps show for many Walks: the accepted tracks in one read for all, then per
// Walk the applied optimized track, else its raw track cut by its saved lab trims, else the
// accepted one (the walk map takes the same rule from the track archive one Walk at a time).
async function displayTracks(ids, walksById) {
  const accepted = await getFundgangTracks(ids);
  return inParallel(ids, 4, async (id) => {
    const stored = accepted.get(id) ?? [];
    if (walksById.get(id)?.optimizerVersion && stored.length) return stored;
    const raw = await trackArchive.rawTrack(id);
    if (raw.length) return cutByTrim(raw, (await trackArchive.readParams(id)) ?? {});
    return stored;
  });
}

// The map view's tracks: the last drawing's finds and map, what is drawn, and the number of the
// newest drawing (an older one that finishes later leaves the map alone).
const shown = { context: null, drawn: [], drawing: 0 };

function clearTracks() {
  for (const track of shown.drawn) track.remove();
  shown.drawn = [];
  document.querySelector('#map-legend [data-walk-track]')?.remove();
}

// Tracks received from other users come with the shares; until then only the own Walks' tracks
// are drawn, in the walk map's yellow.
async function drawMapTracks(context) {
  shown.context = context;
  shown.drawing += 1;
  const mine = shown.drawing;
  const current = () => mine === shown.drawing;
  let walks = [];
  try {
    walks = await getFundgaenge();
  } catch (error) {
    console.warn('[Karte] Fundgänge konnten nicht gelesen werden:', logText(error));
  }
  if (!current()) return;
  const ids = mapTrackWalkIds(context.finds, walks);
  const tracks = ids.length ? await displayTracks(ids, new Map(walks.map((walk) => [String(walk.id), walk]))) : [];
  if (!current()) return;
  clearTracks();
  for (const track of tracks) {
    const drawn = drawTrack(context.map, track);
    if (drawn) shown.drawn.push(drawn);
  }
  if (!shown.drawn.length) return;
  document.getElementById('map-legend')?.insertAdjacentHTML('beforeend', trackLegendEntry());
  if (!context.points.length) context.map.fitBounds(shown.drawn.flatMap((track) => track.points), { padding: [30, 30], maxZoom: 16 });
}

function redraw(context) {
  drawMapTracks(context).catch((error) => console.warn('[Karte] Fundgang-Spuren konnten nicht gezeichnet werden:', logText(error)));
}

export function installMapTracks() {
  onMapDrawn(redraw);
  for (const name of [PAGE_EVENTS.driveConnected, PAGE_EVENTS.driveCacheReady, PAGE_EVENTS.driveCacheHydrated]) {
    // The map view is drawn only while it is shown; showing it draws the tracks anyway.
    globalThis.addEventListener(name, () => setTimeout(() => {
      if (shown.context && currentView() === 'map') redraw(shown.context);
    }, REDRAW_AFTER_MS));
  }
}

// Tests: the map view's drawn tracks.
export function mapTracksForTests() {
  return { drawn: shown.drawn.map((track) => ({ points: track.points.length, weight: track.line.options.weight, pane: track.line.options.pane })), drawing: shown.drawing };
}
