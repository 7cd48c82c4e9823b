// The camera import card of the view "Neu". Importing camera photos is a capture function of the
// mobile edition; here the card stays hidden with every control disabled, and a trigger that
// reaches it anyway (a script enabling and clicking the button, a forced change of the file
// chooser) is refused with a message box and nothing else.
import { message } from '../i18n/index.js';
import { applyLabels, fillSelect } from '../ui/index.js';
import { ownerOptions } from './find-editor.js';

// The root carries no layout class: the page's grid rules would show a hidden element.
const CARD = `
<section class="camera-import" id="camera-import" hidden data-i18n-skip>
  <div class="editor">
    <h3 class="editor__wide" data-label="camera.title"></h3>
    <p class="editor__wide editor__note" data-label="camera.notice"></p>
    <label><span data-label="camera.owner"></span><select id="camera-import-owner" disabled></select></label>
    <label><span data-label="camera.files"></span><input type="file" id="camera-import-files" accept="image/jpeg,image/png,image/webp" multiple disabled></label>
    <p class="editor__wide editor__note" data-label="camera.expected"></p>
    <div class="editor__wide editor__actions">
      <button type="button" class="editor__button" id="camera-import-start" data-label="camera.import" data-tooltip="ui.2ce6244891935c98" disabled></button>
    </div>
  </div>
</section>
`;

const card = () => document.getElementById('camera-import');

function refuse(event) {
  event.preventDefault();
  event.stopImmediatePropagation();
  globalThis.alert(message('ui.3aa8b89177807283'));
}

export function installCameraImportCard() {
  const view = document.getElementById('view-import');
  view.querySelector('.view__title').insertAdjacentHTML('afterend', CARD);
  applyLabels(card());
  document.getElementById('camera-import-start').addEventListener('click', refuse);
  document.getElementById('camera-import-files').addEventListener('change', refuse);
}

export function relabelCameraImportCard() {
  applyLabels(card());
}

export function fillCameraImportCard() {
  fillSelect(document.getElementById('camera-import-owner'), ownerOptions(), '');
}
