// The about page's markup: version, host, web site and help.
// Texts in it are the German defaults; the page's translation replaces them.

export const ABOUT_VIEW = `
<section class="view view--about" id="view-about" data-view="about" hidden>
  <h2 class="view__title" data-i18n="nav.about">Info / Über</h2>
  <p class="about__version" id="about-version"></p>
  <p class="about__host" id="about-host"></p>
  <p><a id="about-website" class="about__website" hidden data-i18n="about.website">Projekt-Website</a></p>
  <hr>
  <h3 data-i18n="about.helpTitle">Hilfe</h3>
  <div class="about__help" id="about-help"></div>
  <p class="about__disclaimer" data-i18n="about.disclaimer">Quarnel ist ein unabhängiges Projekt. Die Verantwortung für Sicherung, gesetzeskonforme Nutzung und den Umgang mit Funddaten liegt beim jeweiligen Nutzer.</p>
</section>
`;
