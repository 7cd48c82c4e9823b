// Status lines: one text in the state neutral, "ok" or "error".
const STATES = ['neutral', 'ok', 'error'];

export function setStatus(element, text, state = 'neutral') {
  if (!element) return;
  element.textContent = text ?? '';
  element.dataset.state = STATES.includes(state) ? state : 'neutral';
  element.dispatchEvent(new CustomEvent('quarnel:status', { detail: { text: element.textContent, state: element.dataset.state } }));
}
