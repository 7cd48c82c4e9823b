// After a change the store has taken, its announcement updates the shared data and the views
// that show the changed records. When only that update fails, the user is told what was stored
// and that the display lags behind, never that the change failed (which would invite a second,
// duplicate attempt).
import { message } from '../i18n/index.js';
import { changesSettled } from './app-state.js';
import { logText } from '../records/index.js';

export const errorText = (error) => error?.message ?? String(error);

// The text to show once the store has done doneText's work and the refresh has run (or failed).
export function storedText(doneText, refreshError = null) {
  return refreshError === null ? doneText : message('common.doneNotRefreshed', { done: doneText, error: errorText(refreshError) });
}

// Runs the refresh (by default: wait until the announced changes are shown); returns its
// failure, or null.
export async function refreshViews(refresh = changesSettled) {
  try {
    await refresh();
    return null;
  } catch (error) {
    console.error('[Anzeige] Aktualisierung nach einer gespeicherten Änderung fehlgeschlagen:', logText(error));
    return error ?? new Error(String(error));
  }
}
