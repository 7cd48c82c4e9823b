// The logical walk list (day groups with their first and last find) of 20,000 finds against one
// pass that only computes each find's Walk, in Node with performance.now(). Medians of 21.
import { performance } from 'node:perf_hooks';
import { effectiveFundgangId, logicalWalkList } from '../www/js/records/walks.js';

process.env.TZ ||= 'Europe/Berlin';
const finds = Array.from({ length: 20_000 }, (_, i) => {
  const day = `2024-${String((i % 12) + 1).padStart(2, '0')}-${String((i % 28) + 1).padStart(2, '0')}`;
  const kind = i % 4;
  return {
    id: `f${i}`, ownerId: `o${i % 30}`, fundDate: day, fundTime: `${String(8 + (i % 10)).padStart(2, '0')}:${String(i % 60).padStart(2, '0')}:00`,
    ...(kind === 0 ? { fundgangId: `walk-${i % 300}` } : kind === 1 ? { gpsCamSessionId: ` cam-${i % 200} ` } : {}),
  };
});
const walks = Array.from({ length: 300 }, (_, i) => ({ id: `walk-${i}`, startedAt: new Date(Date.UTC(2024, 0, 1) + i * 86_400_000).toISOString() }));

const median = (work) => {
  const times = [];
  for (let round = 0; round < 21; round += 1) {
    const start = performance.now();
    work();
    times.push(performance.now() - start);
  }
  return times.sort((a, b) => a - b)[10];
};

let sink = 0;
const grouping = median(() => {
  sink += logicalWalkList(walks, finds).length;
});
const floor = median(() => {
  for (const find of finds) sink += effectiveFundgangId(find)?.length ?? 0;
});
console.log(`day grouping of ${finds.length} finds: ${grouping.toFixed(1)} ms (target < 100 ms); their effective Walks alone: ${floor.toFixed(1)} ms; ratio ${(grouping / floor).toFixed(1)} (${sink > 0 ? 'checked' : ''})`);
