// The track lab's side panel: the two trim sliders with their − and + buttons and clock times, the
// optimizer parameters in folding groups, the "Streckendaten" line and the lab's buttons.
import { message } from '../i18n/index.js';
import { escapeHtml } from '../ui/index.js';
import { effectiveParams, labParameterForm } from '../walks/lab-params.js';
import {
  balanceTrims, nudgeTrim, TRIM_STEP, trimClockTimes, trimDuration, trimMax,
} from './lab-controls.js';

const TRIMS = [
  ['trimStartSec', 'trackLab.trimStart'],
  ['trimEndSec', 'trackLab.trimEnd'],
];
export const BUTTONS = [
  ['recalculate', 'trackLab.recalculate'],
  ['apply', 'trackLab.apply'],
  ['defaults', 'trackLab.resetDefaults'],
  ['saveDefaults', 'trackLab.saveDefaults'],
  ['exportRaw', 'trackLab.exportRaw'],
  ['exportOptimized', 'trackLab.exportOptimized'],
];

const label = (key) => escapeHtml(message(key));

function trimMarkup() {
  const rows = TRIMS.map(([name, key]) => `<div class="track-lab__trim" data-trim="${name}">`
    + `<label for="track-lab-${name}">${label(key)}</label>`
    + '<div class="track-lab__slider">'
    + `<button type="button" data-nudge="-1" aria-label="${label('trackLab.nudgeDown')}">−</button>`
    + `<input type="range" id="track-lab-${name}" min="0" step="${TRIM_STEP}" value="0">`
    + `<button type="button" data-nudge="1" aria-label="${label('trackLab.nudgeUp')}">+</button>`
    + '</div>'
    + '<output class="track-lab__clock"></output>'
    + '</div>').join('');
  return `<section class="track-lab__section"><h3>${label('trackLab.trimTitle')}</h3>${rows}`
    + `<p class="track-lab__note">${label('trackLab.trimNote')}</p></section>`;
}

function parameterMarkup() {
  const groups = labParameterForm().map((group) => `<details class="track-lab__group"${group.open ? ' open' : ''}>`
    + `<summary>${escapeHtml(group.label)}</summary>`
    + group.fields.map((field) => `<label class="track-lab__field"><span>${escapeHtml(field.label)}</span>`
      + `<input type="number" name="${field.name}" min="${field.min}" max="${field.max}" step="${field.step}"></label>`).join('')
    + '</details>').join('');
  return `<section class="track-lab__section"><h3>${label('trackLab.parametersTitle')}</h3>${groups}</section>`;
}

function panelMarkup() {
  return trimMarkup()
    + parameterMarkup()
    + `<section class="track-lab__section"><h3>${label('trackLab.factsTitle')}</h3><p class="track-lab__facts"></p></section>`
    + '<div class="track-lab__actions">'
    + BUTTONS.map(([name, key]) => `<button type="button" data-action="${name}">${label(key)}</button>`).join('')
    + '</div>';
}

// onTrim(): a trim moved (slider or button); onInput(): a parameter field was edited.
export function createLabForm(panel, { onTrim = () => {}, onInput = () => {} } = {}) {
  panel.innerHTML = panelMarkup();
  const fields = [...panel.querySelectorAll('input[type="number"]')];
  const sliders = Object.fromEntries(TRIMS.map(([name]) => [name, panel.querySelector(`#track-lab-${name}`)]));
  const clocks = Object.fromEntries(TRIMS.map(([name]) => [name, panel.querySelector(`[data-trim="${name}"] output`)]));
  const facts = panel.querySelector('.track-lab__facts');
  const state = { base: {}, trims: { trimStartSec: 0, trimEndSec: 0 }, max: 1, raw: [], bounds: null };

  function showTrims() {
    for (const [name] of TRIMS) {
      sliders[name].max = String(state.max);
      sliders[name].value = String(state.trims[name]);
    }
    const times = trimClockTimes(state.raw, state.bounds, state.trims);
    clocks.trimStartSec.textContent = times.start;
    clocks.trimEndSec.textContent = times.end;
  }

  function setTrims(next) {
    state.trims = next;
    showTrims();
  }

  for (const [name] of TRIMS) {
    sliders[name].addEventListener('input', () => {
      setTrims(balanceTrims({ ...state.trims, [name]: Number(sliders[name].value) }, name, state.max));
      onTrim();
    });
    for (const button of panel.querySelectorAll(`[data-trim="${name}"] [data-nudge]`)) {
      button.addEventListener('click', () => {
        setTrims(nudgeTrim(state.trims, name, Number(button.dataset.nudge), state.max));
        onTrim();
      });
    }
  }
  for (const field of fields) field.addEventListener('input', () => onInput());

  return {
    button: (name) => panel.querySelector(`[data-action="${name}"]`),
    // The raw track and its time bounds set the sliders' range.
    setTrack(raw, bounds) {
      state.raw = raw ?? [];
      state.bounds = bounds ?? null;
      state.max = trimMax(trimDuration(state.bounds, state.raw));
    },
    // Puts parameters into the fields and the sliders (trims given way to the sliders' range).
    setParams(params) {
      const effective = effectiveParams(params);
      state.base = { ...params };
      for (const field of fields) field.value = String(effective[field.name]);
      setTrims(balanceTrims(effective, 'trimStartSec', state.max));
    },
    // The parameters as the form has them: a field that is empty or no number takes its default.
    params() {
      const values = { ...state.base, ...state.trims };
      for (const field of fields) values[field.name] = field.value.trim() === '' ? null : Number(field.value);
      return effectiveParams(values);
    },
    trims: () => ({ ...state.trims }),
    setFacts(text) {
      facts.textContent = text;
    },
  };
}
