// The settings' markup: the options form, categories, the custom find fields, the PDF category
// order, Owners and the storage section (its storage-mode field is filled by the Google Drive
// feature, whose box follows it).
// Texts in it are the German defaults; the page's translation replaces them.

export const SETTINGS_VIEW = `
<section class="view view--settings" id="view-settings" data-view="settings" hidden>
  <h2 class="view__title" id="settings-heading" data-i18n="nav.settings">Optionen</h2>
  <form class="settings" id="settings-form" autocomplete="off" novalidate data-i18n-skip>
    <label><span data-label="settings.pictureSize"></span><select id="settings-size"></select></label>
    <label id="settings-custom-row" hidden><span data-label="settings.customEdge"></span>
      <input type="number" id="settings-custom" min="400" max="8000" step="100" value="2000"></label>
    <label><span data-label="settings.quality"></span><select id="settings-quality"></select></label>
    <p class="settings__estimate" id="settings-estimate"></p>
    <section class="settings__section">
      <h3>Numista</h3>
      <label><span data-label="settings.numistaKey"></span>
        <span class="settings__secret"><input type="password" id="settings-numista-key" autocomplete="off" spellcheck="false">
        <button type="button" class="editor__button" id="settings-show-key" aria-pressed="false" data-label="settings.showKey"></button></span></label>
      <p class="editor__note" data-label="settings.numistaNote"></p>
      <p class="view__placeholder" data-label="settings.numistaTestLater"></p>
    </section>
    <div class="settings__actions"><button type="submit" class="editor__button editor__button--main" id="settings-save" data-label="settings.save"></button></div>
    <p class="status-line" id="settings-status" aria-live="polite"></p>
  </form>
  <section class="settings__section" id="category-manager" data-i18n-skip>
    <h3 data-label="settings.categories"></h3>
    <p class="editor__note" data-label="settings.categoriesNote"></p>
    <ul class="settings__list" id="category-list"></ul>
    <form class="settings__add" id="category-add" autocomplete="off" novalidate>
      <input id="category-add-name" data-placeholder="settings.newCategory">
      <span class="symbol-field"><input id="category-add-symbol" maxlength="2" data-placeholder="settings.symbol"><button type="button" class="symbol-field__pick" data-symbol-for="category-add-symbol" data-tooltip="symbols.choose">▦</button></span>
      <button type="submit" class="editor__button" id="category-add-button" data-label="settings.addCategory"></button>
    </form>
    <p class="status-line" id="category-status" aria-live="polite"></p>
  </section>
  <section class="settings__section" id="settings-custom-fields" data-i18n-skip>
    <h3 data-label="ui.1f3c46cb0513a6ea"></h3>
    <p class="editor__note" data-label="customFields.note"></p>
    <p class="editor__note" id="custom-field-empty" data-label="customFields.empty" hidden></p>
    <ul class="settings__list" id="custom-field-list"></ul>
    <form class="settings__add" id="custom-field-add" autocomplete="off" novalidate>
      <input id="custom-field-add-name" data-placeholder="customFields.namePlaceholder">
      <select id="custom-field-add-type">
        <option value="text" data-label="customFields.typeText"></option>
        <option value="select" data-label="customFields.typeSelect"></option>
      </select>
      <button type="submit" class="editor__button" id="custom-field-add-button" data-label="customFields.add"></button>
    </form>
    <p class="status-line" id="custom-field-status" aria-live="polite"></p>
  </section>
  <section class="settings__section" id="settings-pdf-order" data-i18n-skip>
    <h3 data-label="settings.pdfCategoryOrder"></h3>
    <p class="editor__note" data-label="pdfOrder.note"></p>
    <ol class="settings__list" id="pdf-order-list"></ol>
    <p class="status-line" id="pdf-order-status" aria-live="polite"></p>
  </section>
  <section class="settings__section" id="owner-manager" data-i18n-skip>
    <h3 data-label="settings.owners"></h3>
    <p class="editor__note" data-label="settings.ownersNote"></p>
    <ul class="settings__list" id="owner-list"></ul>
    <form class="settings__add" id="owner-add" autocomplete="off" novalidate>
      <input id="owner-add-name" data-placeholder="settings.ownerName">
      <button type="submit" class="editor__button" id="owner-add-button" data-label="settings.addOwner"></button>
    </form>
    <p class="status-line" id="owner-status" aria-live="polite"></p>
  </section>
  <section class="settings__section" id="settings-storage" data-i18n-skip>
    <h3 id="settings-storage-heading" data-label="ui.fa6eca561be4b199"></h3>
    <label><span data-label="settings.storageMode"></span><select id="settings-storage-mode"></select></label>
  </section>
</section>
`;
