// Signing in to Google through the host and what follows it: the Quarnel folder bound, the user
// told on the status line, the page told by events. Also the sign-out, the reset of the folder
// binding, the one automatic restore of a page's life and the pick of a shared file.
import { message } from '../i18n/index.js';
import { PAGE_EVENTS, START_MARKS } from '../page-events.js';
import { BINDING_NOTES } from './root-binding.js';

// A host message in the user's language (the host speaks German).
const hostText = (error) => message(String(error?.message ?? error ?? ''));

// context: { host, state, config() → { configured, clientId }, bind(preferredId) → { folder, note },
//   dispatch(name, detail), report(lines, tone), language(), hasHost(), isDriveMaster() }
export function createSignIn(context) {
  const { host, state, config, bind, dispatch, report, language, hasHost, isDriveMaster } = context;
  let signingIn = null;
  let restoring = null;

  // Steps shared by the sign-in and the restore once the host gave a token.
  async function connectWith(reply, { restored, preferredId }) {
    state.connect(reply);
    state.removeLegacyProfile();
    const { folder, note } = await bind(preferredId);
    state.bindRoot(folder.id);
    state.storeRootId(folder.id);
    const lines = [
      message(restored ? 'drive.status.restored' : 'drive.status.connected'),
      message('drive.status.folder', { name: folder.name ?? '', id: folder.id }),
      message('drive.status.binding', { note: message(BINDING_NOTES[note]) }),
    ];
    // The host could not keep the sign-in (no keyring): it lasts until the program ends.
    if (reply?.stored === false) lines.push(message('drive.status.notKept'));
    report(lines, 'ok');
    if (restored) globalThis.performance?.mark(START_MARKS.driveRestored);
    dispatch(PAGE_EVENTS.driveConnected, { profile: null, folder, restored });
    return state.connection();
  }

  // The connect button, and other features that need Drive: clientId and folderId are what the
  // user typed in the advanced setup (absent: the stored values). Returns the connection; a
  // failure leaves the session disconnected and throws the German message.
  function authorize({ clientId: typedClientId, folderId: typedFolderId } = {}) {
    signingIn ??= (async () => {
      const { configured, clientId: builtIn } = await config();
      const clientId = configured ? builtIn : String(typedClientId ?? state.storedClientId()).trim();
      if (!clientId) {
        const text = message('drive.enterClientId');
        report([text], 'error');
        throw new Error(text);
      }
      try {
        state.storeClientId(clientId);
        const folderId = String(typedFolderId ?? '').trim();
        if (folderId) state.storeRootId(folderId);
        report([message('drive.status.opening')], 'neutral');
        const reply = await host.googleOauthLogin({ clientId: configured ? null : clientId, language: language() });
        report([message('drive.status.checking')], 'neutral');
        return await connectWith(reply, { restored: false, preferredId: folderId || state.storedRootId() });
      } catch (error) {
        state.clear();
        report([message('drive.status.failed', { message: hostText(error) })], 'error');
        dispatch(PAGE_EVENTS.driveAuthFailed, { message: String(error?.message ?? error), manual: true });
        throw error;
      }
    })().finally(() => {
      signingIn = null;
    });
    return signingIn;
  }

  // "Trennen": the host forgets the sign-in (a failure there changes nothing for the page); the
  // stored folder id stays, so that the next sign-in binds the same folder.
  async function logout() {
    try {
      await host.googleOauthLogout();
    } catch {
      // The page is disconnected either way.
    }
    state.clear();
    state.removeLegacyProfile();
    report([message('drive.status.disconnected')], 'neutral');
    dispatch(PAGE_EVENTS.driveDisconnected, {});
    return state.connection();
  }

  // "Ordnerbindung zurücksetzen": the next connection looks for the folder anew.
  function resetFolderBinding() {
    state.forgetStoredRootId();
    state.forgetRoot();
    report([message('drive.status.bindingReset')], 'neutral');
    return state.connection();
  }

  // The restore at start, once per page life (later calls get the same answer): true when the
  // session is connected. In the local master the host is not asked at all.
  function restoreForStartup() {
    restoring ??= (async () => {
      if (!hasHost()) return false;
      state.removeLegacyProfile();
      if (!isDriveMaster()) {
        state.clear();
        report([message('drive.status.localActive')], 'neutral');
        return false;
      }
      globalThis.performance?.mark(START_MARKS.driveRestoreStart);
      const { configured } = await config();
      const clientId = configured ? null : state.storedClientId();
      if (!configured && !clientId) {
        const text = message('drive.clientIdMissing');
        report([message('drive.status.failed', { message: text })], 'error');
        dispatch(PAGE_EVENTS.driveAuthFailed, { message: text, restore: true });
        return false;
      }
      try {
        report([message('drive.status.restoring')], 'neutral');
        const reply = await host.googleOauthRestore({ clientId });
        await connectWith(reply, { restored: true, preferredId: state.storedRootId() });
        return true;
      } catch (error) {
        state.clear();
        report([message('drive.status.restoreFailed')], 'error');
        dispatch(PAGE_EVENTS.driveAuthFailed, { message: String(error?.message ?? error), restore: true });
        return false;
      }
    })();
    return restoring;
  }

  // One shared spreadsheet chosen in Google's picker; its token becomes the session's. Returns
  // { fileId, connection }.
  async function pickSharedFile() {
    if (!hasHost()) throw new Error(message('drive.pickerUnavailable'));
    const { configured } = await config();
    const clientId = configured ? null : state.storedClientId() || null;
    const reply = await host.googleOauthPickSharedFile({ clientId, language: language() });
    const ids = String(reply?.pickedFileIds ?? '').split(',').map((id) => id.trim()).filter(Boolean);
    if (ids.length !== 1) throw new Error(message('drive.pickOne'));
    if (state.token) state.renew(reply);
    else state.connect(reply);
    state.removeLegacyProfile();
    return { fileId: ids[0], connection: state.connection() };
  }

  return { authorize, logout, resetFolderBinding, restoreForStartup, pickSharedFile };
}
