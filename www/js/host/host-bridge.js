import { message } from '../i18n/message.js';

// The desktop host's command bridge. Its presence (an object with an invoke operation) is how
// the page knows it runs in the desktop program; the platform is then "windows".

function internals() {
  const bridge = globalThis.__HOST_INTERNALS__;
  return bridge && typeof bridge.invoke === 'function' ? bridge : null;
}

export function hasDesktopHost() {
  return internals() !== null;
}

export function platformName() {
  return hasDesktopHost() ? 'windows' : 'web';
}

// Calls a host command. Rejects with the host's German message as an Error.
export async function invokeHost(name, args = {}) {
  const bridge = internals();
  if (!bridge) throw new Error(message('host.unavailable'));
  try {
    return await bridge.invoke(name, args);
  } catch (reason) {
    throw new Error(typeof reason === 'string' ? reason : String(reason && reason.message ? reason.message : reason));
  }
}

// The read-only configuration the host injects before the page's scripts run.
export function hostConfig() {
  return globalThis.__QUARNEL_CONFIG__ || Object.freeze({});
}
