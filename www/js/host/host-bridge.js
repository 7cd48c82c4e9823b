import { message } from '../i18n/index.js';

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

// The web channel drops a message nested deeper than its JSON reader allows (about 1,000
// levels), so the call would never be answered. Command arguments are flat; this is ample.
export const ARGUMENT_DEPTH_LIMIT = 100;

// The catalogue key of the reason the channel cannot carry these arguments, or null. JSON has no
// BigInt and no cycles; a value shared by two branches is fine.
export function argumentProblem(args) {
  const ancestors = new Set();
  const visit = (value, depth) => {
    if (typeof value === 'bigint') return 'host.argumentsBigInt';
    if (value === null || typeof value !== 'object') return null;
    if (ancestors.has(value)) return 'host.argumentsCyclic';
    if (depth > ARGUMENT_DEPTH_LIMIT) return 'host.argumentsTooDeep';
    ancestors.add(value);
    for (const item of Object.values(value)) {
      const problem = visit(item, depth + 1);
      if (problem) return problem;
    }
    ancestors.delete(value);
    return null;
  };
  return visit(args, 1);
}

// How long the page waits for an answer before it gives up. Well above each command's own
// limits: the sign-in waits up to 180 s for the browser, 60 s for the token and may meet the
// keyring's unlock prompt; requests end after 30 s at most, the rest is local work.
const SIGN_IN_BOUND_MS = 10 * 60_000;
const COMMAND_BOUND_MS = 2 * 60_000;

export function answerBound(name) {
  return String(name).startsWith('google_oauth_') ? SIGN_IN_BOUND_MS : COMMAND_BOUND_MS;
}

// Calls a host command. Rejects with the host's German message as an Error.
export async function invokeHost(name, args = {}) {
  const bridge = internals();
  if (!bridge) throw new Error(message('host.unavailable'));
  const problem = argumentProblem(args);
  if (problem) throw new Error(message(problem, { name, limit: ARGUMENT_DEPTH_LIMIT }));
  const bound = answerBound(name);
  let timer;
  const deadline = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(message('host.noAnswer', { name, minutes: bound / 60_000 }))), bound);
  });
  try {
    return await Promise.race([bridge.invoke(name, args), deadline]);
  } catch (reason) {
    throw new Error(typeof reason === 'string' ? reason : String(reason && reason.message ? reason.message : reason));
  } finally {
    clearTimeout(timer);
  }
}
