// The device folder in the real executable with a real folder (performance.now() in the page):
// - saving one find with 20,000 finds in the folder, against writing the same bytes (the batch
//   file and the manifest) through the same file API;
// - adding one picture with 30,000 pictures in the folder, against writing the picture file alone;
// - the start-up refill of 20,000 finds and 30,000 picture entries to quarnel:db-ready.
import { launchHost, makeHome, removeHome } from '../tests/support/host-launcher.mjs';

const home = makeHome();
try {
  let host = await launchHost({ home });
  const results = await host.page.evaluate(async () => {
    const store = await import('/js/store/index.js');
    const folder = await import('/js/folder/folder-primary.js');
    const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
    const finds = Array.from({ length: 20000 }, (_, i) => ({
      id: `f-${String(i).padStart(5, '0')}`, title: `Fund ${i}`, description: 'Bronze, grün patiniert', fundDate: '2026-08-27',
      fundTime: '14:57', latitude: 50.1, longitude: 8.6, yearText: '1700-1800', categoryId: 'buttons', ownerId: null,
      favorite: false, preciousMetal: false, createdAt: '2026-08-27T12:57:00.000Z', updatedAt: '2026-08-27T12:57:00.000Z',
    }));
    await store.restoreAll({ funds: finds });
    await folder.folderReplaceAllFundFiles(finds, () => {});
    await store.waitForPendingFundWrites();

    // One find saved: the working copy, the journal and the folder (batch, manifest, revision).
    const saveTimes = [];
    for (let i = 0; i < 15; i += 1) {
      const start = performance.now();
      await store.saveFund({ ...finds[i * 997], title: `geändert ${i}` });
      await store.waitForPendingFundWrites();
      saveTimes.push(performance.now() - start);
    }
    // The same bytes written plainly: one batch of 200 finds and a manifest of 20,000 ids.
    const root = await folder.storedFolderHandle();
    const probe = await root.getDirectoryHandle('bench-probe', { create: true });
    const batchText = JSON.stringify({ items: finds.slice(0, 200) }, null, 2);
    const manifestText = JSON.stringify({ batches: Array.from({ length: 100 }, (_, b) => ({ file: `funds-x-${b}.json`, ids: finds.slice(b * 200, b * 200 + 200).map((f) => f.id), count: 200 })) }, null, 2);
    const plainTimes = [];
    for (let i = 0; i < 15; i += 1) {
      const start = performance.now();
      for (const [name, text] of [[`batch-${i}.json`, batchText], [`manifest-${i}.json`, manifestText]]) {
        const writer = await (await probe.getFileHandle(name, { create: true })).createWritable();
        await writer.write(text);
        await writer.close();
      }
      plainTimes.push(performance.now() - start);
    }

    // Pictures: 30,000 entries in the index, then one more picture.
    const pictureBytes = new Uint8Array(300 * 1024).fill(7);
    const rows = Array.from({ length: 30000 }, (_, i) => ({
      id: `p-${i}`, fundId: finds[i % finds.length].id, filename: 'bild.jpg', order: 0, mimeType: 'image/jpeg',
      originalSize: 300 * 1024, storedSize: 300 * 1024, width: 2000, height: 1500,
      blob: new Blob([new Uint8Array(16)], { type: 'image/jpeg' }),
    }));
    await store.restoreAll({ funds: await store.getFunds(), images: rows });
    await store.waitForPendingFundWrites();
    // Pictures are added one after another, as to a find in the editor: the time until each add
    // returns (file and journal entry on disk), and the same with the index write that folds them
    // in afterwards shared out over the ten.
    const addTimes = [];
    const foldedTimes = [];
    for (let round = 0; round < 3; round += 1) {
      const start = performance.now();
      for (let i = 0; i < 10; i += 1) {
        const one = performance.now();
        await store.saveImage({ id: `neu-${round}-${i}`, fundId: finds[round * 10 + i].id, filename: 'neu.jpg', order: 1, mimeType: 'image/jpeg', blob: new Blob([pictureBytes], { type: 'image/jpeg' }) });
        addTimes.push(performance.now() - one);
      }
      await store.waitForPendingFundWrites();
      foldedTimes.push((performance.now() - start) / 10);
    }
    const fileTimes = [];
    for (let i = 0; i < 7; i += 1) {
      const start = performance.now();
      const writer = await (await probe.getFileHandle(`bild-${i}.jpg`, { create: true })).createWritable();
      await writer.write(new Blob([pictureBytes]));
      await writer.close();
      fileTimes.push(performance.now() - start);
    }
    await root.removeEntry('bench-probe', { recursive: true });
    await store.waitForPendingFundWrites();
    return { save: median(saveTimes), plain: median(plainTimes), add: median(addTimes), folded: median(foldedTimes), file: median(fileTimes) };
  });
  // Start-up refill: the working copy is marked as not current, and the page starts anew in place
  // (the same start sequence as at a program start), so it is rebuilt from the folder.
  const refill = await host.page.evaluate(async () => {
    const store = await import('/js/store/index.js');
    const { restartPage } = await import('/js/shell/restart.js');
    localStorage.removeItem('quarnel.workingCacheMaster');
    const start = performance.now();
    const ready = new Promise((done) => window.addEventListener('quarnel:db-ready', () => done(performance.now()), { once: true }));
    await restartPage();
    return { dbReady: (await ready) - start, finds: (await store.getFunds()).length, pictures: (await store.getAllImageMetadata()).length };
  });
  await host.stop();

  const f = (ms) => `${ms.toFixed(1)} ms`;
  console.log(`save one find (20,000 in the folder): ${f(results.save)}; same bytes written plainly ${f(results.plain)}; ratio ${(results.save / results.plain).toFixed(2)}`);
  console.log(`add one picture (30,000 in the folder): ${f(results.add)} until the add returns; picture file alone ${f(results.file)}; ratio ${(results.add / results.file).toFixed(2)}`);
  console.log(`  with the index write of ten adds shared out: ${f(results.folded)} per picture; ratio ${(results.folded / results.file).toFixed(2)}`);
  console.log(`start-up refill of ${refill.finds} finds and ${refill.pictures} picture entries: quarnel:db-ready after ${f(refill.dbReady)}`);
} finally {
  removeHome(home);
}
