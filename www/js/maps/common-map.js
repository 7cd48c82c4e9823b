// A map with the common backgrounds and the one layer control. Every such map starts with the
// page's layer choice; a new choice is kept in the page and stored with "Optionen speichern".
import { appState } from '../shell/index.js';
import { createBaseLayers } from './base-layers.js';
import { createLayerControl } from './layer-control.js';
import { createMap } from './map-labels.js';

export function rememberMapLayer(choice) {
  appState.mapLayerChoice = choice;
}

export function currentMapLayer() {
  return appState.mapLayerChoice ?? (appState.settings?.mapLayer || 'auto');
}

// points: a function giving the points the automatic background looks at.
export function createCommonMap(element, points) {
  const map = createMap(element, { preferCanvas: true });
  const layers = createBaseLayers();
  const control = createLayerControl(map, layers, { initial: currentMapLayer(), points, onChange: rememberMapLayer });
  return { map, layers, control };
}
