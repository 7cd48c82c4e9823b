// Saving a file the user names: the page's save dialog, then the bytes written and read back.
// The dialog needs the click that asked for it, so it opens before anything is awaited; the data
// is produced afterwards.
import { message } from '../i18n/index.js';

const asBlob = (content, type) => (content instanceof Blob ? content : new Blob([content], { type: type || '' }));

// A dialog refused for want of the click (the engine asks for one) can still be opened later.
const WITHOUT_GESTURE = ['SecurityError', 'NotAllowedError'];

// The chosen file handle, or null when the user cancelled.
async function choose(picker, options) {
  try {
    return await picker.call(globalThis, options);
  } catch (error) {
    if (error?.name === 'AbortError') return null;
    throw error;
  }
}

// types: the dialog's file types ([{ description, accept: { mime: ['.ext'] } }]); data: a Blob, a
// text, or a function giving one (or a promise of one), called once a file was chosen.
// laterName(): when the dialog could not be opened at the click, it is opened once the data is
// made, proposing this name. Returns { name, size }, or null when the user cancelled the dialog.
// Call it synchronously from the click handler: it opens the dialog before its first await.
export async function saveFile({ suggestedName, types = [], data, laterName = null }, { picker = globalThis.showSaveFilePicker } = {}) {
  if (typeof picker !== 'function') throw new Error(message('saveFile.unavailable'));
  let handle;
  try {
    handle = await choose(picker, { suggestedName, types });
    if (handle === null) return null;
  } catch (error) {
    if (!laterName || !WITHOUT_GESTURE.includes(error?.name)) throw error;
    handle = undefined;
  }
  // The file is opened for writing as soon as it is chosen: the engine asks for the write
  // permission with the user's pick, which is gone once a long export has made its data.
  let writable = handle ? await handle.createWritable() : null;
  let blob;
  try {
    const mime = Object.keys(types[0]?.accept ?? {})[0];
    blob = asBlob(typeof data === 'function' ? await data() : data, mime);
    if (!handle) {
      handle = await choose(picker, { suggestedName: laterName(), types });
      if (handle === null) return null;
      writable = await handle.createWritable();
    }
    await writable.write(blob);
    await writable.close();
  } catch (error) {
    // Nothing half-written stays under the chosen name.
    try {
      await writable?.abort?.();
    } catch { /* the first error is the one to report */ }
    throw error;
  }
  // What reached the disk is checked, not assumed.
  const saved = (await handle.getFile()).size;
  if (saved !== blob.size) throw new Error(message('saveFile.incomplete', { saved, expected: blob.size }));
  return { name: handle.name, size: saved };
}
