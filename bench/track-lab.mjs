// The track lab in the real executable: a 10-hour raw track (36,000 points at 1 Hz with 120 stands),
// a moved "Beginn der Suche" slider until the map is drawn again. The lab waits 180 ms after the
// last move before it calculates; the figure is the time from that moment to the next frame after
// the new result was drawn, and the whole time from the move, medians and 95th percentiles of 21.
import { launchHost } from '../tests/support/host-launcher.mjs';
import { runBench } from './bench-run.mjs';

await runBench(async ({ home, hosts }) => {
  const host = await launchHost({ home });
  hosts.push(host);
  const figures = await host.page.evaluate(async () => {
    const T = Date.UTC(2026, 4, 2, 6);
    const points = [];
    let lat = 48.2;
    let lng = 16.37;
    for (let s = 0; s < 36_000; s += 1) {
      const standing = s % 300 < 45;
      if (!standing) {
        lat += 1e-5 * Math.cos(s / 500);
        lng += 1.4e-5 * Math.sin(s / 500);
      }
      const noise = () => (Math.random() - 0.5) * 4e-5;
      points.push({ sequence: s, time: T + s * 1000, latitude: lat + noise(), longitude: lng + noise(), accuracy: 3 + Math.random() * 8, altitude: null, kind: 'gps' });
    }
    await globalThis.QuarnelFundgaenge.saveFundgang({ id: 'bench-10h', startedAt: new Date(T).toISOString(), endedAt: new Date(T + 36_000_000).toISOString() }, []);
    await (await import('/js/walks/track-archive-db.js')).writeRaw({ fundgangId: 'bench-10h', createdAt: new Date().toISOString(), pointCount: points.length, points, driveArchived: false });
    const lab = await import('/js/tracklab/index.js');
    if (!(await lab.openTrackLab('bench-10h'))) throw new Error('the lab did not open');
    const slider = document.getElementById('track-lab-trimStartSec');
    const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));
    const afterDelay = [];
    const whole = [];
    for (let round = 0; round < 21; round += 1) {
      const before = lab.trackLabForTests().result;
      slider.value = String(60 + round * 5);
      const moved = performance.now();
      slider.dispatchEvent(new Event('input', { bubbles: true }));
      while (lab.trackLabForTests().result === before) await new Promise((resolve) => setTimeout(resolve, 2));
      const drawn = await nextFrame();
      whole.push(drawn - moved);
      afterDelay.push(drawn - moved - 180);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const order = (list) => [...list].sort((a, b) => a - b);
    const at = (list, p) => order(list)[Math.floor((list.length - 1) * p)];
    return { median: at(afterDelay, 0.5), p95: at(afterDelay, 0.95), wholeMedian: at(whole, 0.5), wholeP95: at(whole, 0.95) };
  });
  const { median, p95, wholeMedian, wholeP95 } = figures;
  console.log(`lab recalculation of 36,000 raw points, after the 180 ms wait: median ${median.toFixed(0)} ms, 95th percentile ${p95.toFixed(0)} ms (target: inside 180 ms)`);
  console.log(`from the slider's move: median ${wholeMedian.toFixed(0)} ms, 95th percentile ${wholeP95.toFixed(0)} ms`);
});
