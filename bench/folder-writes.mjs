// One file written through the engine's file API in one piece or in several: each write() goes
// to the engine's swap file in a request of its own, so the device folder writes the final bytes
// of a document at once. Sizes as in a folder of 20,000 finds: the find manifest (about 380 KB)
// and a batch of 200 finds (about 60 KB). Medians of 11, with performance.now() in the page.
import { launchHost } from '../tests/support/host-launcher.mjs';
import { runBench } from './bench-run.mjs';

await runBench(async ({ home, hosts }) => {
  const host = await launchHost({ home });
  hosts.push(host);
  const figures = await host.page.evaluate(async () => {
    const meta = await import('/js/folder/storage-meta.js');
    const root = await meta.getMeta('folderHandle');
    if (!root) throw new Error('no device folder was chosen at the first start');
    const ids = Array.from({ length: 20_000 }, (_, i) => `f-${String(i).padStart(5, '0')}`);
    const manifest = JSON.stringify({ format: 'quarnel-funds-manifest', batches: [{ file: 'funds.json', ids }] }, null, 2);
    const probe = await root.getDirectoryHandle('bench-probe', { create: true });
    const median = (times) => times.sort((a, b) => a - b)[times.length >> 1];
    const out = [];
    for (const [label, text] of [['find manifest', manifest], ['batch of 200 finds', manifest.slice(0, 60_000)]]) {
      for (const pieces of [1, 4, 16, 64]) {
        const size = Math.ceil(text.length / pieces);
        const times = [];
        for (let round = 0; round < 11; round += 1) {
          const start = performance.now();
          const writer = await (await probe.getFileHandle(`pieces-${pieces}.json`, { create: true })).createWritable();
          for (let at = 0; at < text.length; at += size) await writer.write(text.slice(at, at + size));
          await writer.close();
          times.push(performance.now() - start);
        }
        out.push({ label, kb: Math.round(text.length / 1024), pieces, ms: median(times) });
      }
    }
    await root.removeEntry('bench-probe', { recursive: true });
    return out;
  });
  for (const { label, kb, pieces, ms } of figures) {
    const once = figures.find((other) => other.label === label && other.pieces === 1).ms;
    console.log(`${label} (${kb} KB) in ${pieces} write(s): ${ms.toFixed(1)} ms (${(ms / once).toFixed(2)} × one write)`);
  }
});
