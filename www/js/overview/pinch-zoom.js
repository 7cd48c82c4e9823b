// On a touch screen, two fingers scale the whole overview between 0.65 and 1.8 times.
const MIN = 0.65;
const MAX = 1.8;

const distance = (touches) => Math.hypot(touches[0].clientX - touches[1].clientX, touches[0].clientY - touches[1].clientY);

export function clampZoom(scale) {
  return Math.min(MAX, Math.max(MIN, scale));
}

export function installPinchZoom(element) {
  let scale = 1;
  let start = null;
  element.addEventListener('touchstart', (event) => {
    if (event.touches.length === 2) start = { distance: distance(event.touches), scale };
  }, { passive: true });
  element.addEventListener('touchmove', (event) => {
    if (!start || event.touches.length !== 2 || !start.distance) return;
    const next = clampZoom(start.scale * (distance(event.touches) / start.distance));
    // Tiny changes are ignored, so that resting fingers do not redraw the list.
    if (Math.abs(next - scale) < 0.01) return;
    scale = next;
    element.style.zoom = String(scale);
  }, { passive: true });
  element.addEventListener('touchend', (event) => {
    if (event.touches.length < 2) start = null;
  });
}
