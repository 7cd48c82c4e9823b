// The page's storage survives an orderly stop, and the page's folder and save pickers reach the
// disk (answered from QUARNEL_PICK_PATH).
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { dataFolder, launchHost, makeHome, removeHome, withHost } from '../support/host-launcher.mjs';
import { waitFor } from '../support/wait.mjs';

test('storage written just before SIGTERM is there after a restart', async () => {
  const home = makeHome();
  try {
    const first = await launchHost({ home });
    await first.page.evaluate(async () => {
      localStorage.setItem('quarnel.probe', 'Denar des Augustus');
      await new Promise((done, fail) => {
        const open = indexedDB.open('quarnel-probe', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('finds', { keyPath: 'id' });
        open.onerror = () => fail(open.error);
        open.onsuccess = () => {
          const tx = open.result.transaction('finds', 'readwrite', { durability: 'strict' });
          tx.objectStore('finds').put({ id: 'f-1', title: 'Scheibenfibel' });
          tx.oncomplete = () => done();
          tx.onerror = () => fail(tx.error);
        };
      });
    });
    const ended = await first.stop('SIGTERM');
    assert.deepEqual(ended, { code: 0, signal: null }, 'SIGTERM ends the program in order');
    assert.ok(existsSync(join(dataFolder(home), 'webview')), 'the profile lives in the per-user data folder');

    const second = await launchHost({ home });
    try {
      const kept = await second.page.evaluate(async () => {
        const title = await new Promise((done, fail) => {
          const open = indexedDB.open('quarnel-probe', 1);
          open.onerror = () => fail(open.error);
          open.onsuccess = () => {
            const get = open.result.transaction('finds').objectStore('finds').get('f-1');
            get.onsuccess = () => done(get.result?.title ?? null);
            get.onerror = () => fail(get.error);
          };
        });
        return { local: localStorage.getItem('quarnel.probe'), title };
      });
      assert.deepEqual(kept, { local: 'Denar des Augustus', title: 'Scheibenfibel' });
    } finally {
      await second.stop();
    }
  } finally {
    removeHome(home);
  }
});

test('folder and save pickers write where the picker answered', async () => {
  const env = (home) => {
    const chosen = join(home, 'Geraeteordner');
    mkdirSync(chosen);
    return { QUARNEL_PICK_PATH: chosen };
  };
  await withHost({ env }, async (host) => {
    const chosen = join(host.home, 'Geraeteordner');
    // Pickers need a user gesture: real clicks on buttons that start them.
    await host.page.evaluate(() => {
      const folderButton = document.createElement('button');
      folderButton.id = 'pick-folder';
      folderButton.textContent = 'Ordner';
      folderButton.addEventListener('click', async () => {
        try {
          const folder = await window.showDirectoryPicker({ mode: 'readwrite' });
          const handle = await folder.getFileHandle('probe.json', { create: true });
          const writable = await handle.createWritable();
          await writable.write('{"format":"quarnel-probe"}');
          await writable.close();
          document.body.dataset.folder = folder.name;
        } catch (error) {
          document.body.dataset.folder = `error: ${error}`;
        }
      });
      const saveButton = document.createElement('button');
      saveButton.id = 'pick-save';
      saveButton.textContent = 'Speichern';
      saveButton.addEventListener('click', async () => {
        try {
          const handle = await window.showSaveFilePicker({ suggestedName: 'Fundbericht.txt' });
          const writable = await handle.createWritable();
          await writable.write('Bericht');
          await writable.close();
          document.body.dataset.saved = handle.name;
        } catch (error) {
          document.body.dataset.saved = `error: ${error}`;
        }
      });
      document.body.prepend(folderButton, saveButton);
    });
    await host.page.click('#pick-folder');
    const folderName = await waitFor(() => host.page.evaluate(() => document.body.dataset.folder), 'the folder picker');
    assert.equal(folderName, 'Geraeteordner');
    assert.equal(readFileSync(join(chosen, 'probe.json'), 'utf8'), '{"format":"quarnel-probe"}');

    await host.page.click('#pick-save');
    const savedName = await waitFor(() => host.page.evaluate(() => document.body.dataset.saved), 'the save picker');
    assert.equal(savedName, 'Fundbericht.txt');
    assert.equal(readFileSync(join(chosen, 'Fundbericht.txt'), 'utf8'), 'Bericht');
  });
});
