// Walks in the device folder, in the real engine with a real folder: 200 Walks with 150,000
// accepted and 1.6 million raw points. A walk save of 5,000 points until it returns (its change
// checked in the folder) against writing that Walk's JSON alone; the full snapshot rewrite against
// the same bytes written plainly, with the page's peak heap during each. Medians, performance.now().
import { launchHost } from '../tests/support/host-launcher.mjs';
import { runBench } from './bench-run.mjs';

await runBench(async ({ home, hosts }) => {
  const host = await launchHost({ home });
  hosts.push(host);
  host.page.setDefaultTimeout(600_000);
  const figures = await host.page.evaluate(async () => {
    const walkDb = await import('/js/walks/walk-db.js');
    const archive = await import('/js/walks/track-archive-db.js');
    const writes = await import('/js/folder/folder-writes.js');
    const { snapshotPieces } = await import('/js/walks/walk-snapshot.js');
    const { createWalkSnapshot } = await import('/js/walks/snapshots.js');
    const meta = await import('/js/folder/storage-meta.js');
    const root = await meta.getMeta('folderHandle');
    const T = Date.UTC(2026, 4, 2, 8);
    const list = (n, from = 0) => Array.from({ length: n }, (_, i) => ({ time: T + (from + i) * 1000, latitude: 50.1 + i * 1e-5, longitude: 8.6 + i * 1e-5, accuracy: 4.5, altitude: 120.5 }));
    const walk = (i) => ({ id: `walk-${String(i).padStart(3, '0')}`, startedAt: new Date(T + i * 86_400_000).toISOString(), endedAt: new Date(T + i * 86_400_000 + 7_200_000).toISOString(), ownerId: null, trackingEnabled: true, importedCount: 3, source: 'android', trimStartSec: 0, trimEndSec: 0 });
    for (let i = 0; i < 200; i += 1) {
      await walkDb.writeWalk(walk(i), list(750));
      const raw = list(8000).map((point, sequence) => ({ ...point, sequence, kind: 'gps' }));
      await archive.writeRaw({ fundgangId: walk(i).id, createdAt: new Date().toISOString(), pointCount: raw.length, points: raw, driveArchived: false });
    }
    // The first rewrite puts the history in the folder.
    await writes.flushWalkFiles();
    const median = (times) => [...times].sort((a, b) => a - b)[times.length >> 1];
    let peak = 0;
    const sampler = setInterval(() => {
      peak = Math.max(peak, performance.memory?.usedJSHeapSize ?? 0);
    }, 20);
    const heapPeak = async (work) => {
      peak = performance.memory?.usedJSHeapSize ?? 0;
      const start = performance.now();
      await work();
      return { ms: performance.now() - start, peakMb: peak / 2 ** 20 };
    };
    const probe = await root.getDirectoryHandle('bench-probe', { create: true });
    const plain = async (name, data) => {
      const writer = await (await probe.getFileHandle(name, { create: true })).createWritable();
      for (const piece of Array.isArray(data) ? data : [data]) await writer.write(piece);
      await writer.close();
    };
    const saves = [];
    const alone = [];
    for (let round = 0; round < 7; round += 1) {
      const points = list(5000, round);
      const record = { ...walk(50), importedCount: round };
      const start = performance.now();
      await globalThis.QuarnelFundgaenge.saveFundgang(record, points);
      saves.push(performance.now() - start);
      const text = JSON.stringify({ fundgang: record, optimizedTracks: points });
      const again = performance.now();
      await plain('walk.json', text);
      alone.push(performance.now() - again);
      await writes.flushWalkFiles();
    }
    const rewrites = [];
    const plainWrites = [];
    let bytes = 0;
    for (let round = 0; round < 3; round += 1) {
      rewrites.push(await heapPeak(() => writes.flushWalkFiles()));
      const encoder = new TextEncoder();
      const encoded = [...snapshotPieces(await createWalkSnapshot())].map((piece) => encoder.encode(piece));
      bytes = encoded.reduce((sum, piece) => sum + piece.length, 0);
      plainWrites.push(await heapPeak(() => plain('snapshot.json', encoded)));
    }
    clearInterval(sampler);
    await root.removeEntry('bench-probe', { recursive: true });
    return {
      save: median(saves), alone: median(alone),
      rewrite: median(rewrites.map((r) => r.ms)), plain: median(plainWrites.map((r) => r.ms)),
      rewritePeak: Math.max(...rewrites.map((r) => r.peakMb)), plainPeak: Math.max(...plainWrites.map((r) => r.peakMb)), mb: bytes / 2 ** 20,
    };
  });
  const { save, alone, rewrite, plain, rewritePeak, plainPeak, mb } = figures;
  console.log(`walk save (5,000 points) until it returns: ${save.toFixed(1)} ms; that walk's JSON alone: ${alone.toFixed(1)} ms; ratio ${(save / alone).toFixed(2)} (target ≤ 3)`);
  console.log(`snapshot rewrite (${mb.toFixed(0)} MB): ${rewrite.toFixed(0)} ms; same bytes written plainly: ${plain.toFixed(0)} ms; ratio ${(rewrite / plain).toFixed(2)} (target ≤ 2)`);
  console.log(`peak page heap: rewrite ${rewritePeak.toFixed(0)} MB, plain write (bytes held) ${plainPeak.toFixed(0)} MB`);
});
