// The track lab window ("Track-Labor") for one Walk: its raw track trimmed and optimized on a map,
// the result applied as the Walk's accepted track, exported as GPX, and search stops turned into
// finds. One lab window at a time.
import { GPX_MIME, gpxBlob, labOptimizedName, labRawName } from '../formats/gpx.js';
import { message } from '../i18n/index.js';
import { logText, walkTitle } from '../records/index.js';
import { refreshViews, storedText } from '../shell/index.js';
import { runBusy } from '../ui/index.js';
import { saveFile } from '../ui/save-file.js';
import { trackLab } from '../walks/index.js';
import { readUserDefaults, saveUserDefaults } from '../walks/lab-params.js';
import { exportFileName } from './lab-controls.js';
import { createLabForm } from './lab-form.js';
import { routeLine } from './lab-format.js';
import { createLabMap } from './lab-map.js';
import { createLabWindow } from './lab-window.js';

const BUSY = '…';
// A moved trim is calculated once the slider rests.
const TRIM_DELAY_MS = 180;
const GPX_TYPES = [{ description: 'GPX', accept: { [GPX_MIME]: ['.gpx'] } }];

let open = null;

const errorMessage = (error) => error?.message || String(error);

function showError(lab, error) {
  if (lab.closed) return;
  console.warn('[Track-Labor]', logText(error));
  lab.view.status(errorMessage(error), 'error');
}

function close(lab) {
  if (lab.closed) return;
  lab.closed = true;
  clearTimeout(lab.timer);
  lab.map?.remove();
  lab.view?.remove();
  if (open === lab) open = null;
}

// "← Zurück": parameters changed since the lab opened or last applied are given up only on request.
function requestClose(lab) {
  if (lab.dirty && !globalThis.confirm(message('trackLab.discardChanges'))) return;
  close(lab);
}

function markDirty(lab) {
  lab.dirty = true;
  lab.view.save.hidden = false;
}

function showSelection(lab, count) {
  const button = lab.view.addButton;
  button.hidden = count === 0;
  if (!count) return;
  const engine = globalThis.QuarnelI18n;
  const text = typeof engine?.tn === 'function'
    ? engine.tn('trackLab.addFinds', count)
    : message(count === 1 ? 'trackLab.addFinds.one' : 'trackLab.addFinds.other', { count });
  if (button.dataset.busy) button.dataset.idleText = text;
  else button.textContent = text;
}

function redraw(lab) {
  const { raw, bounds, result } = lab.state;
  lab.map.draw({ raw, bounds, result });
  lab.form.setFacts(routeLine({ raw, bounds, result }));
}

// Calculates the preview with the form's parameters (or the given ones) and draws it. Resolves to
// the result, or null when a newer calculation overtook this one.
async function recalculate(lab, params = lab.form.params()) {
  clearTimeout(lab.timer);
  lab.calculations += 1;
  const mine = lab.calculations;
  const result = await trackLab.recalculate(lab.state, params);
  if (mine !== lab.calculations || lab.closed) return null;
  lab.state.result = result;
  redraw(lab);
  return result;
}

function trimMoved(lab) {
  markDirty(lab);
  clearTimeout(lab.timer);
  lab.timer = setTimeout(() => {
    recalculate(lab).catch((error) => showError(lab, error));
  }, TRIM_DELAY_MS);
}

// Runs a button's work with the button busy; a failure is shown in the status line.
function busy(lab, button, work) {
  return runBusy(button, null, BUSY, async () => {
    try {
      await work();
    } catch (error) {
      showError(lab, error);
    }
  });
}

async function applyPreview(lab) {
  // A moved trim may overtake the calculation: then the newer one is applied, never nothing.
  let result = await recalculate(lab);
  while (!result && !lab.closed) result = await recalculate(lab);
  if (!result) return;
  await trackLab.applyResult(lab.state, result);
  if (lab.closed) return;
  lab.dirty = false;
  lab.view.save.hidden = true;
  lab.view.status(message('trackLab.applied'), 'ok');
}

// The save dialog opens within the click; the GPX text is made once a file was chosen.
async function exportTrack(lab, kind) {
  const { walkId, raw, result } = lab.state;
  const points = kind === 'raw' ? raw : result?.track ?? [];
  if (!points.length) throw new Error(message(kind === 'raw' ? 'trackLab.noRaw' : 'trackLab.noOptimizedTrack'));
  const name = kind === 'raw' ? labRawName(walkId) : labOptimizedName(walkId);
  const saved = await saveFile({
    suggestedName: exportFileName(kind, walkId),
    types: GPX_TYPES,
    data: () => gpxBlob(points, { name, walkId }),
  });
  if (saved && !lab.closed) lab.view.status(message('trackLab.exported', { name: saved.name }), 'ok');
}

async function addFinds(lab) {
  const stops = lab.map.selectedStops();
  if (!stops.length) return;
  const outcome = await trackLab.addTrackStopFinds(lab.state, stops);
  if (lab.closed) return;
  lab.map.clearSelection();
  await recalculate(lab);
  // The page shows the new finds once the lab has stored them.
  const refreshError = await refreshViews(async () => globalThis.QuarnelRefreshData?.());
  if (lab.closed) return;
  lab.view.status(storedText(outcome.message, refreshError), outcome.created ? 'ok' : 'neutral');
}

function wire(lab) {
  const { view, form } = lab;
  const button = (name) => form.button(name);
  view.save.addEventListener('click', () => busy(lab, view.save, () => applyPreview(lab)));
  button('apply').addEventListener('click', () => busy(lab, button('apply'), () => applyPreview(lab)));
  button('recalculate').addEventListener('click', () => busy(lab, button('recalculate'), async () => {
    view.status(message('trackLab.recalculating'));
    if (await recalculate(lab)) view.status(message('trackLab.recalculated'), 'ok');
  }));
  button('defaults').addEventListener('click', () => busy(lab, button('defaults'), async () => {
    form.setParams(readUserDefaults());
    markDirty(lab);
    if (await recalculate(lab)) view.status(message('trackLab.recalculated'), 'ok');
  }));
  button('saveDefaults').addEventListener('click', () => busy(lab, button('saveDefaults'), async () => {
    saveUserDefaults(form.params());
    view.status(message('trackLab.defaultsSaved'), 'ok');
  }));
  button('exportRaw').addEventListener('click', () => busy(lab, button('exportRaw'), () => exportTrack(lab, 'raw')));
  button('exportOptimized').addEventListener('click', () => busy(lab, button('exportOptimized'), () => exportTrack(lab, 'optimized')));
  view.addButton.addEventListener('click', () => busy(lab, view.addButton, () => addFinds(lab)));
  for (const name of ['raw', 'optimized']) {
    const box = view.layerBox(name);
    box.addEventListener('change', () => lab.map.showLayer(name, box.checked));
  }
}

function show(lab) {
  const { view, state } = lab;
  view.walkTitle.textContent = walkTitle(state.walk ?? { id: state.walkId });
  lab.form = createLabForm(view.panel, { onTrim: () => trimMoved(lab), onInput: () => markDirty(lab) });
  lab.form.setTrack(state.raw, state.bounds);
  lab.form.setParams(state.params);
  view.panel.hidden = false;
  lab.map = createLabMap(view.mapElement, {
    onSelection: (count) => showSelection(lab, count),
    picture: (point) => trackLab.stopPicture(lab.state, point),
  });
  wire(lab);
  redraw(lab);
  for (const delay of [50, 150]) setTimeout(() => lab.map && !lab.closed && lab.map.resize(), delay);
  view.status(message('trackLab.ready'));
}

export function closeTrackLab() {
  if (open) close(open);
}

// Opens the lab for a Walk; a state loaded already (the dashboard's) is shown without loading
// again. Resolves to true once the lab shows the Walk, false when it could not (the window then
// says why).
export async function openTrackLab(walkId, { state = null } = {}) {
  closeTrackLab();
  const lab = { walkId: String(walkId ?? ''), view: null, form: null, map: null, state: null, dirty: false, timer: null, calculations: 0, closed: false };
  open = lab;
  const view = await createLabWindow();
  lab.view = view;
  if (lab.closed) {
    view.remove();
    return false;
  }
  view.back.addEventListener('click', () => requestClose(lab));
  view.status(message('trackLab.loading'));
  try {
    lab.state = state ?? await trackLab.loadLab(lab.walkId);
    if (lab.closed) return false;
    if (!lab.state?.raw?.length) {
      view.status(message('trackLab.noRaw'));
      view.element.classList.add('track-lab--empty');
      return false;
    }
    show(lab);
    return true;
  } catch (error) {
    showError(lab, error);
    return false;
  }
}

// Tests: what the open lab shows.
export function trackLabForTests() {
  if (!open?.map) return null;
  return { walkId: open.walkId, dirty: open.dirty, selected: open.map.selectedStops().length, result: open.state.result };
}
