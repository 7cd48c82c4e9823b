// window.print() in the real engine: with QUARNEL_PRINT_PDF the host writes the page to that file
// instead of opening the print dialog, laid out with the page's own print styles, and answers a
// later print again.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { sharedHost } from '../support/host-launcher.mjs';
import { waitFor } from '../support/wait.mjs';

const work = mkdtempSync(join(tmpdir(), 'quarnel-print-e2e-'));
const pdf = join(work, 'out.pdf');

// The file is there once it reads as a whole PDF whose size held between two looks.
async function writtenPdf() {
  let lastSize = -1;
  await waitFor(() => {
    if (!existsSync(pdf)) return false;
    const size = statSync(pdf).size;
    const stable = size > 0 && size === lastSize;
    lastSize = size;
    if (!stable) return false;
    try {
      return execFileSync('pdfinfo', [pdf], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    } catch {
      return false;
    }
  }, `the printed PDF at ${pdf}`, 60_000);
  const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
  const text = execFileSync('pdftotext', ['-enc', 'UTF-8', pdf, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
  return { info, text };
}

// Puts the given blocks into the page (with a print-only rule hiding .print-test-hidden), then
// calls window.print() without waiting on anything but the call itself.
function printPage(page, blocks) {
  return page.evaluate((items) => {
    document.querySelectorAll('.print-test').forEach((node) => node.remove());
    const style = document.createElement('style');
    style.className = 'print-test';
    style.textContent = '@media print { .print-test-hidden { display: none; } }';
    document.head.append(style);
    for (const { text, hidden } of items) {
      const block = document.createElement('div');
      block.className = hidden ? 'print-test print-test-hidden' : 'print-test';
      block.textContent = text;
      document.body.prepend(block);
    }
    window.print();
    return 'returned';
  }, blocks);
}

describe('printing the page', () => {
  const current = sharedHost({ before, after }, { env: { QUARNEL_PRINT_PDF: pdf } });
  after(() => rmSync(work, { recursive: true, force: true }));

  test('window.print() writes the page as an A4 PDF with its print styles, and again on the next call', async () => {
    const rounds = [
      { shown: 'Druckprobe Łódź 日本', hidden: 'Nur am Bildschirm Erste' },
      { shown: 'Zweiter Druck Ελληνικά Кириллица', hidden: 'Nur am Bildschirm Zweite' },
    ];
    for (const { shown, hidden } of rounds) {
      rmSync(pdf, { force: true });
      const returned = await printPage(current().page, [
        { text: shown, hidden: false },
        { text: hidden, hidden: true },
      ]);
      assert.equal(returned, 'returned');
      const { info, text } = await writtenPdf();
      assert.match(info, /^Page size:\s+59\d\.\d+ x 84\d\.\d+ pts \(A4\)$/m);
      assert.ok(text.includes(shown), text);
      assert.ok(!text.includes(hidden), text);
    }
  });
});
