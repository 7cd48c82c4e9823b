// After a change the store has taken, the shared data is reloaded and the views redrawn. When
// only that refresh fails, the user is told what was stored and that the display lags behind,
// never that the change failed (which would invite a second, duplicate attempt).
import { message } from '../i18n/message.js';
import { refreshState, renderAll } from '../shell/app-state.js';

export const errorText = (error) => error?.message ?? String(error);

// The text to show once the store has done doneText's work and the refresh has run (or failed).
export function storedText(doneText, refreshError = null) {
  return refreshError === null ? doneText : message('common.doneNotRefreshed', { done: doneText, error: errorText(refreshError) });
}

export async function refreshAll() {
  await refreshState();
  await renderAll();
}

// Runs the refresh (by default reload and redraw everything); returns its failure, or null.
export async function refreshViews(refresh = refreshAll) {
  try {
    await refresh();
    return null;
  } catch (error) {
    console.error('[Anzeige] Aktualisierung nach einer gespeicherten Änderung fehlgeschlagen:', error);
    return error ?? new Error(String(error));
  }
}
