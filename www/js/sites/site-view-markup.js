// The find sites view's markup: the parcel lookup card, then the central site management. Texts
// are set from the catalogue (data-label); what the geoportal returns only ever reaches the page as
// field values and text content.

export const SITES_VIEW = `
<section class="view view--sites" id="view-hessen-parcel" data-view="hessen-parcel" hidden>
  <h2 class="view__title" data-i18n="nav.sites">Fundstellen</h2>
  <section class="settings__section sites__card" id="site-lookup" data-i18n-skip>
    <h3 data-label="sites.lookupTitle"></h3>
    <p class="editor__note" data-label="sites.lookupIntro"></p>
    <div class="settings">
      <label><span data-label="sites.findWithGps"></span><select id="site-lookup-find"></select></label>
    </div>
    <div class="settings__actions">
      <button type="button" class="editor__button" id="site-lookup-refresh" data-label="sites.refreshFinds"></button>
      <button type="button" class="editor__button editor__button--main" id="site-lookup-run" data-label="sites.lookup"></button>
    </div>
    <p class="status-line" id="site-lookup-status" aria-live="polite"></p>
    <pre class="sites__result" id="site-lookup-result" hidden></pre>
    <form class="sites__form" id="site-data-form" autocomplete="off" novalidate hidden>
      <h4 data-label="sites.formTitle"></h4>
      <div class="settings" id="site-data-fields"></div>
      <p class="editor__note" id="site-data-suggestion" hidden></p>
      <div class="settings__actions"><button type="submit" class="editor__button editor__button--main" id="site-data-save" data-label="sites.saveData"></button></div>
      <p class="status-line" id="site-data-status" aria-live="polite"></p>
    </form>
  </section>
  <section class="settings__section sites__card" id="site-management" data-i18n-skip>
    <h3 data-label="sites.managementTitle"></h3>
    <p class="editor__note" data-label="sites.managementNote"></p>
    <div id="site-management-body"></div>
    <p class="status-line" id="site-management-status" aria-live="polite"></p>
    <div class="sites__assignment" id="site-assignment" hidden></div>
  </section>
</section>
`;
