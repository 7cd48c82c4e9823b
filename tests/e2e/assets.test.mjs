// The embedded page: lookup with fallback, MIME types, and the vendor libraries running in this
// engine.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { sharedHost } from '../support/host-launcher.mjs';

const INDEX = /^<!doctype html>\n<html lang="de">/;

describe('embedded assets', () => {
  const current = sharedHost({ before, after });

  // fetch() of the page's own URLs fails in this engine; XMLHttpRequest works.
  function request(path) {
    return current().page.evaluate(
      (p) =>
        new Promise((done) => {
          const xhr = new XMLHttpRequest();
          xhr.open('GET', p);
          xhr.onload = () => done({ status: xhr.status, type: xhr.getResponseHeader('content-type'), body: xhr.responseText.slice(0, 200) });
          xhr.onerror = () => done({ status: 0, type: null, body: '' });
          xhr.send();
        }),
      path,
    );
  }

  test('paths resolve with the page fallback and correct types', async () => {
    const cases = [
      ['/js/app.js?v=20261216', 'text/javascript', /The application/],
      ['/css/app.css', 'text/css', /--green-900/],
      ['/favicon.ico', 'image/x-icon', null],
      ['/icons/quarnel-256.png', 'image/png', null],
      ['/index', 'text/html', INDEX],
      ['/fundgaenge/unbekannt', 'text/html', INDEX],
      ['/', 'text/html', INDEX],
      ['/vendor/leaflet/leaflet.css', 'text/css', /leaflet-pane/],
      ['/vendor/fflate/fflate.js', 'text/javascript', null],
    ];
    for (const [path, type, body] of cases) {
      const result = await request(path);
      assert.equal(result.status, 200, path);
      assert.equal(result.type?.split(';')[0], type, path);
      if (body) assert.match(result.body, body, path);
    }
  });

  test('the vendor libraries load and work offline in this engine', async () => {
    const result = await current().page.evaluate(async () => {
      const fflate = await import('/vendor/fflate/fflate.js');
      const packed = fflate.deflateSync(new TextEncoder().encode('Fibel, Bronze, 2. Jh.'));
      const unpacked = new TextDecoder().decode(fflate.inflateSync(packed));
      const leaflet = await import('/vendor/leaflet/leaflet-src.esm.js');
      await new Promise((done, fail) => {
        const script = document.createElement('script');
        script.src = '/vendor/jspdf/jspdf.umd.min.js';
        script.onload = done;
        script.onerror = () => fail(new Error('jspdf did not load'));
        document.head.append(script);
      });
      const doc = new window.jspdf.jsPDF({ unit: 'mm', format: 'a4' });
      doc.text('Quarnel', 20, 20);
      const pdf = new Uint8Array(doc.output('arraybuffer'));
      return { unpacked, leaflet: leaflet.version, pdfHead: String.fromCharCode(...pdf.slice(0, 5)) };
    });
    assert.deepEqual(result, { unpacked: 'Fibel, Bronze, 2. Jh.', leaflet: '1.9.4', pdfHead: '%PDF-' });
  });

  test('inline scripts are blocked by the page policy', async () => {
    const ran = await current().page.evaluate(async () => {
      window.inlineRan = false;
      const script = document.createElement('script');
      script.textContent = 'window.inlineRan = true;';
      document.body.append(script);
      await new Promise((done) => setTimeout(done, 100));
      return window.inlineRan;
    });
    assert.equal(ran, false);
  });
});
