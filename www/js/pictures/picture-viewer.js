// A picture shown large over a dark backdrop, zoomable from 1 to 5 times (wheel, double click,
// two fingers) and movable when zoomed. Escape, the close button or the backdrop close it.
import { message } from '../i18n/index.js';
import { closeButton, dialogElement, showOverlay } from '../ui/index.js';
import { pictureAddress, releaseAddresses } from './picture-address.js';

const MIN = 1;
const MAX = 5;
const WHEEL_STEP = 1.15;
let open = null;

export const clampZoom = (scale) => Math.min(MAX, Math.max(MIN, scale));

export function closePictureViewer() {
  open?.();
}

function makeZoom(image) {
  const state = { scale: 1, x: 0, y: 0 };
  const apply = () => {
    if (state.scale <= MIN) Object.assign(state, { scale: MIN, x: 0, y: 0 });
    image.style.transform = `translate(${state.x}px, ${state.y}px) scale(${state.scale})`;
    image.style.cursor = state.scale > MIN ? 'grab' : 'zoom-in';
  };
  const pointers = new Map();
  let pinch = null;
  image.addEventListener('wheel', (event) => {
    event.preventDefault();
    state.scale = clampZoom(state.scale * (event.deltaY < 0 ? WHEEL_STEP : 1 / WHEEL_STEP));
    apply();
  }, { passive: false });
  image.addEventListener('dblclick', (event) => {
    event.stopPropagation();
    state.scale = state.scale > MIN ? MIN : 2.5;
    apply();
  });
  image.addEventListener('pointerdown', (event) => {
    image.setPointerCapture(event.pointerId);
    pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
    if (pointers.size === 2) {
      const [a, b] = [...pointers.values()];
      pinch = { distance: Math.hypot(a.x - b.x, a.y - b.y) || 1, scale: state.scale };
    }
  });
  image.addEventListener('pointermove', (event) => {
    const last = pointers.get(event.pointerId);
    if (!last) return;
    pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
    if (pointers.size === 2 && pinch) {
      const [a, b] = [...pointers.values()];
      state.scale = clampZoom(pinch.scale * (Math.hypot(a.x - b.x, a.y - b.y) / pinch.distance));
    } else if (pointers.size === 1 && state.scale > MIN) {
      state.x += event.clientX - last.x;
      state.y += event.clientY - last.y;
    }
    apply();
  });
  const lift = (event) => {
    pointers.delete(event.pointerId);
    if (pointers.size < 2) pinch = null;
  };
  image.addEventListener('pointerup', lift);
  image.addEventListener('pointercancel', lift);
  apply();
}

// Shows a picture (picture data; anything else shows the unreadable-picture placeholder).
export function showPicture(data, description = '') {
  closePictureViewer();
  const addresses = [];
  const element = dialogElement('picture-viewer', message('viewer.label'));
  const image = document.createElement('img');
  image.className = 'picture-viewer__image';
  image.src = pictureAddress(data, addresses);
  image.alt = description;
  image.draggable = false;
  const close = closeButton('picture-viewer__close', closePictureViewer);
  element.append(image, close);
  makeZoom(image);
  open = showOverlay(element, {
    onClose: () => {
      open = null;
      releaseAddresses(addresses);
    },
  });
  close.focus();
}
