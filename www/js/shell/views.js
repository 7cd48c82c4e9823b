// The page's views: where each is reached and how it is labelled.
export const VIEWS = [
  { name: 'dashboard', place: 'header' },
  { name: 'fundgaenge', place: 'nav', label: 'nav.walks' },
  { name: 'overview', place: 'nav', label: 'nav.finds', icon: '⌂' },
  { name: 'map', place: 'nav', label: 'nav.map', icon: '⌖' },
  { name: 'import', place: 'nav', label: 'nav.new', icon: '＋' },
  { name: 'backup', place: 'nav', label: 'nav.backup', icon: '↻' },
  { name: 'history', place: 'more', label: 'nav.history', icon: '◷' },
  { name: 'coin-statistics', place: 'more', label: 'nav.coinStatistics', icon: '◉' },
  { name: 'share', place: 'more', label: 'nav.pdfExport', icon: '▤' },
  { name: 'forum', place: 'more', label: 'nav.forum', icon: '▦' },
  { name: 'hessen-parcel', place: 'more', label: 'nav.sites', icon: '⌖' },
  { name: 'settings', place: 'more', label: 'nav.settings', icon: '⚙' },
  { name: 'about', place: 'more', label: 'nav.about', icon: 'ⓘ' },
  { name: 'edit', place: 'page' },
  { name: 'fund-map', place: 'page' },
];

export const FULL_PAGES = VIEWS.filter((view) => view.place === 'page').map((view) => view.name);

export function isView(name) {
  return VIEWS.some((view) => view.name === name);
}
