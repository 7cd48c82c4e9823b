// Saving a file the user names: the page's save dialog, then the bytes written and read back.
// The dialog needs the click that asked for it, so it opens before anything is awaited; the data
// is produced afterwards.
import { message } from '../i18n/index.js';

const asBlob = (content, type) => (content instanceof Blob ? content : new Blob([content], { type: type || '' }));

// types: the dialog's file types ([{ description, accept: { mime: ['.ext'] } }]); data: a Blob, a
// text, or a function giving one (or a promise of one), called once a file was chosen.
// Returns { name, size }, or null when the user cancelled the dialog. Call it synchronously from
// the click handler: it opens the dialog before its first await.
export async function saveFile({ suggestedName, types = [], data }, { picker = globalThis.showSaveFilePicker } = {}) {
  if (typeof picker !== 'function') throw new Error(message('saveFile.unavailable'));
  const choosing = picker.call(globalThis, { suggestedName, types });
  let handle;
  try {
    handle = await choosing;
  } catch (error) {
    if (error?.name === 'AbortError') return null;
    throw error;
  }
  const mime = Object.keys(types[0]?.accept ?? {})[0];
  const blob = asBlob(typeof data === 'function' ? await data() : data, mime);
  const writable = await handle.createWritable();
  try {
    await writable.write(blob);
    await writable.close();
  } catch (error) {
    try {
      await writable.abort?.();
    } catch { /* the write's own error is the one to report */ }
    throw error;
  }
  // What reached the disk is checked, not assumed.
  const saved = (await handle.getFile()).size;
  if (saved !== blob.size) throw new Error(message('saveFile.incomplete', { saved, expected: blob.size }));
  return { name: handle.name, size: saved };
}
