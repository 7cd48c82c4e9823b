// Ten 12-megapixel photos (4000 × 3000 JPEG) added to one find through the editor's file chooser,
// in the real executable with a device folder: the time until the editor reports them added,
// against decoding and re-encoding the same files on a canvas in the same page (the floor), and
// the resident memory of the program's processes (sampled from /proc every 100 ms).
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchHost, makeHome, removeHome } from '../tests/support/host-launcher.mjs';
import { treeRssMiB } from './processes.mjs';

const COUNT = 10;

const home = makeHome();
try {
  const host = await launchHost({ home });
  const { page } = host;
  const files = [];
  for (let i = 0; i < COUNT; i += 1) {
    // A photo-like picture: a gradient with grain in every pixel, so the JPEG has a camera's size.
    const base64 = await page.evaluate(async (seed) => {
      const canvas = new OffscreenCanvas(4000, 3000);
      const context = canvas.getContext('2d');
      const pixels = context.createImageData(4000, 3000);
      for (let p = 0; p < pixels.data.length; p += 4) {
        const x = (p / 4) % 4000;
        pixels.data[p] = (x / 16 + seed * 20) + Math.random() * 40;
        pixels.data[p + 1] = 100 + Math.random() * 40;
        pixels.data[p + 2] = 150 - x / 32 + Math.random() * 40;
        pixels.data[p + 3] = 255;
      }
      context.putImageData(pixels, 0, 0);
      const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.92 });
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let text = '';
      for (let j = 0; j < bytes.length; j += 0x8000) text += String.fromCharCode(...bytes.subarray(j, j + 0x8000));
      return btoa(text);
    }, i);
    const path = join(home, `foto-${i}.jpg`);
    writeFileSync(path, Buffer.from(base64, 'base64'));
    files.push(path);
  }
  const fileMb = files.reduce((sum, path) => sum + readFileSync(path).length, 0) / COUNT / 1048576;

  await page.evaluate(async () => {
    const store = await import('/js/store/index.js');
    await store.saveFund({ id: 'bench-find', title: 'Fotos', fundDate: '2026-08-27' });
    await globalThis.QuarnelRefreshData();
    await (await import('/js/editor/index.js')).openEdit('bench-find');
    // The chosen files are kept for the floor measured afterwards.
    document.getElementById('editor-picture-input').addEventListener('change', (event) => {
      window.__chosen = [...event.target.files];
      window.__started = performance.now();
    }, true);
  });
  const idle = treeRssMiB(host.child.pid);
  const samples = [];
  const sampler = setInterval(() => samples.push(treeRssMiB(host.child.pid)), 100);
  await (await page.$('#editor-picture-input')).uploadFile(...files);
  const added = await page.evaluate(async (count) => {
    while (document.getElementById('editor-picture-status').textContent !== `${count} Bilder hinzugefügt.`) {
      if (/konnte nicht/.test(document.getElementById('editor-picture-status').textContent)) throw new Error(document.getElementById('editor-picture-status').textContent);
      await new Promise((done) => setTimeout(done, 10));
    }
    return performance.now() - window.__started;
  }, COUNT);
  clearInterval(sampler);
  const half = Math.floor(samples.length / 2);
  const peak = (list) => Math.max(...list);

  // The floor: the same files decoded and re-encoded to 2000 × 1500 on a canvas, one after another.
  const floor = await page.evaluate(async () => {
    const start = performance.now();
    for (const file of window.__chosen) {
      const bitmap = await createImageBitmap(file);
      const canvas = new OffscreenCanvas(2000, 1500);
      canvas.getContext('2d').drawImage(bitmap, 0, 0, 2000, 1500);
      await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.88 });
      bitmap.close();
    }
    return performance.now() - start;
  });
  const stored = await page.evaluate(async () => (await (await import('/js/store/index.js')).getImagesForFund('bench-find')).map((p) => `${p.width}×${p.height}`));
  await host.stop();

  console.log(`ten ${fileMb.toFixed(1)} MB photos of 4000 × 3000 added to one find: ${(added / 1000).toFixed(2)} s (${(added / COUNT).toFixed(0)} ms a photo), stored as ${[...new Set(stored)].join(', ')}`);
  console.log(`floor, decoding and encoding the same files on a canvas: ${(floor / 1000).toFixed(2)} s; ratio ${(added / floor).toFixed(2)}`);
  console.log(`resident memory of the program: ${idle.toFixed(0)} MiB before, peak ${peak(samples.slice(0, half)).toFixed(0)} MiB in the first five photos, ${peak(samples.slice(half)).toFixed(0)} MiB in the last five`);
} finally {
  removeHome(home);
}
