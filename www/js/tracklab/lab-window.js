// The track lab's frame over the whole window: the head with "← Zurück", the title and
// "Speichern", the status line, the map area with its toolbar, and the side panel the form fills.
import { message } from '../i18n/index.js';
import { dialogElement, escapeHtml, setStatus } from '../ui/index.js';

const STYLE_ID = 'track-lab-style';

// The lab's own style sheet, added to the page the first time the lab opens.
function ensureStyle() {
  if (document.getElementById(STYLE_ID)) return Promise.resolve();
  const link = document.createElement('link');
  link.id = STYLE_ID;
  link.rel = 'stylesheet';
  link.href = 'css/track-lab.css';
  const loaded = new Promise((done) => {
    link.addEventListener('load', done, { once: true });
    link.addEventListener('error', done, { once: true });
  });
  document.head.append(link);
  return loaded;
}

const label = (key) => escapeHtml(message(key));

function frameMarkup() {
  return '<header class="track-lab__head">'
    + `<button type="button" class="track-lab__back"><span aria-hidden="true">←</span> ${label('common.back')}</button>`
    + `<h2 class="track-lab__heading">${label('trackLab.title')}</h2>`
    + '<span class="track-lab__walk"></span>'
    + `<button type="button" class="track-lab__save" hidden>${label('trackLab.save')}</button>`
    + '</header>'
    + '<p class="track-lab__status status-line" role="status" aria-live="polite"></p>'
    + '<div class="track-lab__body">'
    + '<section class="track-lab__map-area">'
    + '<div class="track-lab__toolbar">'
    + `<label><input type="checkbox" data-layer="raw" checked> ${label('trackLab.layerRaw')}</label>`
    + `<label><input type="checkbox" data-layer="optimized" checked> ${label('trackLab.layerOptimized')}</label>`
    + '<button type="button" class="track-lab__add" hidden></button>'
    + '</div>'
    + '<div class="track-lab__map"></div>'
    + '</section>'
    + '<aside class="track-lab__panel" hidden></aside>'
    + '</div>';
}

// Builds the frame and puts it over the page; the style sheet is loaded first so that the map
// measures its final size.
export async function createLabWindow() {
  await ensureStyle();
  const element = dialogElement('track-lab', message('trackLab.title'));
  element.id = 'track-lab';
  // Every text here comes from the catalogue in the current language, or is the user's data.
  element.dataset.i18nSkip = '';
  element.innerHTML = frameMarkup();
  const part = (selector) => element.querySelector(selector);
  const view = {
    element,
    back: part('.track-lab__back'),
    save: part('.track-lab__save'),
    statusLine: part('.track-lab__status'),
    walkTitle: part('.track-lab__walk'),
    mapElement: part('.track-lab__map'),
    panel: part('.track-lab__panel'),
    addButton: part('.track-lab__add'),
    layerBox: (name) => part(`input[data-layer="${name}"]`),
    status(text, state = 'neutral') {
      setStatus(view.statusLine, text, state);
    },
    remove() {
      element.remove();
    },
  };
  document.body.append(element);
  return view;
}
