// The timeline's document in the device folder: data/history.json and, beside it, the state
// before the last change (data/history-previous.json), to fall back on when the current file is
// damaged. Saves and restores run one after another; every file written is read back and checked.
// Google Drive as the data store has no device folder: the timeline is not offered there.
import { message } from '../i18n/index.js';
import { PAGE_EVENTS } from '../page-events.js';
import { nowIso } from '../records/index.js';
import { isDriveMaster, recordExternalChange } from '../store/index.js';
import { jsonText, readText, writeText } from '../folder/folder-files.js';
import { PATHS } from '../folder/folder-layout.js';
import { current as folderState } from '../folder/folder-state.js';
import { emptyHistory, HistoryError, validateHistory } from './history-document.js';

export const HISTORY_FILE = 'history.json';
export const HISTORY_PREVIOUS_FILE = 'history-previous.json';
// The longest answer kept for a year (the answer field allows no more).
export const ANSWER_MAX_LENGTH = 100000;

const pathOf = (file) => `${PATHS.data}/${file}`;

// The device folder's root while it is the primary copy, null without one; throws while a link
// leading out of it blocks the folder.
function activeFolderRoot() {
  if (!folderState.enabled || !folderState.root) return null;
  if (folderState.linkBlock) throw new Error(folderState.linkBlock);
  return folderState.root;
}

function announceHistoryChanged(detail) {
  globalThis.dispatchEvent?.(new CustomEvent(PAGE_EVENTS.historyChanged, { detail }));
}

// One file's document: { missing } or { doc } or { error } (damaged or not a timeline document).
// A folder that cannot be read throws.
async function readDocument(root, file) {
  const text = await readText(root, pathOf(file));
  if (text === null) return { missing: true };
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { error: new HistoryError('history.invalidFormat') };
  }
  try {
    return { doc: validateHistory(parsed) };
  } catch (error) {
    return { error };
  }
}

// folder(): the folder's root handle, or null when there is none; recordChange(kind, action, id):
// the change journal's entry, after which the folder store commits; driveMaster(): whether
// Google Drive is the data store; announce(detail): tells the page the document changed.
export function createHistoryStore({
  folder = activeFolderRoot, recordChange = recordExternalChange, driveMaster = isDriveMaster, announce = announceHistoryChanged,
} = {}) {
  let chain = Promise.resolve();
  // Strictly one after another; a failed operation does not hold up the next.
  function queued(work) {
    const run = chain.then(work, work);
    chain = run.catch(() => {});
    return run;
  }

  const available = () => !driveMaster();

  function rootForReading() {
    if (!available()) throw new Error(message('history.driveUnavailable'));
    return folder();
  }

  function rootForWriting() {
    const root = rootForReading();
    if (!root) throw new Error(message('folder.noFolderChosen'));
    return root;
  }

  // The current document: history.json, or when it is damaged the previous state. A newer
  // version is never replaced by an older state: its error stands.
  async function readFrom(root) {
    if (!root) return emptyHistory();
    const read = await readDocument(root, HISTORY_FILE);
    if (read.missing) return emptyHistory();
    if (read.doc) return read.doc;
    if (read.error.key === 'history.unsupportedVersion') throw read.error;
    const previous = await readDocument(root, HISTORY_PREVIOUS_FILE);
    if (previous.missing) throw read.error;
    if (previous.doc) return previous.doc;
    throw new Error(message('history.bothInvalid'));
  }

  // Writes the document and reads it back: the text must be what was written and a valid document.
  async function writeChecked(root, file, doc) {
    const text = jsonText(doc);
    await writeText(root, pathOf(file), text);
    const back = await readText(root, pathOf(file));
    let valid = false;
    try {
      valid = back === text && !!validateHistory(JSON.parse(back));
    } catch {
      valid = false;
    }
    if (!valid) throw new Error(message('history.notVerified', { file }));
  }

  function readHistory() {
    return queued(async () => readFrom(rootForReading()));
  }

  // update(copy of the current document) → the new document (or the copy changed in place).
  function saveHistory(update) {
    return queued(async () => {
      const root = rootForWriting();
      const before = await readFrom(root);
      const copy = JSON.parse(JSON.stringify(before));
      const returned = await update(copy);
      const next = validateHistory(returned === undefined ? copy : returned);
      await writeChecked(root, HISTORY_PREVIOUS_FILE, before);
      await writeChecked(root, HISTORY_FILE, next);
      try {
        await recordChange('history', 'save', 'history');
      } finally {
        // The files hold the change whatever became of its journal entry.
        announce({ action: 'save' });
      }
      return next;
    });
  }

  // A document from a backup or transfer (null: the empty one) replaces the current one, which
  // stays as the previous state when it can be read.
  function restoreHistory(doc) {
    return queued(async () => {
      const next = doc === null || doc === undefined ? emptyHistory() : validateHistory(doc);
      const root = rootForWriting();
      const before = await readFrom(root).catch(() => null);
      if (before) await writeChecked(root, HISTORY_PREVIOUS_FILE, before);
      await writeChecked(root, HISTORY_FILE, next);
      announce({ action: 'restore' });
      return next;
    });
  }

  function saveResearch(year, { prompt, answer }) {
    return saveHistory((doc) => {
      const at = nowIso();
      doc.settings.research = doc.settings.research ?? {};
      doc.settings.research[String(year)] = {
        prompt: String(prompt ?? ''), answer: String(answer ?? '').slice(0, ANSWER_MAX_LENGTH), updatedAt: at,
      };
      doc.updatedAt = at;
      return doc;
    });
  }

  function deleteResearch(year) {
    return saveHistory((doc) => {
      if (doc.settings.research) delete doc.settings.research[String(year)];
      doc.updatedAt = nowIso();
      return doc;
    });
  }

  return { readHistory, saveHistory, restoreHistory, saveResearch, deleteResearch, historyAvailable: available };
}

const pageStore = createHistoryStore();

export const { readHistory, saveHistory, restoreHistory, saveResearch, deleteResearch, historyAvailable } = pageStore;

// Why the timeline is not offered ("" when it is).
export function historyUnavailableText() {
  return historyAvailable() ? '' : message('history.driveUnavailable');
}
