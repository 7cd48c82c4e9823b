// The walks view's markup. Texts in it are the German defaults; the page's translation replaces
// them. The list is drawn by walk-list.js in the current language.

export const WALKS_VIEW = `
<section class="view view--walks" id="view-fundgaenge" data-view="fundgaenge" hidden>
  <h2 class="view__title" data-i18n="nav.walks">Fundgänge</h2>
  <p class="walks__intro" data-i18n="walks.intro">Fundgänge können auf Android aufgezeichnet und hier ausgewertet werden. Ältere Funde ohne Fundgang werden automatisch tageweise zusammengefasst.</p>
  <p class="walks__status" id="walks-status" role="status" data-i18n-skip></p>
  <div class="walk-list" id="walk-list" data-i18n-skip></div>
</section>
`;
