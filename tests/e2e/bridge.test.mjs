// The command bridge of the real executable, called from the page over the DevTools protocol.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { dataFolder, invoke, sharedHost } from '../support/host-launcher.mjs';

describe('command bridge', () => {
  const current = sharedHost({ before, after });

  test('is there before the page scripts run and is read-only', async () => {
    const seen = await current().page.evaluate(() => ({
      about: document.getElementById('about-host').textContent,
      invoke: typeof window.__HOST_INTERNALS__.invoke,
      config: window.__QUARNEL_CONFIG__,
      frozen: Object.isFrozen(window.__QUARNEL_CONFIG__),
    }));
    // The about page's host line is written by the application module as it loads.
    assert.equal(seen.about, 'Quarnel 4.2.28 · Desktop-Host verbunden');
    assert.equal(seen.invoke, 'function');
    const { tiles, ...rest } = seen.config;
    // The launcher points Google's APIs at a closed loopback port.
    assert.deepEqual(rest, {
      geoportalHost: '', googleApiBase: 'http://127.0.0.1:9', hostVersion: '4.2.28', productName: 'Quarnel',
      sheetsApiBase: 'http://127.0.0.1:9', websiteUrl: '',
    });
    assert.deepEqual(Object.keys(tiles).sort(), ['basemap', 'esri', 'esriKey', 'osm', 'pdf', 'reliefDe']);
    assert.equal(seen.frozen, true);
  });

  test('refuses unknown commands and missing or mistyped arguments with plain German text', async () => {
    const cases = [
      ['gibt_es_nicht', {}, 'Unbekannter Befehl „gibt_es_nicht“.'],
      ['drive_cache_stat', {}, 'Fehlendes Argument „path“ für den Befehl „drive_cache_stat“.'],
      ['hessen_http_get', {}, 'Fehlendes Argument „url“ für den Befehl „hessen_http_get“.'],
      ['google_oauth_login', { clientId: 5, language: 'de' },
        'Ungültiges Argument „clientId“ für den Befehl „google_oauth_login“: erwartet wird ein Text oder null.'],
      ['drive_cache_stat', undefined, 'Fehlendes Argument „path“ für den Befehl „drive_cache_stat“.'],
      ['drive_cache_remove', { path: 'x', recursive: 'ja' },
        'Ungültiges Argument „recursive“ für den Befehl „drive_cache_remove“: erwartet wird true oder false.'],
      ['share_prepare_image', { data: '', maxEdge: 1280, quality: 300 },
        'Ungültiges Argument „quality“ für den Befehl „share_prepare_image“: erwartet wird eine ganze Zahl von 0 bis 255.'],
      ['share_prepare_image', { data: '', maxEdge: -1, quality: 75 },
        'Ungültiges Argument „maxEdge“ für den Befehl „share_prepare_image“: erwartet wird eine ganze Zahl von 0 bis 4294967295.'],
      ['share_prepare_image', { data: '', maxEdge: 0, quality: 75 }, 'Ungültige Bildgröße oder JPEG-Qualität.'],
      ['drive_cache_read', { path: '../google-drive-oauth.json' }, 'Ungültiger Drive-Cache-Pfad.'],
    ];
    for (const [name, args, message] of cases) {
      const result = await invoke(current().page, name, args);
      assert.deepEqual(result, { ok: false, error: message, type: 'string' }, `${name} ${JSON.stringify(args)}`);
    }
  });

  test('arguments the channel cannot carry are refused at once with plain German text', { timeout: 60_000 }, async () => {
    const outcomes = await current().page.evaluate(async () => {
      const invoke = window.__HOST_INTERNALS__.invoke;
      let deep = { path: '' };
      for (let level = 0; level < 2000; level += 1) deep = { inner: deep };
      const cyclic = { path: '' };
      cyclic.self = cyclic;
      const settle = (promise) => promise.then((value) => ({ value }), (error) => ({ error, type: typeof error }));
      return Promise.all([
        settle(invoke('drive_cache_stat', deep)),
        settle(invoke('drive_cache_stat', { path: '', size: 1n })),
        settle(invoke('drive_cache_stat', cyclic)),
        settle(invoke('drive_cache_stat', { path: '' })),
      ]);
    });
    const [deep, bigint, cyclic, plain] = outcomes;
    for (const refused of [deep, bigint, cyclic]) {
      assert.equal(refused.type, 'string', JSON.stringify(refused));
      assert.match(refused.error, /^Der Befehl „drive_cache_stat“ wurde nicht gesendet: /);
    }
    assert.deepEqual(plain, { value: { size: plain.value.size, directory: true } });
  });

  test('a worker command is overtaken by a main command called after it', async () => {
    const order = await current().page.evaluate(async () => {
      // A noisy picture takes the worker a while to decode and scale.
      const canvas = document.createElement('canvas');
      canvas.width = 3000;
      canvas.height = 2000;
      const context = canvas.getContext('2d');
      const noise = context.createImageData(3000, 2000);
      for (let i = 0; i < noise.data.length; i += 1) noise.data[i] = (i * 2654435761) >>> 24;
      context.putImageData(noise, 0, 0);
      const data = canvas.toDataURL('image/png').split(',')[1];
      const settled = [];
      const invoke = window.__HOST_INTERNALS__.invoke;
      await Promise.all([
        invoke('share_prepare_image', { data, maxEdge: 1280, quality: 75 }).then((r) => settled.push(`worker ${r.width}x${r.height}`)),
        invoke('drive_cache_stat', { path: '' }).then((r) => settled.push(`main ${r.directory}`)),
      ]);
      return settled;
    });
    assert.deepEqual(order, ['main true', 'worker 1280x853']);
  });

  test('prepares a share picture from the page', async () => {
    const result = await current().page.evaluate(async () => {
      const canvas = document.createElement('canvas');
      canvas.width = 640;
      canvas.height = 480;
      const context = canvas.getContext('2d');
      context.fillStyle = 'rgb(40, 120, 200)';
      context.fillRect(0, 0, 640, 480);
      const data = canvas.toDataURL('image/jpeg', 0.9).split(',')[1];
      const prepared = await window.__HOST_INTERNALS__.invoke('share_prepare_image', { data, maxEdge: 1280, quality: 75 });
      const picture = new Image();
      picture.src = `data:image/jpeg;base64,${prepared.data}`;
      await picture.decode();
      return { width: prepared.width, height: prepared.height, natural: [picture.naturalWidth, picture.naturalHeight] };
    });
    assert.deepEqual(result, { width: 1280, height: 960, natural: [1280, 960] });
  });

  test('the drive cache lives in the per-user data folder', async () => {
    const bytes = Buffer.from('Fundfoto');
    assert.deepEqual(await invoke(current().page, 'drive_cache_write', { path: 'f1/a.jpg', data: bytes.toString('base64') }),
      { ok: true, value: null });
    assert.deepEqual(await invoke(current().page, 'drive_cache_list', { path: 'f1' }),
      { ok: true, value: [{ name: 'a.jpg', type: 'file' }] });
    assert.deepEqual(await invoke(current().page, 'drive_cache_read', { path: 'f1/a.jpg' }),
      { ok: true, value: bytes.toString('base64') });
    const onDisk = readFileSync(join(dataFolder(current().home), 'drive-image-cache', 'f1', 'a.jpg'));
    assert.deepEqual(onDisk, bytes);
    assert.deepEqual(await invoke(current().page, 'drive_cache_remove', { path: 'f1', recursive: true }), { ok: true, value: null });
  });
});
