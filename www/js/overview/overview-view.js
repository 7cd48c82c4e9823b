// The overview's markup: the filter controls and the list of finds.
// Texts in it are the German defaults; the page's translation replaces them.

export const OVERVIEW_VIEW = `
<section class="view view--overview" id="view-overview" data-view="overview" hidden>
  <h2 class="view__title" data-i18n="nav.finds">Funde</h2>
  <form class="overview-filters" id="overview-filters" autocomplete="off" data-i18n-skip>
    <label class="overview-filters__search"><span data-label="overview.search"></span>
      <input type="search" id="overview-search" name="search" data-placeholder="overview.searchPlaceholder"></label>
    <label><span data-label="overview.category"></span><select id="overview-category" name="category"></select></label>
    <label><span data-label="overview.owner"></span><select id="overview-owner" name="owner"></select></label>
    <div class="overview-filters__walk"><span data-label="overview.walk"></span>
      <button type="button" id="overview-walk" name="fundgang"></button></div>
    <label><span data-label="overview.month"></span><input type="month" id="overview-month" name="fundMonth"></label>
    <label><span data-label="overview.yearFrom"></span>
      <input type="number" id="overview-year-from" name="yearFrom" min="-9999" max="2100" step="1" data-placeholder="overview.yearFromPlaceholder"></label>
    <label><span data-label="overview.yearTo"></span>
      <input type="number" id="overview-year-to" name="yearTo" min="-9999" max="2100" step="1" data-placeholder="overview.yearToPlaceholder"></label>
    <label><span data-label="overview.precious"></span><select id="overview-precious" name="precious"></select></label>
    <label><span data-label="overview.sort"></span><select id="overview-sort" name="sort"></select></label>
    <div class="overview-filters__reset"><button type="button" id="overview-reset" data-label="overview.reset"></button></div>
  </form>
  <p class="view__line" id="overview-count" aria-live="polite"></p>
  <p class="view__line" id="overview-empty" data-i18n="overview.loading">Funde werden geladen …</p>
  <div class="overview-pages" id="overview-pages-top" hidden></div>
  <div class="find-list" id="find-list" data-i18n-skip></div>
  <div class="overview-pages" id="overview-pages-bottom" hidden></div>
</section>
`;
