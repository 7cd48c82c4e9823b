// Status lines: one text in the state neutral, "ok" or "error".
import { PAGE_EVENTS } from '../page-events.js';

const STATES = ['neutral', 'ok', 'error'];

export function setStatus(element, text, state = 'neutral') {
  if (!element) return;
  element.textContent = text ?? '';
  element.dataset.state = STATES.includes(state) ? state : 'neutral';
  element.dispatchEvent(new CustomEvent(PAGE_EVENTS.status, { detail: { text: element.textContent, state: element.dataset.state } }));
}
