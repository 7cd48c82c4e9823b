// The host's outside requests through the real executable, against HTTPS stand-ins for the
// geoportal and the vendor's web host that only this run's test CA vouches for.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { startHttpsService } from '../fakes/https-service.mjs';
import { makeTestCertificates } from '../fakes/test-ca.mjs';
import { invoke, launchHost, makeHome, removeHome, withHost } from '../support/host-launcher.mjs';
import { waitFor } from '../support/wait.mjs';

const RECORD_URL = fileURLToPath(new URL('../support/record-url.sh', import.meta.url));
const MANIFEST_LIMIT = 131072;

// A JSON document of exactly the given length.
const jsonOfLength = (length) => {
  const frame = '{"pad":""}';
  return `{"pad":"${'x'.repeat(length - frame.length)}"}`;
};

let certificates;
let service;
let manifest = { status: 200, body: '{"version":"4.3.0"}' };
let appConfig = { status: 200, body: '{ "notice": "Hallo" }' };

before(async () => {
  certificates = makeTestCertificates();
  service = await startHttpsService(certificates, {
    '/wfs': () => ({ body: '{"type":"FeatureCollection","features":[]}' }),
    '/fehlt': () => ({ status: 404, headers: { 'Content-Type': 'text/html' }, body: '<html><body>Not Found</body></html>' }),
    '/weiter': () => ({ status: 302, headers: { Location: `https://localhost:${service.port}/wfs` } }),
    '/weg': () => ({ status: 302, headers: { Location: `https://127.0.0.1:${service.port}/geheim` } }),
    '/geheim': () => ({ body: '{"secret":true}' }),
    '/app-config.json': () => appConfig,
    '/windows-update.json': () => manifest,
    '/neu.json': () => ({ body: '{"version":"9.9.9"}' }),
    '/abgerissen': () => ({ body: '{"type":"FeatureCollection","features":[', cut: true }),
    '/umgezogen.json': () => ({ body: '{"notice":"umgezogen"}' }),
  });
});
after(async () => {
  await service?.close();
  if (certificates) rmSync(certificates.folder, { recursive: true, force: true });
});

describe('outside requests', () => {
  let host;
  let browserLog;
  before(async () => {
    const home = makeHome();
    browserLog = join(home, 'browser.log');
    host = await launchHost({
      home,
      env: {
        QUARNEL_GEOPORTAL_HOST: 'localhost',
        QUARNEL_VENDOR_BASE: `https://localhost:${service.port}`,
        QUARNEL_TEST_CA: certificates.caFile,
        QUARNEL_BROWSER: RECORD_URL,
        QUARNEL_BROWSER_LOG: browserLog,
      },
    });
  });
  after(async () => {
    await host?.stop();
    if (host) removeHome(host.home);
  });

  test('geoportal requests: JSON, HTML, blanks and the one allowed host', async () => {
    const base = `https://localhost:${service.port}`;
    const cases = [
      [`  ${base}/wfs?limit=5  `, { ok: true, value: { status: 200, data: { type: 'FeatureCollection', features: [] } } }],
      [`${base}/fehlt`, { ok: true, value: { status: 404, data: '<html><body>Not Found</body></html>' } }],
      [`${base}/weiter`, { ok: true, value: { status: 200, data: { type: 'FeatureCollection', features: [] } } }],
      [`http://localhost:${service.port}/wfs`, { ok: false, error: 'Nur HTTPS-Abfragen an das Geoportal Hessen sind erlaubt.' }],
      [`https://127.0.0.1:${service.port}/wfs`, { ok: false, error: 'Nur HTTPS-Abfragen an das Geoportal Hessen sind erlaubt.' }],
      [`https://sub.localhost:${service.port}/wfs`, { ok: false, error: 'Nur HTTPS-Abfragen an das Geoportal Hessen sind erlaubt.' }],
      ['nicht einmal eine URL', { ok: false, error: 'Ungültige Hessen-Geoportal-URL.' }],
    ];
    for (const [url, expected] of cases) {
      const outcome = await invoke(host.page, 'hessen_http_get', { url });
      delete outcome.type;
      assert.deepEqual(outcome, expected, url);
    }
    const wfs = service.requests.find((r) => r.url === '/wfs?limit=5');
    assert.equal(wfs.headers.accept, 'application/vnd.geo+json, application/geo+json, application/json');
    assert.equal(wfs.headers.cookie, undefined);
  });

  test('an answer cut off after its headers is a read failure, not a result', async () => {
    const geoportal = await invoke(host.page, 'hessen_http_get', { url: `https://localhost:${service.port}/abgerissen` });
    assert.equal(geoportal.ok, false, JSON.stringify(geoportal));
    const [, reason] = geoportal.error.match(/^Geoportal-Antwort konnte nicht gelesen werden: (.+)$/s) ?? [];
    assert.ok(reason, geoportal.error);

    const replies = [
      [{ status: 200, body: '{"notice": "Hal', cut: true }, 'load_app_config', `App-Konfiguration konnte nicht gelesen werden: ${reason}`],
      [{ status: 200, body: '{"version": "4.', cut: true }, 'windows_update_manifest', reason],
    ];
    for (const [reply, command, error] of replies) {
      appConfig = reply;
      manifest = reply;
      assert.deepEqual(await invoke(host.page, command), { ok: false, error, type: 'string' }, command);
    }
    appConfig = { status: 200, body: '{ "notice": "Hallo" }' };
    manifest = { status: 200, body: '{"version":"4.3.0"}' };
  });

  test('the configuration follows redirects, but the test CA vouches for loopback hosts only', async () => {
    const cases = [
      [`https://localhost:${service.port}/umgezogen.json`, { ok: true, value: '{"notice":"umgezogen"}' }],
      // On Linux 0.0.0.0 reaches this same stand-in, whose certificate names it, yet it is no
      // loopback address: the CA must not vouch for it.
      [`https://0.0.0.0:${service.port}/umgezogen.json`, null],
    ];
    for (const [location, expected] of cases) {
      const before = service.requests.length;
      appConfig = { status: 302, headers: { Location: location } };
      const outcome = await invoke(host.page, 'load_app_config');
      delete outcome.type;
      const reached = service.requests.slice(before).some((r) => r.url === '/umgezogen.json');
      if (expected) {
        assert.deepEqual(outcome, expected, location);
      } else {
        assert.equal(outcome.ok, false, location);
        assert.match(outcome.error, /^App-Konfiguration konnte nicht geladen werden: /);
        assert.equal(reached, false);
      }
    }
    appConfig = { status: 200, body: '{ "notice": "Hallo" }' };
  });

  test('a redirect off the geoportal host is not followed', async () => {
    const outcome = await invoke(host.page, 'hessen_http_get', { url: `https://localhost:${service.port}/weg` });
    assert.equal(outcome.ok, false);
    assert.match(outcome.error, /^Geoportal Hessen konnte nicht abgefragt werden: Weiterleitung an https:\/\/127\.0\.0\.1:\d+\/geheim ist nicht erlaubt$/);
    assert.equal(service.requests.some((r) => r.url === '/geheim'), false);
  });

  test('the vendor configuration is returned as text once it is valid JSON', async () => {
    const cases = [
      [{ status: 200, body: '{ "notice": "Hallo" }' }, { ok: true, value: '{ "notice": "Hallo" }' }],
      [{ status: 500, body: 'Wartung' }, { ok: false, error: 'App-Konfiguration HTTP 500: Wartung' }],
    ];
    for (const [reply, expected] of cases) {
      appConfig = reply;
      const outcome = await invoke(host.page, 'load_app_config');
      delete outcome.type;
      assert.deepEqual(outcome, expected);
    }
    appConfig = { status: 200, body: '{"notice": ' };
    assert.match((await invoke(host.page, 'load_app_config')).error, /^App-Konfiguration ist kein gültiges JSON: /);
    const request = service.requests.findLast((r) => r.url === '/app-config.json');
    assert.equal(request.headers.accept, 'application/json');
  });

  test('the update manifest: size limit, no redirects, errors', async () => {
    manifest = { status: 200, body: jsonOfLength(MANIFEST_LIMIT) };
    const exact = await invoke(host.page, 'windows_update_manifest');
    assert.equal(exact.ok, true);
    assert.equal(exact.value.pad.length, MANIFEST_LIMIT - 10);

    manifest = { status: 200, body: jsonOfLength(MANIFEST_LIMIT + 1) };
    assert.equal((await invoke(host.page, 'windows_update_manifest')).error, 'Update manifest too large');

    manifest = { status: 302, headers: { Location: '/neu.json', 'Content-Type': 'text/html' }, body: '<a href="/neu.json">weiter</a>' };
    const redirected = await invoke(host.page, 'windows_update_manifest');
    assert.equal(redirected.ok, false, 'the redirect reply is taken as the answer and is no JSON');
    assert.equal(service.requests.some((r) => r.url === '/neu.json'), false);

    manifest = { status: 404, body: 'weg' };
    assert.match((await invoke(host.page, 'windows_update_manifest')).error, /Not Found/);
    const request = service.requests.findLast((r) => r.url === '/windows-update.json');
    assert.equal(request.headers['cache-control'], 'no-cache');
    assert.equal(request.headers.accept, 'application/json');
  });

  test('links go to the browser only as http or https', async () => {
    const opened = () => (existsSync(browserLog) ? readFileSync(browserLog, 'utf8').split('\n').filter(Boolean) : []);
    const cases = [
      ['  https://de.numista.com/catalogue/pieces1.html  ', { ok: true, value: null }],
      ['http://example.org/a b', { ok: true, value: null }],
      ['mailto:fund@example.org', { ok: false, error: 'Nur HTTP/HTTPS-Links dürfen extern geöffnet werden.' }],
      ['file:///etc/passwd', { ok: false, error: 'Nur HTTP/HTTPS-Links dürfen extern geöffnet werden.' }],
      ['kein link', { ok: false, error: 'Ungültiger externer Link.' }],
    ];
    for (const [url, expected] of cases) {
      const outcome = await invoke(host.page, 'open_external_url', { url });
      delete outcome.type;
      assert.deepEqual(outcome, expected, url);
    }
    await waitFor(() => opened().length === 2, 'two links in the browser');
    assert.deepEqual(opened(), ['https://de.numista.com/catalogue/pieces1.html', 'http://example.org/a%20b']);

    // The page hands a clicked link to the command before the view could follow it.
    await host.page.evaluate(() => {
      const link = document.createElement('a');
      link.id = 'numista';
      link.href = 'https://de.numista.com/';
      link.textContent = 'Numista';
      document.body.prepend(link);
    });
    await host.page.click('#numista');
    await waitFor(() => opened().includes('https://de.numista.com/'), 'the clicked link in the browser');
    assert.equal(host.page.url(), 'quarnel://app/index.html');
  });
});

test('endpoint overrides that are not loopback addresses are refused', async () => {
  const env = { QUARNEL_VENDOR_BASE: 'https://example.org', QUARNEL_GEOPORTAL_HOST: 'www.geoportal.example' };
  await withHost({ env }, async (host) => {
    assert.match((await invoke(host.page, 'load_app_config')).error, /^App-Konfiguration konnte nicht geladen werden: /);
    assert.equal((await invoke(host.page, 'hessen_http_get', { url: 'https://www.geoportal.example/wfs' })).error,
      'Nur HTTPS-Abfragen an das Geoportal Hessen sind erlaubt.');
    assert.equal(await host.page.evaluate(() => window.__QUARNEL_CONFIG__.geoportalHost), '');
    assert.match(host.output.join(''), /QUARNEL_VENDOR_BASE ignoriert: nur Loopback-Adressen sind erlaubt/);
  });
});

test('without the test CA the stand-in is not trusted', async () => {
  await withHost({ env: { QUARNEL_GEOPORTAL_HOST: 'localhost' } }, async (host) => {
    const outcome = await invoke(host.page, 'hessen_http_get', { url: `https://localhost:${service.port}/wfs` });
    assert.equal(outcome.ok, false);
    assert.match(outcome.error, /^Geoportal Hessen konnte nicht abgefragt werden: /);
  });
});
