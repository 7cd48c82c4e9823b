// Slow operations: the button shows a busy text and stays disabled until its status line reports
// a result. A second click is ignored; a declined confirmation restores the button at once.
import { setStatus } from './status-line.js';
import { PAGE_EVENTS } from '../page-events.js';

const busyButtons = new Set();

function restore(button) {
  if (!busyButtons.has(button)) return;
  busyButtons.delete(button);
  button.disabled = false;
  button.textContent = button.dataset.idleText ?? button.textContent;
  delete button.dataset.busy;
}

// Runs operation() with the button busy. confirmText, when given, is asked first.
export async function runBusy(button, statusLine, busyText, operation, { confirmText = null } = {}) {
  if (busyButtons.has(button)) return undefined;
  if (confirmText !== null && !globalThis.confirm(confirmText)) return undefined;
  busyButtons.add(button);
  button.dataset.idleText = button.textContent;
  button.dataset.busy = 'true';
  button.textContent = busyText;
  button.disabled = true;
  if (statusLine) {
    setStatus(statusLine, busyText, 'neutral');
    // The button comes back when the status line shows a result other than the busy text.
    const onStatus = (event) => {
      if (event.detail.state !== 'neutral' && event.detail.text !== busyText) {
        statusLine.removeEventListener(PAGE_EVENTS.status, onStatus);
        restore(button);
      }
    };
    statusLine.addEventListener(PAGE_EVENTS.status, onStatus);
  }
  try {
    return await operation();
  } finally {
    // An operation that ends without reporting (or by failing) never leaves the button stuck.
    restore(button);
  }
}

export function restoreAllBusyButtons() {
  for (const button of [...busyButtons]) restore(button);
}

globalThis.addEventListener?.(PAGE_EVENTS.driveMasterError, restoreAllBusyButtons);
