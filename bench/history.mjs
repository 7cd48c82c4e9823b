// Saving the timeline's document in the real executable (device folder): a document of 10,000
// events through saveHistory, which reads the current document, writes the previous state and the
// new one and reads each back, against writing the same text once through the folder module's
// writeText to a scratch name, and against that write with one read back.
import { performance } from 'node:perf_hooks';
import { launchHost } from '../tests/support/host-launcher.mjs';
import { median, runBench } from './bench-run.mjs';

const EVENTS = 10_000;
const RUNS = 5;
const KiB = 1024;

await runBench(async ({ home, hosts }) => {
  const host = await launchHost({ home });
  hosts.push(host);
  const result = await host.page.evaluate(async (count, runs) => {
    const { saveHistory } = await import('/js/history/history-store.js');
    const { jsonText, readText, writeText } = await import('/js/folder/folder-files.js');
    const { current } = await import('/js/folder/folder-state.js');
    const issuers = ['Römisches Reich', 'Habsburg', 'Bayern', 'Salzburg', 'Venedig'];
    const events = Array.from({ length: count }, (_, i) => ({
      id: `Q${i + 101}`,
      year: 1 + ((i * 7) % 2100),
      title: `Ereignis ${i + 1}: Münzreform und Grenzverlauf in der Region ${i % 97}`,
      date: `${String(1 + ((i * 7) % 2100)).padStart(4, '0')}-0${1 + (i % 9)}-1${i % 10}`,
      scopes: ['region'],
      regions: [`${48 + (i % 5)}.25,${11 + (i % 7)}.75`],
      issuers: [issuers[i % issuers.length]],
      sourceUrl: `https://www.wikidata.org/wiki/Q${i + 101}`,
    }));
    const documentAt = (run) => ({
      format: 'quarnel-history', version: 1, events, settings: { research: {} }, updatedAt: new Date(Date.UTC(2024, 0, 1 + run)).toISOString(),
    });
    // The first save replaces the empty document; the timed ones replace one of the same size.
    await saveHistory(() => documentAt(0));
    const saves = [];
    for (let run = 1; run <= runs; run += 1) {
      const start = performance.now();
      await saveHistory(() => documentAt(run));
      saves.push(performance.now() - start);
    }
    const text = jsonText(documentAt(runs + 1));
    const writes = [];
    const checked = [];
    for (let run = 0; run < runs; run += 1) {
      let start = performance.now();
      await writeText(current.root, 'Quarnel/data/bench-scratch.json', text);
      writes.push(performance.now() - start);
      start = performance.now();
      await writeText(current.root, 'Quarnel/data/bench-scratch.json', text);
      if ((await readText(current.root, 'Quarnel/data/bench-scratch.json')) !== text) throw new Error('scratch file differs');
      checked.push(performance.now() - start);
    }
    return { saves, writes, checked, bytes: new TextEncoder().encode(text).length };
  }, EVENTS, RUNS);
  const save = median(result.saves);
  const write = median(result.writes);
  const checked = median(result.checked);
  console.log(`timeline document of ${EVENTS} events, ${(result.bytes / KiB).toFixed(0)} KiB as the folder writes it (medians of ${RUNS})`);
  console.log(`  saveHistory: ${save.toFixed(0)} ms (each: ${result.saves.map((time) => time.toFixed(0)).join(', ')})`);
  console.log(`  writeText of the same text to a scratch name: ${write.toFixed(0)} ms; saveHistory takes ${(save / write).toFixed(1)}× its time`);
  console.log(`  writeText and readText back: ${checked.toFixed(0)} ms; saveHistory takes ${(save / checked).toFixed(1)}× its time`);
});
