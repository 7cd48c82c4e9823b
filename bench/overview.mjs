// The overview in the real executable over 20,000 finds with coin data (performance.now() in the
// page):
// - from a keystroke in the search field to the first page painted, against the floor: a plain
//   filter and sort of precomputed lower-case strings in the same page;
// - the page's JS heap while paging through 50 pages whose cards carry pictures.
import { launchHost, makeHome, removeHome } from '../tests/support/host-launcher.mjs';

const home = makeHome();
try {
  // No device folder: the list is measured, not the folder writes of the seeding.
  const host = await launchHost({ home, folder: false });
  const result = await host.page.evaluate(async () => {
    const store = await import('/js/store/index.js');
    const { showView } = await import('/js/shell/navigation.js');
    const rulers = ['Ludwig I.', 'Maximilian II.', 'Friedrich', 'Karl VI.', 'Maria Theresia', 'Wilhelm II.'];
    const finds = Array.from({ length: 20000 }, (_, i) => ({
      id: `f-${String(i).padStart(5, '0')}`, title: `Fund ${i}`, description: i % 2 ? 'Bronze, grün patiniert' : 'Silber, gereinigt',
      fundDate: `20${String(10 + (i % 16)).padStart(2, '0')}-${String(1 + (i % 12)).padStart(2, '0')}-${String(1 + (i % 28)).padStart(2, '0')}`,
      fundTime: `${String(i % 24).padStart(2, '0')}:${String(i % 60).padStart(2, '0')}`,
      yearText: String(1500 + (i % 400)), categoryId: i % 3 ? 'coins' : 'buttons', ownerId: null, favorite: i % 50 === 0,
      coinData: { title: `Kreuzer ${i % 97}`, value: String(1 + (i % 6)), currency: 'Kreuzer', issuer: `Stadt ${i % 211}`, ruler: rulers[i % rulers.length],
        years: String(1500 + (i % 400)), material: i % 5 ? 'Kupfer' : 'Silber', weight: '1.2', diameter: '18', source: 'Numista' },
    }));
    for (const find of finds) find.fundDateTime = `${find.fundDate}T${find.fundTime}`;
    // Two pictures each for the finds of the first 50 pages of the newest-first list.
    const newest = [...finds].sort((a, b) => (a.fundDateTime < b.fundDateTime ? 1 : -1)).slice(0, 1000);
    const picture = new Uint8Array(20 * 1024).fill(9);
    const images = newest.flatMap((find) => [0, 1].map((n) => ({
      id: `${find.id}-p${n}`, fundId: find.id, filename: `${n}.jpg`, order: n, mimeType: 'image/jpeg', blob: new Blob([picture], { type: 'image/jpeg' }),
    })));
    await store.restoreAll({ funds: finds, images });
    await globalThis.QuarnelRefreshData();
    showView('overview');
    await new Promise((done) => setTimeout(done, 500));

    const search = document.getElementById('overview-search');
    const painted = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
    const queries = ['m', 'mü', 'mün', 'emittent', 'stadt 1', 'silber', 'ludwig', '17', 'kreuzer 4', 'fund 12', 'xyz', ''];
    const type = async (text) => {
      const start = performance.now();
      search.value = text;
      search.dispatchEvent(new Event('input', { bubbles: true }));
      await painted();
      return performance.now() - start;
    };
    const cold = await type('k');
    const keystrokes = [];
    for (let round = 0; round < 3; round += 1) for (const text of queries) keystrokes.push(await type(text));

    // The floor: lower-case strings made beforehand, filtered and sorted, the first twenty taken.
    const stored = appStateFinds();
    function appStateFinds() {
      return finds.map((find) => ({ find, text: [find.title, find.description, find.yearText, find.coinData.title, find.coinData.issuer, find.coinData.ruler].join(' ').toLowerCase(), time: find.fundDateTime }));
    }
    const floor = [];
    for (let round = 0; round < 3; round += 1) {
      for (const text of queries) {
        const start = performance.now();
        const hits = stored.filter((entry) => entry.text.includes(text)).sort((a, b) => (a.time < b.time ? 1 : a.time > b.time ? -1 : 0));
        hits.slice(0, 20);
        floor.push(performance.now() - start);
      }
    }

    // Paging: 50 pages, each with its pictures loaded, heap sampled along the way.
    await type('');
    const heap = [];
    const next = () => document.querySelector('#overview-pages-bottom button[data-page]:last-child');
    for (let page = 1; page <= 50; page += 1) {
      await new Promise((done) => {
        const check = () => (document.querySelector('#find-list .find-card__loading') ? setTimeout(check, 5) : done());
        check();
      });
      if ([1, 10, 25, 50].includes(page)) heap.push({ page, mb: performance.memory.usedJSHeapSize / 1048576, pictures: document.querySelectorAll('#find-list img').length });
      next().click();
    }
    return { cold, keystroke: median(keystrokes), worst: Math.max(...keystrokes), floor: median(floor), heap };
  });
  await host.stop();
  const f = (ms) => `${ms.toFixed(1)} ms`;
  console.log(`keystroke to painted page (20,000 finds with coin data): median ${f(result.keystroke)}, slowest ${f(result.worst)}, first after loading ${f(result.cold)}`);
  console.log(`floor (plain filter and sort of precomputed strings): median ${f(result.floor)}; ratio ${(result.keystroke / result.floor).toFixed(2)}`);
  console.log(`JS heap while paging: ${result.heap.map((h) => `page ${h.page} ${h.mb.toFixed(1)} MB (${h.pictures} pictures)`).join(', ')}`);
} finally {
  removeHome(home);
}
