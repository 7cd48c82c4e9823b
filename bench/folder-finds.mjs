// A page function for benches: window.__folderFinds() gives every find of the device folder's fund
// batches, read through the folder handle the page keeps (the same file API the writes go through),
// so a bench can tell when a change has reached the primary copy.
export function installFolderFindsReader() {
  window.__folderFinds = async () => {
    const call = (req) => new Promise((done, fail) => {
      req.onsuccess = () => done(req.result);
      req.onerror = () => fail(req.error);
    });
    const db = await call(indexedDB.open('quarnel-storage-meta'));
    let root;
    try {
      root = (await call(db.transaction('meta').objectStore('meta').get('folderHandle')))?.value;
    } finally {
      db.close();
    }
    if (!root) throw new Error('no device folder handle on the page');
    const data = await (await root.getDirectoryHandle('Quarnel')).getDirectoryHandle('data');
    const read = async (dir, name) => JSON.parse(await (await (await dir.getFileHandle(name)).getFile()).text());
    const manifest = await read(data, 'funds-manifest.json');
    const funds = await data.getDirectoryHandle('funds');
    const finds = [];
    for (const batch of manifest.batches) finds.push(...(await read(funds, batch.file)).items);
    return finds;
  };
}
