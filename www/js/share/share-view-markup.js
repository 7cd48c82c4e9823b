// The PDF export view's markup. Texts are the German defaults; labels marked data-label are set
// from the catalogue in the current language.

export const SHARE_VIEW = `
<section class="view view--share" id="view-share" data-view="share" hidden>
  <h2 class="view__title" data-i18n="nav.pdfExport">PDF-Export</h2>
  <p class="editor__note" data-label="share.intro"></p>
  <form class="settings share" id="share-form" autocomplete="off" novalidate data-i18n-skip>
    <label><span data-label="share.mode"></span><select id="share-mode"></select></label>
    <label data-share-only="owner"><span data-label="share.owner"></span><select id="share-owner"></select></label>
    <label><span data-label="share.period"></span><select id="share-period"></select></label>
    <label data-share-custom><span data-label="share.dateFrom"></span><input type="date" id="share-date-from"></label>
    <label data-share-custom><span data-label="share.dateTo"></span><input type="date" id="share-date-to"></label>
    <label><span data-label="share.sort"></span><select id="share-pdf-sort"></select></label>
    <label data-share-only="owner"><span data-label="share.mapSymbols"></span><select id="share-map-symbols"></select></label>
    <label data-share-only="owner"><span data-label="share.gps"></span><select id="share-gps"></select></label>
    <label><span data-label="share.imageCount"></span><select id="share-image-count"></select></label>
    <label class="share__check" data-share-only="owner"><span><input type="checkbox" id="share-owner-date" checked> <span data-label="share.ownerDate"></span></span></label>
    <label class="share__check"><span><input type="checkbox" id="share-images" checked> <span data-label="share.images"></span></span></label>
    <label class="share__check"><span><input type="checkbox" id="share-coin-summary" checked> <span data-label="share.coinSummary"></span></span></label>
    <label class="share__check" data-share-only="stats"><span><input type="checkbox" id="share-owner-coin-images"> <span data-label="share.coinImages"></span></span></label>
    <label class="share__check" data-share-only="stats"><span><input type="checkbox" id="share-numista"> <span data-label="share.numista"></span></span></label>
  </form>
  <p class="editor__note share__numista-note" id="share-numista-note" data-label="share.numistaNote" data-i18n-skip hidden></p>
  <p class="share__summary" id="share-summary" data-i18n-skip></p>
  <div class="settings__actions"><button type="button" class="editor__button editor__button--main" id="share-create" data-label="share.create" data-i18n-skip></button></div>
  <p class="status-line" id="share-status" aria-live="polite" data-i18n-skip></p>
</section>
`;
