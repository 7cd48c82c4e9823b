// A picture shown large over the page; a click anywhere or Escape closes it.
import { message } from '../i18n/message.js';

let open = null;

export function closeLightbox() {
  if (!open) return;
  open.element.remove();
  URL.revokeObjectURL(open.url);
  document.removeEventListener('keydown', open.onKey);
  open = null;
}

export function showLightbox(blob, description = '') {
  closeLightbox();
  const url = URL.createObjectURL(blob);
  const element = document.createElement('div');
  element.className = 'lightbox';
  element.setAttribute('role', 'dialog');
  element.setAttribute('aria-modal', 'true');
  element.dataset.i18nSkip = '';
  const image = document.createElement('img');
  image.src = url;
  image.alt = description;
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'lightbox__close';
  close.textContent = '×';
  close.setAttribute('aria-label', message('common.close'));
  element.append(image, close);
  element.addEventListener('click', closeLightbox);
  const onKey = (event) => {
    if (event.key === 'Escape') closeLightbox();
  };
  document.addEventListener('keydown', onKey);
  document.body.append(element);
  open = { element, url, onKey };
  close.focus();
}
