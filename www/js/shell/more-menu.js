// The "Mehr" menu: opened by its button, closed by a choice or a click elsewhere, and placed
// next to the button inside the window.
const GAP = 8;
const FALLBACK_WIDTH = 210;
const NARROW_WINDOW = 650;

// Where the menu goes, from the button's rectangle, the window size and the menu's own size.
export function placeMoreMenu(button, windowWidth, menuWidth, menuHeight = 0) {
  const width = menuWidth > 0 ? menuWidth : FALLBACK_WIDTH;
  if (windowWidth <= NARROW_WINDOW) {
    return { left: GAP, right: GAP, top: Math.max(GAP, button.top - GAP - menuHeight), width: null };
  }
  const left = Math.min(Math.max(GAP, button.right - width), windowWidth - GAP - width);
  return { left: Math.max(GAP, left), right: null, top: button.bottom + GAP, width: null };
}

export function installMoreMenu({ button, menu, onChoose, win = window }) {
  const isOpen = () => !menu.hidden;

  function place() {
    if (!isOpen()) return;
    const rect = button.getBoundingClientRect();
    const spot = placeMoreMenu(rect, win.innerWidth, menu.offsetWidth, menu.offsetHeight);
    menu.style.left = `${spot.left}px`;
    menu.style.top = `${spot.top}px`;
    menu.style.right = spot.right === null ? 'auto' : `${spot.right}px`;
  }

  function setOpen(open) {
    menu.hidden = !open;
    button.setAttribute('aria-expanded', String(open));
    if (open) place();
  }

  button.addEventListener('click', (event) => {
    event.stopPropagation();
    setOpen(!isOpen());
  });
  menu.addEventListener('click', (event) => {
    const entry = event.target.closest('[data-nav-view]');
    if (!entry) return;
    setOpen(false);
    onChoose(entry.dataset.navView);
  });
  win.document.addEventListener('click', (event) => {
    if (isOpen() && !menu.contains(event.target) && !button.contains(event.target)) setOpen(false);
  });
  win.addEventListener('resize', place);
  return { open: () => setOpen(true), close: () => setOpen(false), isOpen };
}
