// Shared steps of the device folder tests: reading what the folder holds, a restart of the page
// over the same database and folder, and a plain find record.
import { closeDatabaseForTests } from '../../www/js/store/db-core.js';
import * as store from '../../www/js/store/index.js';
import * as folder from '../../www/js/folder/folder-primary.js';
import { closeMetaForTests } from '../../www/js/folder/storage-meta.js';
import { MemoryFolderHandle } from './memory-folder.mjs';
import { freshStore } from './store-env.mjs';

export const FUNDS = 'Quarnel/data/funds';

export async function readJson(root, path) {
  return JSON.parse(await root.readText(path));
}

export async function fundFiles(root) {
  const dir = await root.getDirectoryHandle('Quarnel').then((q) => q.getDirectoryHandle('data')).then((d) => d.getDirectoryHandle('funds'));
  const names = [];
  for await (const [name] of dir.entries()) names.push(name);
  return names.sort();
}

export async function folderFinds(root) {
  const manifest = await readJson(root, 'Quarnel/data/funds-manifest.json');
  const finds = [];
  for (const entry of manifest.batches) finds.push(...(await readJson(root, `${FUNDS}/${entry.file}`)).items);
  return { manifest, finds };
}

// A fresh page over the same IndexedDB and folder: what a restart does.
export async function restart(root, options) {
  folder.resetFolderPrimaryForTests();
  await closeDatabaseForTests();
  await closeMetaForTests();
  folder.useFolderForTests(root, options);
  await store.initDB();
}

export const find = (id, extra = {}) => ({ id, title: `Fund ${id}`, categoryId: 'uncategorized', ...extra });

export const settle = () => folder.flushFolderWrites();

// A fresh page with an empty store whose primary copy is a new in-memory folder; returns it.
export async function startWithNewFolder(name = 'Funde') {
  folder.resetFolderPrimaryForTests();
  await closeMetaForTests();
  await freshStore();
  const root = new MemoryFolderHandle(name);
  folder.useFolderForTests(root);
  await store.initDB();
  return root;
}
