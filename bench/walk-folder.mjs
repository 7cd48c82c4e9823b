// Walks in the device folder, in the real engine with a real folder: 200 Walks with 150,000
// accepted and 1.6 million raw points. A walk save of 5,000 points until it returns (its change
// checked in the folder) against writing that Walk's JSON alone; the full snapshot rewrite against
// the same bytes written plainly, with the page's peak heap during each. Medians, performance.now().
import { launchHost } from '../tests/support/host-launcher.mjs';
import { runBench } from './bench-run.mjs';

const WALKS = Number(process.env.BENCH_WALKS ?? 200);

await runBench(async ({ home, hosts }) => {
  const host = await launchHost({ home });
  hosts.push(host);
  host.page.setDefaultTimeout(600_000);
  // The history is built in steps: one call of the page may not take minutes.
  for (let from = 0; from < WALKS; from += 10) {
    await host.page.evaluate(async (first) => {
      const walkDb = await import('/js/walks/walk-db.js');
      const archive = await import('/js/walks/track-archive-db.js');
      const T = Date.UTC(2026, 4, 2, 8);
      const list = (n) => Array.from({ length: n }, (_, i) => ({ time: T + i * 1000, latitude: 50.1 + i * 1e-5, longitude: 8.6 + i * 1e-5, accuracy: 4.5, altitude: 120.5 }));
      for (let i = first; i < first + 10; i += 1) {
        const id = `walk-${String(i).padStart(3, '0')}`;
        await walkDb.writeWalk({ id, startedAt: new Date(T + i * 86_400_000).toISOString(), endedAt: new Date(T + i * 86_400_000 + 7_200_000).toISOString(), ownerId: null, trackingEnabled: true, importedCount: 3, source: 'android', trimStartSec: 0, trimEndSec: 0 }, list(750));
        const raw = list(8000).map((point, sequence) => ({ ...point, sequence, kind: 'gps' }));
        await archive.writeRaw({ fundgangId: id, createdAt: new Date().toISOString(), pointCount: raw.length, points: raw, driveArchived: false });
      }
    }, from);
  }
  const first = await host.page.evaluate(async () => {
    const start = performance.now();
    await (await import('/js/folder/folder-writes.js')).flushWalkFiles();
    return performance.now() - start;
  });
  console.log(`history written: first snapshot in ${(first / 1000).toFixed(1)} s`);
  // Each measurement is a call of its own: one call of the page may not take minutes.
  await host.page.evaluate(async () => {
    const meta = await import('/js/folder/storage-meta.js');
    const root = await meta.getMeta('folderHandle');
    const probe = await root.getDirectoryHandle('bench-probe', { create: true });
    const T = Date.UTC(2026, 4, 2, 8);
    globalThis.benchWalks = {
      list: (n, from = 0) => Array.from({ length: n }, (_, i) => ({ time: T + (from + i) * 1000, latitude: 50.1 + i * 1e-5, longitude: 8.6 + i * 1e-5, accuracy: 4.5, altitude: 120.5 })),
      walk: { id: 'walk-050', startedAt: new Date(T + 50 * 86_400_000).toISOString(), endedAt: new Date(T + 50 * 86_400_000 + 7_200_000).toISOString(), ownerId: null, trackingEnabled: true, importedCount: 3, source: 'android', trimStartSec: 0, trimEndSec: 0 },
      async plain(name, data) {
        const writer = await (await probe.getFileHandle(name, { create: true })).createWritable();
        for (const piece of Array.isArray(data) ? data : [data]) await writer.write(piece);
        await writer.close();
      },
      peak: 0,
      sample() {
        this.peak = Math.max(this.peak, performance.memory?.usedJSHeapSize ?? 0);
      },
    };
    setInterval(() => globalThis.benchWalks.sample(), 20);
  });
  const median = (times) => [...times].sort((a, b) => a - b)[times.length >> 1];
  const saves = [];
  const walkAlone = [];
  for (let round = 0; round < 5; round += 1) {
    const [save, plain] = await host.page.evaluate(async (n) => {
      const bench = globalThis.benchWalks;
      const points = bench.list(5000, n);
      const record = { ...bench.walk, importedCount: n };
      const start = performance.now();
      await globalThis.QuarnelFundgaenge.saveFundgang(record, points);
      const saved = performance.now() - start;
      const text = JSON.stringify({ fundgang: record, optimizedTracks: points });
      const again = performance.now();
      await bench.plain('walk.json', text);
      return [saved, performance.now() - again];
    }, round);
    saves.push(save);
    walkAlone.push(plain);
  }
  const rewrites = [];
  const plainWrites = [];
  let snapshotMb = 0;
  for (let round = 0; round < 3; round += 1) {
    // Whatever the saves left to rewrite is done first, in a call of its own.
    await host.page.evaluate(async () => (await import('/js/folder/folder-writes.js')).flushWalkFiles());
    rewrites.push(await host.page.evaluate(async () => {
      const bench = globalThis.benchWalks;
      const writes = await import('/js/folder/folder-writes.js');
      bench.peak = performance.memory?.usedJSHeapSize ?? 0;
      const start = performance.now();
      // The whole snapshot is written again, as after any walk change.
      await writes.flushWalkFiles();
      return { ms: performance.now() - start, peakMb: bench.peak / 2 ** 20 };
    }));
    const written = await host.page.evaluate(async () => {
      const bench = globalThis.benchWalks;
      const { snapshotPieces } = await import('/js/walks/walk-snapshot.js');
      const { createWalkSnapshot } = await import('/js/walks/snapshots.js');
      const encoder = new TextEncoder();
      const encoded = [...snapshotPieces(await createWalkSnapshot())].map((piece) => encoder.encode(piece));
      bench.peak = performance.memory?.usedJSHeapSize ?? 0;
      const start = performance.now();
      await bench.plain('snapshot.json', encoded);
      return { ms: performance.now() - start, peakMb: bench.peak / 2 ** 20, mb: encoded.reduce((sum, piece) => sum + piece.length, 0) / 2 ** 20 };
    });
    plainWrites.push(written);
    snapshotMb = written.mb;
  }
  await host.page.evaluate(async () => {
    const root = await (await import('/js/folder/storage-meta.js')).getMeta('folderHandle');
    await root.removeEntry('bench-probe', { recursive: true });
  });
  const figures = {
    save: median(saves), alone: median(walkAlone), rewrite: median(rewrites.map((r) => r.ms)), plain: median(plainWrites.map((r) => r.ms)),
    rewritePeak: Math.max(...rewrites.map((r) => r.peakMb)), plainPeak: Math.max(...plainWrites.map((r) => r.peakMb)), mb: snapshotMb,
  };
  const { save, alone, rewrite, plain, rewritePeak, plainPeak, mb } = figures;
  console.log(`walk save (5,000 points) until it returns: ${save.toFixed(1)} ms; that walk's JSON alone: ${alone.toFixed(1)} ms; ratio ${(save / alone).toFixed(2)} (target ≤ 3)`);
  console.log(`snapshot rewrite (${mb.toFixed(0)} MB): ${rewrite.toFixed(0)} ms; same bytes written plainly: ${plain.toFixed(0)} ms; ratio ${(rewrite / plain).toFixed(2)} (target ≤ 2)`);
  console.log(`peak page heap: rewrite ${rewritePeak.toFixed(0)} MB, plain write (bytes held) ${plainPeak.toFixed(0)} MB`);
});
