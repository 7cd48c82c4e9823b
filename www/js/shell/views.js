// The page's views: where each is reached (the header's home button, the navigation, the "more"
// menu, or as a full page opened from another view), how it is labelled and its icon (a glyph, or
// a class of the style sheet's icons). The navigation and the view sections are drawn from here.
export const VIEWS = [
  { name: 'dashboard', place: 'header', title: 'view.dashboard' },
  { name: 'fundgaenge', place: 'nav', label: 'nav.walks', iconClass: 'icon--walks' },
  { name: 'overview', place: 'nav', label: 'nav.finds', icon: '⌂' },
  { name: 'map', place: 'nav', label: 'nav.map', icon: '⌖', iconClass: 'icon--crosshair' },
  { name: 'import', place: 'nav', label: 'nav.new', icon: '＋', iconClass: 'icon--plus' },
  { name: 'backup', place: 'nav', label: 'nav.backup', icon: '↻' },
  { name: 'history', place: 'more', label: 'nav.history', icon: '◷' },
  { name: 'coin-statistics', place: 'more', label: 'nav.coinStatistics', icon: '◉' },
  { name: 'share', place: 'more', label: 'nav.pdfExport', icon: '▤' },
  { name: 'forum', place: 'more', label: 'nav.forum', icon: '▦' },
  { name: 'hessen-parcel', place: 'more', label: 'nav.sites', icon: '⌖', iconClass: 'icon--crosshair' },
  { name: 'settings', place: 'more', label: 'nav.settings', icon: '⚙' },
  { name: 'about', place: 'more', label: 'nav.about', icon: 'ⓘ', iconClass: 'icon--info' },
  { name: 'edit', place: 'page' },
  { name: 'fund-map', place: 'page' },
];

export const FULL_PAGES = VIEWS.filter((view) => view.place === 'page').map((view) => view.name);

export function isView(name) {
  return VIEWS.some((view) => view.name === name);
}
