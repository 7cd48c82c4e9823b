// The page's Google Drive session, made from what it needs so that it runs in Node as in the page:
// the host's sign-in commands, fetch, a clock, a key-value store, the API addresses and the event
// dispatch. Everything that talks to Drive or Sheets takes its token and the Quarnel folder here.
import { message } from '../i18n/index.js';
import { createGoogleRequest } from './google-request.js';
import { bindRootFolder } from './root-binding.js';
import { createSessionState } from './session-state.js';
import { createSignIn } from './sign-in.js';

export const DEFAULT_BASES = Object.freeze({ drive: 'https://www.googleapis.com', sheets: 'https://sheets.googleapis.com' });

// An address left out is Google's own; one given empty stays empty, so nothing is sent.
const trimBase = (base, fallback) => String(base ?? fallback).trim().replace(/\/+$/, '');

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// host: { googleOauthConfig, googleOauthLogin, googleOauthRestore, googleOauthLogout,
//   googleOauthPickSharedFile }; dispatch(name, detail); language() → the interface language;
// hasHost() → whether the desktop host is there; isDriveMaster() → whether Drive is the data store.
export function createDriveSession({
  host, fetch, now = Date.now, sleep = wait, random = Math.random, storage, bases = {},
  dispatch = () => {}, language = () => 'de', hasHost = () => true, isDriveMaster = () => false,
}) {
  const drive = trimBase(bases.drive, DEFAULT_BASES.drive);
  const sheets = trimBase(bases.sheets, DEFAULT_BASES.sheets);
  const state = createSessionState({ now, storage });
  const listeners = new Set();
  let status = { lines: [], tone: 'neutral' };

  function report(lines, tone) {
    status = { lines, tone };
    for (const listener of listeners) {
      try {
        listener({ status, connection: state.connection() });
      } catch (error) {
        console.error('[Drive] Statusanzeige fehlgeschlagen:', error);
      }
    }
  }

  // The build's OAuth setup, asked once per page life; a failing call counts as none configured.
  let configAnswer = null;
  function config() {
    configAnswer ??= Promise.resolve()
      .then(() => host.googleOauthConfig())
      .then((answer) => ({ configured: Boolean(answer?.configured), clientId: String(answer?.clientId ?? '').trim() }))
      .catch(() => ({ configured: false, clientId: '' }))
      .then((answer) => {
        if (answer.configured && answer.clientId) state.storeClientId(answer.clientId);
        return answer;
      });
    return configAnswer;
  }

  // One renewal at a time: every request that needs a token meanwhile waits for the same one.
  let renewal = null;
  function renew() {
    renewal ??= (async () => {
      const generation = state.generation;
      const clientId = state.storedClientId();
      if (!clientId) throw new Error(message('drive.clientIdMissing'));
      const reply = await host.googleOauthRestore({ clientId });
      state.removeLegacyProfile();
      if (state.generation !== generation) {
        // Signed out or in again meanwhile: this token belongs to no current connection.
        if (state.tokenUsable()) return state.token;
        throw new Error(message('drive.notConnected'));
      }
      state.renew(reply);
      return state.token;
    })().finally(() => {
      renewal = null;
    });
    return renewal;
  }

  const tokens = {
    current: async () => (state.tokenUsable() ? state.token : renew()),
    refused: (token) => state.dropToken(token),
  };

  const request = createGoogleRequest({ fetch, now, sleep, random, tokens, allowedBases: [drive, sheets] });

  const bind = (preferredId) => bindRootFolder({
    request, driveBase: drive, preferredId, forgetStoredId: () => state.forgetStoredRootId(),
  });

  const signIn = createSignIn({ host, state, config, bind, dispatch, report, language, hasHost, isDriveMaster });

  return {
    bases: Object.freeze({ drive, sheets }),
    // The connection view: connected, accessToken, profile (null), rootFolderId, scope, expiresAt.
    connection: () => state.connection(),
    request,
    oauthConfig: config,
    ...signIn,
    // Renews a held token that has a minute or less left; nothing while disconnected.
    async ensureFreshToken() {
      if (state.token && !state.tokenUsable()) await renew();
      return state.connection();
    },
    // What the advanced setup shows: the stored client id and folder id.
    storedSetup: () => ({ clientId: state.storedClientId(), folderId: state.storedRootId() }),
    // The status line: { lines, tone } with tone 'neutral', 'ok' or 'error'.
    status: () => status,
    // listener({ status, connection }) after every change of the status line; returns the undo.
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
