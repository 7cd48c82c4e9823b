// The device's current position, for the editor and the manual form, with its status texts.
import { message } from '../i18n/index.js';
import { formatCoordinate } from '../records/index.js';
import { setStatus } from '../ui/index.js';

// Asks for the position and reports in the status line; resolves {latitude, longitude,
// accuracy} or null.
export function takeDevicePosition(statusLine, geolocation = globalThis.navigator?.geolocation) {
  if (!geolocation?.getCurrentPosition) {
    setStatus(statusLine, message('location.unsupported'), 'error');
    return Promise.resolve(null);
  }
  setStatus(statusLine, message('location.pending'));
  return new Promise((resolve) => {
    geolocation.getCurrentPosition(
      (position) => {
        const { latitude, longitude, accuracy } = position.coords;
        setStatus(statusLine, message('location.taken', { meters: Math.round(accuracy ?? 0) }), 'ok');
        resolve({ latitude, longitude, accuracy });
      },
      (error) => {
        const reason = error?.message || message('location.noPermission');
        setStatus(statusLine, message('location.failed', { reason }), 'error');
        resolve(null);
      },
      { enableHighAccuracy: true, timeout: 15000, maximumAge: 30000 },
    );
  });
}

// A "use the current position" button that fills two coordinate fields.
export function installLocateButton(button, statusLine, latitudeInput, longitudeInput) {
  button.addEventListener('click', async () => {
    const position = await takeDevicePosition(statusLine);
    if (!position) return;
    latitudeInput.value = formatCoordinate(position.latitude);
    longitudeInput.value = formatCoordinate(position.longitude);
    // A map beside the fields follows them.
    longitudeInput.dispatchEvent(new Event('change', { bubbles: true }));
  });
}
