// The editor's markup: "Fund manuell anlegen" and the full page that changes one find.
// Texts in it are the German defaults; the page's translation replaces them.

export const IMPORT_VIEW = `
<section class="view" id="view-import" data-view="import" hidden>
  <h2 class="view__title" data-i18n="view.import">Neuer Fund</h2>
  <form class="editor manual-find" id="manual-find" autocomplete="off" novalidate data-i18n-skip>
    <h3 class="editor__wide" data-label="manual.heading"></h3>
    <p class="editor__wide editor__note" data-label="manual.intro"></p>
    <label class="editor__wide"><span data-label="editor.title"></span><input id="manual-title" data-placeholder="manual.titlePlaceholder"></label>
    <label class="editor__wide"><span data-label="editor.description"></span><textarea id="manual-description" rows="3"></textarea></label>
    <label><span data-label="editor.fundDate"></span><input type="date" id="manual-date"></label>
    <label><span data-label="editor.fundTime"></span><input type="time" id="manual-time"></label>
    <label><span data-label="editor.yearText"></span><input id="manual-year"></label>
    <label><span data-label="editor.category"></span><select id="manual-category"></select></label>
    <label><span data-label="editor.owner"></span><select id="manual-owner"></select></label>
    <div class="editor__checks">
      <label class="editor__check"><input type="checkbox" id="manual-favorite"><span data-label="editor.favorite"></span></label>
      <label class="editor__check"><input type="checkbox" id="manual-precious"><span data-label="editor.precious"></span></label>
    </div>
    <section class="editor__wide editor__section">
      <h3 data-label="editor.place"></h3>
      <button type="button" class="editor__button" id="manual-locate" data-label="editor.useLocation"></button>
      <div class="position-map" id="manual-map"></div>
    </section>
    <label><span data-label="editor.latitude"></span><input type="number" step="any" min="-90" max="90" id="manual-latitude" data-placeholder="manual.coordinatePlaceholder"></label>
    <label><span data-label="editor.longitude"></span><input type="number" step="any" min="-180" max="180" id="manual-longitude" data-placeholder="manual.coordinatePlaceholder"></label>
    <div class="editor__wide editor__actions">
      <button type="submit" class="editor__button editor__button--main" id="manual-create" data-label="manual.create"></button>
    </div>
    <p class="editor__wide status-line" id="manual-status" aria-live="polite"></p>
  </form>
</section>
`;

export const EDIT_VIEW = `
<section class="view view--page" id="view-edit" data-view="edit" data-full-page hidden>
  <div class="page-bar"><button type="button" class="page-bar__back" data-close-page data-i18n="common.back">Zurück</button><h2 class="view__title" data-i18n="view.edit">Fund bearbeiten</h2></div>
  <form class="editor" id="find-editor" autocomplete="off" novalidate data-i18n-skip>
    <input type="hidden" id="editor-id">
    <label class="editor__wide"><span data-label="editor.title"></span><input id="editor-title" required></label>
    <label class="editor__wide"><span data-label="editor.description"></span><textarea id="editor-description" rows="4"></textarea></label>
    <label><span data-label="editor.yearText"></span><input id="editor-year" data-placeholder="editor.yearPlaceholder"></label>
    <label><span data-label="editor.category"></span><select id="editor-category"></select></label>
    <fieldset class="editor__wide editor__coin" id="editor-coin" hidden>
      <legend data-label="coin.section"></legend>
      <div class="editor__coin-fields" id="editor-coin-fields"></div>
      <p class="editor__coin-link" id="editor-coin-link"></p>
      <div class="editor__coin-pictures" id="editor-coin-pictures"></div>
    </fieldset>
    <label><span data-label="editor.owner"></span><select id="editor-owner"></select></label>
    <div class="editor__checks">
      <label class="editor__check"><input type="checkbox" id="editor-favorite"><span data-label="editor.favorite"></span></label>
      <label class="editor__check"><input type="checkbox" id="editor-precious"><span data-label="editor.precious"></span></label>
    </div>
    <label class="editor__wide"><span data-label="find.externalLink"></span><input type="url" id="editor-external" placeholder="https://…"></label>
    <div class="editor__wide" data-custom-fields></div>
    <label><span data-label="editor.fundDate"></span><input type="date" id="editor-date"></label>
    <label><span data-label="editor.fundTime"></span><input type="time" step="1" id="editor-time"></label>
    <label><span data-label="editor.latitude"></span><input type="number" step="any" min="-90" max="90" id="editor-latitude"></label>
    <label><span data-label="editor.longitude"></span><input type="number" step="any" min="-180" max="180" id="editor-longitude"></label>
    <section class="editor__wide editor__section">
      <h3 data-label="editor.place"></h3>
      <p class="editor__note" data-label="editor.placeNote"></p>
      <button type="button" class="editor__button" id="editor-locate" data-label="editor.useLocation"></button>
      <div class="position-map" id="editor-map"></div>
      <p class="status-line" id="editor-place-status" aria-live="polite"></p>
    </section>
    <section class="editor__wide editor__section">
      <h3 data-label="editor.pictures"></h3>
      <p class="editor__note" data-label="editor.picturesNote"></p>
      <ol class="editor__pictures" id="editor-pictures"></ol>
      <label class="editor__button editor__file"><span data-label="editor.addPictures"></span><input type="file" id="editor-picture-input" accept="image/jpeg,image/png,image/webp" multiple></label>
      <p class="status-line" id="editor-picture-status" aria-live="polite"></p>
    </section>
    <div class="editor__wide editor__actions">
      <button type="button" class="editor__button" id="editor-cancel" data-label="editor.cancel"></button>
      <button type="submit" class="editor__button editor__button--main" id="editor-save" data-label="editor.save"></button>
    </div>
  </form>
</section>
`;
