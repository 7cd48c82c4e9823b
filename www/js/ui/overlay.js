// Layers over the page (the picture viewer, the symbol picker): they close on a click beside
// their content, on Escape before anything below reacts, and through their close button.
import { message } from '../i18n/index.js';

// Shows the backdrop element over the page; returns the function that closes it.
export function showOverlay(backdrop, { onClose = () => {} } = {}) {
  backdrop.dataset.i18nSkip = '';
  let closed = false;
  const onKey = (event) => {
    if (event.key !== 'Escape') return;
    event.stopPropagation();
    close();
  };
  function close() {
    if (closed) return;
    closed = true;
    backdrop.remove();
    document.removeEventListener('keydown', onKey, true);
    onClose();
  }
  backdrop.addEventListener('click', (event) => {
    if (event.target === backdrop) close();
  });
  document.addEventListener('keydown', onKey, true);
  document.body.append(backdrop);
  return close;
}

// The round "×" button, named "Schließen".
export function closeButton(className, onClick) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = className;
  button.textContent = '×';
  button.setAttribute('aria-label', message('common.close'));
  button.addEventListener('click', onClick);
  return button;
}

// An element that screen readers announce as a modal dialog with the given name.
export function dialogElement(className, label) {
  const element = document.createElement('div');
  element.className = className;
  element.setAttribute('role', 'dialog');
  element.setAttribute('aria-modal', 'true');
  element.setAttribute('aria-label', label);
  return element;
}
