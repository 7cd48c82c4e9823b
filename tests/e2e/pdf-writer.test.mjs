// The PDF writer in the real engine: jsPDF and the gzipped Unicode fonts load from the embedded
// assets, and a German-interface document gives back Polish, Czech, Greek, Cyrillic and Japanese
// names as text in the embedded Unicode font.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { sharedHost } from '../support/host-launcher.mjs';

const NAMES = 'Łukasz Dvořák Ελληνικά Кириллица 日本語';

describe('PDF writer in the page', () => {
  const current = sharedHost({ before, after });
  const work = mkdtempSync(join(tmpdir(), 'quarnel-pdf-e2e-'));
  after(() => rmSync(work, { recursive: true, force: true }));

  test('a German-interface PDF keeps every name as text in the embedded Unicode font', async () => {
    const result = await current().page.evaluate(async (names) => {
      const { newPdfDocument, pdfBytes } = await import('/js/pdf/index.js');
      const [doc, again] = await Promise.all([newPdfDocument({ title: 'Quarnel – Test' }), newPdfDocument()]);
      doc.setFont('helvetica', 'bold');
      doc.text(names, 15, 20);
      doc.setFont('helvetica', 'normal');
      doc.text(doc.splitTextToSize(names, 40), 15, 40);
      again.text('x', 10, 10);
      const bytes = pdfBytes(doc);
      let binary = '';
      for (const byte of bytes) binary += String.fromCharCode(byte);
      return { base64: btoa(binary), language: document.documentElement.lang };
    }, NAMES);
    assert.equal(result.language, 'de');
    const file = join(work, 'names.pdf');
    writeFileSync(file, Buffer.from(result.base64, 'base64'));

    const info = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
    assert.match(info, /^Title:\s+Quarnel – Test$/m);
    assert.match(info, /^Page size:\s+595\.2\d x 841\.8\d pts \(A4\)$/m);
    const text = execFileSync('pdftotext', ['-enc', 'UTF-8', file, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
    assert.ok(text.includes(NAMES), text);
    const fonts = execFileSync('pdffonts', [file], { encoding: 'utf8' }).split('\n').slice(2).filter(Boolean);
    assert.ok(fonts.length >= 2, fonts.join('\n'));
    for (const row of fonts) assert.match(row, /^QuarnelUnicode\S*\s+CID TrueType\s+Identity-H\s+yes\s+\S+\s+yes\s/);
  });

  test('the Regular font serves as interface font for Japanese', async () => {
    const result = await current().page.evaluate(async () => {
      const { useInterfaceFont } = await import('/js/pdf/interface-font.js');
      const box = document.createElement('div');
      box.lang = 'ja';
      document.body.append(box);
      const used = await useInterfaceFont('ja', { root: box });
      const family = box.style.fontFamily;
      box.remove();
      return { used, family, available: document.fonts.check('16px QuarnelUnicode', '日本語') };
    });
    assert.equal(result.used, true);
    assert.match(result.family, /^"?QuarnelUnicode"?, /);
    assert.equal(result.available, true);
  });
});
