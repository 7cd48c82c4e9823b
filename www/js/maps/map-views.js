// The map views' markup: the map of all filtered finds, and the full page of one find's map.
// Texts in it are the German defaults; the page's translation replaces them.

export const MAP_VIEW = `
<section class="view view--map" id="view-map" data-view="map" hidden>
  <h2 class="view__title" data-i18n="nav.map">Karte</h2>
  <div class="find-map" id="find-map" data-i18n-skip></div>
  <div class="map-legend" id="map-legend" aria-live="polite" data-i18n-skip></div>
</section>
`;

export const FUND_MAP_VIEW = `
<section class="view view--page" id="view-fund-map" data-view="fund-map" data-full-page hidden>
  <div class="page-bar"><button type="button" class="page-bar__back" id="fund-map-close" data-close-page><span aria-hidden="true">×</span> <span data-i18n="common.back">Zurück</span></button><h2 class="view__title" data-i18n="view.fundMap">Fundkarte</h2></div>
  <div class="find-map find-map--single" id="fund-map-canvas" data-i18n-skip></div>
</section>
`;
