// The one layer control of every map: background choice, relief shading and its opacity, in a
// panel behind a button at the top right. Clicks and wheel turns inside stay out of the map.
import { message } from '../i18n/index.js';
import { applyLabels } from '../ui/index.js';
import { L } from './leaflet.js';
import { onRelabelMaps } from './map-labels.js';
import {
  BASE_CHOICES, createRelief, RELIEF_CHOICES, RELIEF_OPACITY_KEY, setBaseLayer, storedReliefOpacity,
} from './base-layers.js';

const BASE_LABELS = { auto: 'map.layerAuto', ortho: 'map.layerOrtho', hybrid: 'map.layerHybrid', esri: 'map.layerEsri', osm: 'map.layerOsm' };
// The pictograph before each background's name is drawn: many desktops lack an emoji font.
const BASE_ICONS = { auto: 'globe', ortho: 'satellite', hybrid: 'satellite', esri: 'earth', osm: 'folded-map' };
const withoutPictograph = (text) => text.replace(/^\p{Extended_Pictographic}\uFE0F?\s*/u, '');
const RELIEF_LABELS = { none: 'map.reliefOff', terrain: 'map.reliefTerrain', surface: 'map.reliefSurface' };
let controls = 0;

// options: initial base choice, points (a list or a function giving one), onChange(choice),
// relief ("none", "terrain", "surface"), onRelief(choice).
export function createLayerControl(map, layers, { initial = 'auto', points = [], onChange = () => {}, relief = 'none', onRelief = () => {} } = {}) {
  const name = `quarnel-layers-${(controls += 1)}`;
  const pointsNow = () => (typeof points === 'function' ? points() : points);
  const choices = BASE_CHOICES.filter((choice) => choice !== 'esri' || layers.esri);
  let base = choices.includes(initial) ? initial : 'auto';
  let reliefChoice = RELIEF_CHOICES.includes(relief) ? relief : 'none';
  let reliefLayers = [];
  let opacity = storedReliefOpacity();

  const container = L.DomUtil.create('div', 'map-layers leaflet-bar');
  container.dataset.i18nSkip = '';
  const radios = (group, list, labels, current) => list.map((value) => `<label><input type="radio" name="${name}-${group}" value="${value}"${value === current ? ' checked' : ''}> `
    + (group === 'base' ? `<span class="icon icon--${BASE_ICONS[value]}" aria-hidden="true"></span> <span data-base-label="${labels[value]}"></span>` : `<span data-label="${labels[value]}"></span>`)
    + '</label>').join('');
  container.innerHTML = '<button type="button" class="map-layers__toggle" data-tooltip="map.chooseLayer" aria-expanded="false">▤</button>'
    + '<div class="map-layers__panel" hidden>'
    + `<fieldset data-group="base">${radios('base', choices, BASE_LABELS, base)}</fieldset>`
    + `<fieldset data-group="relief"><legend data-label="map.relief"></legend>${radios('relief', RELIEF_CHOICES, RELIEF_LABELS, reliefChoice)}`
    + `<label class="map-layers__opacity"><span data-label="map.opacity"></span> <input type="range" min="0" max="100" step="5" value="${opacity}"> <output>${opacity} %</output></label></fieldset>`
    + '</div>';
  const toggle = container.querySelector('.map-layers__toggle');
  const panel = container.querySelector('.map-layers__panel');
  const slider = container.querySelector('input[type="range"]');
  const shown = container.querySelector('output');
  // Built once per map: its texts follow a language switch.
  const label = () => {
    applyLabels(container);
    for (const text of container.querySelectorAll('[data-base-label]')) text.textContent = withoutPictograph(message(text.dataset.baseLabel));
    toggle.setAttribute('aria-label', message('map.chooseLayer'));
  };
  label();
  onRelabelMaps(label);
  const setOpen = (open) => {
    panel.hidden = !open;
    toggle.setAttribute('aria-expanded', String(open));
  };
  L.DomEvent.disableClickPropagation(container);
  L.DomEvent.disableScrollPropagation(container);
  toggle.addEventListener('click', () => setOpen(panel.hidden));
  map.on('click', () => setOpen(false));

  const applyBase = () => setBaseLayer(map, layers, base, pointsNow());
  const applyRelief = () => {
    for (const layer of reliefLayers) map.removeLayer(layer);
    reliefLayers = reliefChoice === 'none' ? [] : createRelief(reliefChoice, opacity);
    for (const layer of reliefLayers) layer.addTo(map);
  };
  const check = (group, value) => {
    const input = container.querySelector(`fieldset[data-group="${group}"] input[value="${value}"]`);
    if (input) input.checked = true;
  };

  container.querySelector('fieldset[data-group="base"]').addEventListener('change', (event) => {
    base = event.target.value;
    applyBase();
    setOpen(false);
    onChange(base);
  });
  container.querySelector('fieldset[data-group="relief"]').addEventListener('change', (event) => {
    if (event.target.type !== 'radio') return;
    reliefChoice = event.target.value;
    applyRelief();
    setOpen(false);
    onRelief(reliefChoice);
  });
  slider.addEventListener('input', () => {
    opacity = Number(slider.value);
    shown.textContent = `${opacity} %`;
    for (const layer of reliefLayers) layer.setOpacity(opacity / 100);
    try {
      localStorage.setItem(RELIEF_OPACITY_KEY, String(opacity));
    } catch { /* the opacity is then kept for this run only */ }
  });

  const Control = L.Control.extend({ onAdd: () => container });
  new Control({ position: 'topright' }).addTo(map);
  applyBase();
  applyRelief();

  return {
    element: container,
    base: () => base,
    relief: () => reliefChoice,
    setBase(choice, { apply = true } = {}) {
      base = choices.includes(choice) ? choice : 'auto';
      check('base', base);
      if (apply) applyBase();
    },
    setRelief(choice, { apply = true } = {}) {
      reliefChoice = RELIEF_CHOICES.includes(choice) ? choice : 'none';
      check('relief', reliefChoice);
      if (apply) applyRelief();
    },
    refresh: applyBase,
  };
}
