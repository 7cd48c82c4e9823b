// Google sign-in through the real executable: a stand-in browser plays the consent page and a
// loopback token endpoint plays Google. Runs inside a private Secret Service (with-keyring.sh).
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { startTokenServer } from '../fakes/oauth-token-server.mjs';
import { dataFolder, invoke, launchHost, makeHome, removeHome, withHost } from '../support/host-launcher.mjs';
import { waitFor } from '../support/wait.mjs';

const CLIENT_ID = 'quarnel-test.apps.googleusercontent.com';
const CLIENT_SECRET = 'GOCSPX-test-secret-0123456789abcdefgh';
const CONSENT_BROWSER = fileURLToPath(new URL('../fakes/consent-browser.mjs', import.meta.url));
const GERMAN_OK = 'Quarnel wurde mit Google Drive verbunden. Dieses Browserfenster kann geschlossen werden.';
const GERMAN_FAIL = 'Google-Drive-Anmeldung konnte nicht abgeschlossen werden. Bitte zu Quarnel zurückkehren.';
const ENGLISH_OK = 'Quarnel was connected to Google Drive. You may close this browser window.';

let tokens;
before(async () => {
  tokens = await startTokenServer({ clientId: CLIENT_ID, clientSecret: CLIENT_SECRET });
});
after(async () => {
  await tokens?.close();
});

function signInEnvironment(home, extra = {}) {
  return {
    QUARNEL_OAUTH_AUTH_ENDPOINT: 'http://127.0.0.1:9/o/oauth2/v2/auth',
    QUARNEL_OAUTH_TOKEN_ENDPOINT: tokens.url,
    QUARNEL_OAUTH_CLIENT_ID: CLIENT_ID,
    QUARNEL_OAUTH_CLIENT_SECRET: CLIENT_SECRET,
    QUARNEL_BROWSER: CONSENT_BROWSER,
    QUARNEL_CONSENT_PLAN: join(home, 'plan.json'),
    ...extra,
  };
}

// Runs one interactive flow with the given consent plan; returns the command's outcome and what
// the stand-in browser saw.
async function consent(host, plan, command = 'google_oauth_login', args = { clientId: null, language: 'de' }) {
  const recordFile = join(host.home, 'consent.log');
  const lines = () => (existsSync(recordFile) ? readFileSync(recordFile, 'utf8').split('\n').filter(Boolean) : []);
  const before = lines().length;
  writeFileSync(join(host.home, 'plan.json'), JSON.stringify({ record: recordFile, ...plan }));
  const outcome = await invoke(host.page, command, args);
  const line = await waitFor(() => lines()[before], 'the consent stand-in');
  return { outcome, seen: JSON.parse(line) };
}

const signInFile = (home) => join(dataFolder(home), 'google-drive-oauth.json');

describe('interactive sign-in', () => {
  let host;
  before(async () => {
    const home = makeHome();
    host = await launchHost({ home, env: signInEnvironment(home) });
  });
  after(async () => {
    await host?.stop();
    if (host) removeHome(host.home);
  });

  test('the build reports its client id', async () => {
    assert.deepEqual(await invoke(host.page, 'google_oauth_config', {}), {
      ok: true,
      value: { clientId: CLIENT_ID, configured: true },
    });
  });

  test('a granted consent returns a token and keeps only the protected refresh token', async () => {
    const tokenCalls = tokens.requests.length;
    const { outcome, seen } = await consent(host, { mode: 'grant' });
    assert.deepEqual(outcome, { ok: true, value: { accessToken: outcome.value.accessToken, expiresIn: 3599 } });
    assert.match(outcome.value.accessToken, /^ya29\.access-\d+$/);

    const url = new URL(seen.authorizationUrl);
    assert.deepEqual([...url.searchParams.keys()], ['client_id', 'redirect_uri', 'response_type', 'scope', 'code_challenge',
      'code_challenge_method', 'state', 'access_type', 'prompt']);
    assert.equal(url.searchParams.get('client_id'), CLIENT_ID);
    assert.equal(url.searchParams.get('scope'), 'https://www.googleapis.com/auth/drive.file');
    assert.match(url.searchParams.get('redirect_uri'), /^http:\/\/127\.0\.0\.1:\d+$/);
    assert.match(url.searchParams.get('state'), /^[A-Za-z0-9]{40}$/);
    assert.equal(seen.answer.status, 200);
    assert.equal(seen.answer.contentType, 'text/html; charset=utf-8');
    assert.ok(seen.answer.body.includes(GERMAN_OK));

    const exchange = tokens.requests[tokenCalls];
    assert.equal(exchange.contentType, 'application/x-www-form-urlencoded');
    assert.equal(exchange.form.grant_type, 'authorization_code');
    assert.match(exchange.form.code_verifier, /^[A-Za-z0-9]{96}$/);
    assert.equal(exchange.form.redirect_uri, url.searchParams.get('redirect_uri'));

    const file = readFileSync(signInFile(host.home), 'utf8');
    const stored = JSON.parse(file);
    assert.equal(file, JSON.stringify(stored, null, 2), 'two-space indentation, no trailing newline');
    assert.equal(stored.clientId, CLIENT_ID);
    assert.match(stored.refreshToken, /^[A-Za-z0-9+/]+=*$/);
    const protectedBytes = Buffer.from(stored.refreshToken, 'base64').toString('latin1');
    assert.ok(!file.includes('1//refresh') && !protectedBytes.includes('1//refresh'),
      'the refresh token is never written in the clear, not even as plain Base64');
  });

  test('refusals and broken callbacks end the flow and leave the stored sign-in alone', async () => {
    const storedBefore = readFileSync(signInFile(host.home), 'utf8');
    const cases = [
      [{ mode: 'deny' }, 'Google-Anmeldung abgebrochen: access_denied', GERMAN_FAIL],
      [{ mode: 'wrong-state' }, 'OAuth-State stimmt nicht überein.', GERMAN_FAIL],
      [{ mode: 'no-code' }, 'Google hat keinen Autorisierungscode geliefert.', GERMAN_FAIL],
      [{ mode: 'garbage' }, 'Ungültige OAuth-Antwort.', null],
    ];
    for (const [plan, message, page] of cases) {
      const tokenCalls = tokens.requests.length;
      const { outcome, seen } = await consent(host, plan);
      assert.deepEqual(outcome, { ok: false, error: message, type: 'string' }, plan.mode);
      if (page) assert.ok(seen.answer.body.includes(page), plan.mode);
      assert.equal(tokens.requests.length, tokenCalls, `${plan.mode}: no token request`);
    }
    assert.equal(readFileSync(signInFile(host.home), 'utf8'), storedBefore);
  });

  test('the browser page is English only for the language "en"', async () => {
    const cases = [[' EN ', ENGLISH_OK], ['en', ENGLISH_OK], ['en-US', GERMAN_OK], ['de', GERMAN_OK]];
    for (const [language, text] of cases) {
      // Empty speculative connections before the callback must not end the wait.
      const { outcome, seen } = await consent(host, { mode: 'grant', speculative: true }, 'google_oauth_login',
        { clientId: null, language });
      assert.equal(outcome.ok, true, language);
      assert.ok(seen.answer.body.includes(text), language);
    }
  });

  test('the picker grants exactly one spreadsheet', async () => {
    const picked = await consent(host, { mode: 'grant', pickedFileIds: 'sheet-1,' }, 'google_oauth_pick_shared_file',
      { clientId: null, language: 'de' });
    assert.equal(picked.outcome.ok, true);
    assert.equal(picked.outcome.value.pickedFileIds, 'sheet-1,');
    const url = new URL(picked.seen.authorizationUrl);
    assert.deepEqual([...url.searchParams.entries()].slice(-4), [['trigger_onepick', 'true'], ['allow_multiple', 'false'],
      ['allow_folder_selection', 'false'], ['mimetypes', 'application/vnd.google-apps.spreadsheet']]);

    const tokenCalls = tokens.requests.length;
    const two = await consent(host, { mode: 'grant', pickedFileIds: 'sheet-1,sheet-2' }, 'google_oauth_pick_shared_file',
      { clientId: null, language: 'de' });
    assert.equal(two.outcome.error, 'Bitte genau eine Freigabe im Google Picker auswählen.');
    assert.equal(tokens.requests.length, tokenCalls);
  });

  test('a configured build ignores a client id typed by the user', async () => {
    const { seen } = await consent(host, { mode: 'grant' }, 'google_oauth_login', { clientId: 'typed.apps', language: 'de' });
    assert.equal(new URL(seen.authorizationUrl).searchParams.get('client_id'), CLIENT_ID);
  });

  test('token replies: no expires_in, no refresh token, errors without secrets', async () => {
    tokens.queue({ status: 200, body: { access_token: 'ya29.short' } });
    const kept = await consent(host, { mode: 'grant' });
    assert.deepEqual(kept.outcome, { ok: true, value: { accessToken: 'ya29.short', expiresIn: 3600 } });

    tokens.queue({ status: 400, body: `{"error":"invalid_client","echo":"${CLIENT_SECRET}"}` });
    const refused = await consent(host, { mode: 'grant' });
    assert.equal(refused.outcome.error, 'Google OAuth Token-Fehler 400: {"error":"invalid_client","echo":"[entfernt]"}');
  });

  test('logout twice, after which nothing can be restored', async () => {
    for (let i = 0; i < 2; i += 1) assert.deepEqual(await invoke(host.page, 'google_oauth_logout'), { ok: true, value: null });
    assert.equal(existsSync(signInFile(host.home)), false);
    assert.equal((await invoke(host.page, 'google_oauth_restore', { clientId: null })).error,
      'Keine gespeicherte Google-Anmeldung vorhanden.');
    tokens.queue({ status: 200, body: { access_token: 'ya29.without-refresh', expires_in: 10 } });
    const login = await consent(host, { mode: 'grant' });
    assert.equal(login.outcome.error, 'Keine gespeicherte Google-Anmeldung vorhanden.');
  });
});

test('a stored sign-in is restored after a restart without a browser', async () => {
  const home = makeHome();
  try {
    const first = await launchHost({ home, env: signInEnvironment(home) });
    const { outcome } = await consent(first, { mode: 'grant' });
    assert.equal(outcome.ok, true);
    await first.stop();

    const consentLog = join(home, 'consent.log');
    const consents = readFileSync(consentLog, 'utf8');
    const second = await launchHost({ home, env: signInEnvironment(home) });
    try {
      const tokenCalls = tokens.requests.length;
      const restored = await invoke(second.page, 'google_oauth_restore', { clientId: null });
      assert.equal(restored.ok, true, restored.error);
      assert.equal(restored.value.expiresIn, 3599);
      const refresh = tokens.requests[tokenCalls].form;
      assert.equal(refresh.grant_type, 'refresh_token');
      assert.ok(tokens.refreshTokens.has(refresh.refresh_token), 'the unprotected token reaches Google');
      assert.equal(readFileSync(consentLog, 'utf8'), consents, 'no browser was started');
      assert.deepEqual(await invoke(second.page, 'google_oauth_logout'), { ok: true, value: null });
      assert.equal(existsSync(signInFile(home)), false);
      assert.equal((await invoke(second.page, 'google_oauth_restore', { clientId: null })).error,
        'Keine gespeicherte Google-Anmeldung vorhanden.');
    } finally {
      await second.stop();
    }

    // A build without its own client id uses the page's; a stored sign-in of another id is refused
    // without asking Google.
    writeFileSync(signInFile(home), JSON.stringify({ clientId: CLIENT_ID, refreshToken: [...tokens.refreshTokens][0] }));
    const third = await launchHost({ home, env: signInEnvironment(home, { QUARNEL_OAUTH_CLIENT_ID: '' }) });
    try {
      const tokenCalls = tokens.requests.length;
      const cases = [
        [{ clientId: 'other.apps' }, 'Gespeicherte Google-Anmeldung gehört zu einer anderen Desktop-Client-ID.'],
        [{ clientId: null }, 'Google Desktop-Client-ID fehlt im Windows-Build.'],
        [{ clientId: '   ' }, 'Google Desktop-Client-ID fehlt im Windows-Build.'],
      ];
      for (const [args, message] of cases) {
        assert.equal((await invoke(third.page, 'google_oauth_restore', args)).error, message, JSON.stringify(args));
      }
      assert.equal(tokens.requests.length, tokenCalls);
      assert.equal((await invoke(third.page, 'google_oauth_restore', { clientId: ` ${CLIENT_ID} ` })).ok, true);
    } finally {
      await third.stop();
    }
  } finally {
    removeHome(home);
  }
});

test('a plain token in the file is used as it is; a build without secret refuses', async () => {
  const home = makeHome();
  try {
    tokens.refreshTokens.add('1//plain-token');
    const first = await launchHost({ home, env: signInEnvironment(home) });
    writeFileSync(signInFile(home), JSON.stringify({ clientId: CLIENT_ID, refreshToken: '1//plain-token' }));
    const tokenCalls = tokens.requests.length;
    assert.equal((await invoke(first.page, 'google_oauth_restore', { clientId: null })).ok, true);
    assert.equal(tokens.requests[tokenCalls].form.refresh_token, '1//plain-token');
    writeFileSync(signInFile(home), '{"clientId": 1}');
    assert.equal((await invoke(first.page, 'google_oauth_restore', { clientId: null })).error,
      'Gespeicherte Google-Anmeldung ist veraltet. Bitte Google Drive neu verbinden.');
    await first.stop();

    const unset = await launchHost({ home, env: signInEnvironment(home, { QUARNEL_OAUTH_CLIENT_SECRET: '' }) });
    try {
      assert.deepEqual((await invoke(unset.page, 'google_oauth_config')).value, { clientId: CLIENT_ID, configured: false });
      assert.equal((await invoke(unset.page, 'google_oauth_login', { clientId: null, language: 'de' })).error,
        'Google Desktop-Client-Secret fehlt im Windows-Build.');
    } finally {
      await unset.stop();
    }
  } finally {
    removeHome(home);
  }
});

test('without a Secret Service the sign-in works for this run but is not stored', async () => {
  const env = (home) => signInEnvironment(home, { DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'no-bus')}` });
  await withHost({ env }, async (host) => {
    const { outcome } = await consent(host, { mode: 'grant' });
    assert.equal(outcome.ok, true);
    assert.equal(outcome.value.stored, false);
    assert.equal(existsSync(signInFile(host.home)), false);
  });
});

test('closing the program during a sign-in ends it at once and in order', async () => {
  const home = makeHome();
  try {
    const host = await launchHost({ home, env: signInEnvironment(home) });
    const recordFile = join(home, 'consent.log');
    writeFileSync(join(home, 'plan.json'), JSON.stringify({ record: recordFile, mode: 'walk-away' }));
    await host.page.evaluate(() => {
      window.__HOST_INTERNALS__.invoke('google_oauth_login', { clientId: null, language: 'de' });
    });
    await waitFor(() => existsSync(recordFile), 'the consent page');
    // Without the cut the program would wait for the 180-second sign-in and be killed.
    assert.deepEqual(await host.stop('SIGTERM'), { code: 0, signal: null });
  } finally {
    removeHome(home);
  }
});
