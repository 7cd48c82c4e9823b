// Finds in the device folder: batch files of at most 200 finds and the manifest that names them.
// A changed batch is written under a new name before the manifest points to it, so an
// interrupted write leaves the previous manifest and its files intact.
import { message } from '../i18n/index.js';
import { jsonText, listJsonFiles, readJson, removeFile, writeJsonVerified } from './folder-files.js';
import { logText } from '../records/index.js';
import { FORMATS, PATHS } from './folder-layout.js';
import { inParallel } from '../storage/index.js';

export const BATCH_SIZE = 200;
export const FUNDS_DIR = PATHS.funds;
// Batch files read, written or removed at the same time.
const FILE_WORK_AT_ONCE = 6;
const FUND_MANIFEST = PATHS.fundManifest;
const OLD_FUNDS_FILE = PATHS.oldFunds;
const REVISION_FILE = PATHS.revision;

const randomPart = () => Array.from({ length: 6 }, () => Math.floor(Math.random() * 36).toString(36)).join('');

export function batchFileName(position, now = Date.now()) {
  return `funds-${now.toString(36)}-${randomPart()}-${String(position).padStart(4, '0')}.json`;
}

export function isValidFundManifest(manifest) {
  if (!manifest || manifest.format !== FORMATS.fundManifest.format || !Array.isArray(manifest.batches) || manifest.batchSize !== BATCH_SIZE) return false;
  const seen = new Set();
  let total = 0;
  for (const entry of manifest.batches) {
    if (!entry || typeof entry.file !== 'string' || !entry.file || !Array.isArray(entry.ids)) return false;
    if (entry.ids.length !== entry.count || entry.ids.length > BATCH_SIZE) return false;
    for (const id of entry.ids) {
      if (typeof id !== 'string' || !id || seen.has(id)) return false;
      seen.add(id);
    }
    total += entry.count;
  }
  return manifest.count === total;
}

export function isValidBatch(batch) {
  if (!batch || batch.format !== FORMATS.fundBatch.format || !Array.isArray(batch.items) || batch.items.length > BATCH_SIZE) return false;
  const seen = new Set();
  for (const find of batch.items) {
    const id = find?.id === undefined || find?.id === null ? '' : String(find.id);
    if (!id || seen.has(id)) return false;
    seen.add(id);
  }
  return true;
}

export function makeManifest(batches, revision) {
  return {
    ...FORMATS.fundManifest,
    batchSize: BATCH_SIZE,
    updatedAt: new Date().toISOString(),
    revision: revision ?? 0,
    count: batches.reduce((sum, entry) => sum + entry.count, 0),
    batches,
  };
}

// Batches read back from files written in this run. A batch file is never rewritten, so its name
// identifies its content; the next change of a find in it needs no read.
const recentBatches = new Map();
const RECENT_LIMIT = 16;

function remember(file, items) {
  recentBatches.delete(file);
  recentBatches.set(file, items);
  if (recentBatches.size > RECENT_LIMIT) recentBatches.delete(recentBatches.keys().next().value);
}

// A batch file about to be written: its manifest entry is known before the file is written.
function planBatch(items, position) {
  const file = batchFileName(position);
  const batch = { ...FORMATS.fundBatch, updatedAt: new Date().toISOString(), file, count: items.length, items };
  if (!isValidBatch(batch)) throw new Error(message('folder.batchCountMismatch', { name: file }));
  return { batch, entry: { file, ids: items.map((find) => String(find.id)), count: items.length } };
}

async function writePlannedBatch(root, { batch, entry }) {
  await writeJsonVerified(root, `${FUNDS_DIR}/${entry.file}`, batch, { fresh: true });
  remember(entry.file, batch.items);
  return entry;
}

async function writeBatch(root, items, position) {
  return writePlannedBatch(root, planBatch(items, position));
}

// Writes revision.json. The folder's revision never goes down: a working copy behind the folder
// (another device wrote meanwhile) must still see at its next start that the folder is newer.
export async function writeRevision(root, state, { fullWrite = false } = {}) {
  const stored = (await readJson(root, REVISION_FILE).catch(() => null))?.revision;
  const revision = Math.max(Number.isInteger(state?.revision) ? state.revision : 0, Number.isInteger(stored) ? stored : 0);
  const storage = fullWrite
    ? { version: FORMATS.revisionFull.version, fundFiles: true }
    : { version: FORMATS.revisionBatches.version, fundStorage: 'batches-200', fundBatchSize: BATCH_SIZE };
  const { version, ...rest } = storage;
  await writeJsonVerified(root, REVISION_FILE, {
    format: FORMATS.revisionBatches.format, version, createdAt: new Date().toISOString(), revision,
    deviceId: state?.deviceId ?? '', deviceName: state?.deviceName ?? '', ...rest,
  });
  return revision;
}

// Why a batch file cannot be used, in words for the user; null when it is a valid batch.
export function batchDamage(document) {
  if (document === null) return message('folder.cause.notFound');
  if (document === undefined) return message('folder.damage.notJson');
  if (document?.format !== FORMATS.fundBatch.format) return message('folder.damage.format', { format: String(document?.format ?? '') });
  if (!isValidBatch(document)) return message('folder.damage.items');
  return null;
}

async function readBatchItems(root, file) {
  const batch = await readJson(root, `${FUNDS_DIR}/${file}`);
  const damage = batchDamage(batch);
  if (damage) throw new Error(message('folder.batchDamaged', { name: file, reason: damage }));
  return batch.items;
}

// The manifest last read or written, per folder: every find change needs it, and reading 20,000
// ids again for each one would cost more than the change.
let known = { root: null, manifest: null };

export function forgetFundManifest() {
  known = { root: null, manifest: null };
  swept = null;
  recentBatches.clear();
}

// A manifest checked and made into text, ready to be written.
function prepareManifest(manifest) {
  if (!isValidFundManifest(manifest)) throw new Error(message('folder.manifestInvalid'));
  return { manifest, text: jsonText(manifest) };
}

async function writeManifestChecked(root, manifest, prepared = prepareManifest(manifest)) {
  // The read-back equals the text written, so it is the manifest just checked.
  await writeJsonVerified(root, FUND_MANIFEST, manifest, { unverified: message('folder.manifestUnverified'), text: prepared.text });
  known = { root, manifest };
}

// Removes the batch and per-find files of the batch folder that the manifest does not name: an
// orphan left by a cut-off write must not bring a deleted find back when the manifest is rebuilt.
// Anything else (a file that does not parse, a foreign or damaged document) is kept: it may be
// all that is left of something, and the next rebuild refuses it by name.
export async function removeUnlisted(root, manifest) {
  const named = new Set(manifest.batches.map((entry) => entry.file));
  for (const name of await listJsonFiles(root, FUNDS_DIR)) {
    if (named.has(name)) continue;
    const document = await readJson(root, `${FUNDS_DIR}/${name}`).catch(() => undefined);
    if (!isValidBatch(document) && !isPerFindFile(document)) continue;
    try {
      await removeFile(root, `${FUNDS_DIR}/${name}`);
    } catch (error) {
      console.warn('Quarnel Geräteordner: alte Batch-Datei konnte nicht entfernt werden.', name, logText(error));
    }
  }
}

function splitChecked(finds) {
  const seen = new Set();
  for (const find of finds) {
    const id = find?.id === undefined || find?.id === null ? '' : String(find.id);
    if (!id) throw new Error(message('folder.findWithoutId'));
    if (seen.has(id)) throw new Error(message('folder.duplicateFindId', { id }));
    seen.add(id);
  }
  const batches = [];
  for (let i = 0; i < finds.length; i += BATCH_SIZE) batches.push(finds.slice(i, i + BATCH_SIZE));
  return batches;
}

// Writes all finds as fresh batches and a new manifest; the old files go afterwards.
export async function writeAllFinds(root, finds, state, progress = () => {}) {
  const groups = splitChecked(finds);
  let done = 0;
  const entries = await inParallel(groups, FILE_WORK_AT_ONCE, async (items, index) => {
    const entry = await writeBatch(root, items, index + 1);
    done += items.length;
    progress({ phase: 'funds', done, total: finds.length });
    return entry;
  });
  progress({ phase: 'manifest' });
  const manifest = makeManifest(entries, state?.revision);
  await writeManifestChecked(root, manifest);
  await writeRevision(root, state);
  await removeUnlisted(root, manifest);
  await removeFile(root, OLD_FUNDS_FILE);
  return manifest;
}

export async function readFundManifest(root) {
  if (known.root === root && known.manifest) return known.manifest;
  const manifest = await readJson(root, FUND_MANIFEST);
  if (!isValidFundManifest(manifest)) return null;
  known = { root, manifest };
  return manifest;
}

const isPerFindFile = (document) => document?.format === FORMATS.perFind.format && !!document.value
  && String(document.id) === String(document.value.id);

// What the batch folder holds besides a valid manifest: batch files, and older per-find files.
// Any other file stops the rebuild by name; rebuilding without it would lose what it holds.
async function scanFundFolder(root) {
  const batches = [];
  const perFind = [];
  for (const name of await listJsonFiles(root, FUNDS_DIR)) {
    const document = await readJson(root, `${FUNDS_DIR}/${name}`);
    if (isValidBatch(document)) batches.push({ name, document });
    else if (isPerFindFile(document)) perFind.push({ name, find: document.value });
    else throw new Error(message('folder.invalidOldFile', { name }));
  }
  return { batches, perFind };
}

function mergeFinds(sources) {
  const byId = new Map();
  for (const find of sources) {
    const id = String(find.id);
    const previous = byId.get(id);
    if (previous && JSON.stringify(previous) !== JSON.stringify(find)) {
      throw new Error(message('folder.conflictingFindId', { id }));
    }
    byId.set(id, find);
  }
  return [...byId.values()];
}

// Makes sure the folder has a valid batch master. Older forms (funds.json, per-find files) are
// converted; batch files without a valid manifest are only deleted when older-form files prove an
// interrupted migration, otherwise the manifest is rebuilt from them. A folder without any finds
// takes the working copy's.
export async function ensureBatchMaster(root, { workingFinds = async () => [], state = null } = {}) {
  const valid = await readFundManifest(root);
  if (valid) return valid;
  const { batches, perFind } = await scanFundFolder(root);
  const oldFile = await readJson(root, OLD_FUNDS_FILE);
  const olderForms = perFind.length > 0 || Array.isArray(oldFile?.items);
  let finds;
  if (olderForms) {
    finds = mergeFinds([...batches.flatMap((b) => b.document.items), ...perFind.map((p) => p.find)]);
    if (!finds.length) finds = Array.isArray(oldFile?.items) ? oldFile.items : [];
  } else if (batches.length) {
    // Only batch files: their finds are the data; a manifest is written for them again.
    finds = mergeFinds(batches.flatMap((b) => b.document.items));
  } else {
    finds = await workingFinds();
  }
  return writeAllFinds(root, finds, state);
}

// Reads every batch named by the manifest and checks it against the manifest.
export async function readAllFinds(root, manifest) {
  const seen = new Set();
  const finds = [];
  const read = await inParallel(manifest.batches, FILE_WORK_AT_ONCE, (entry) => readBatchItems(root, entry.file));
  for (const [n, entry] of manifest.batches.entries()) {
    const items = read[n];
    if (items.length !== entry.count) throw new Error(message('folder.batchCountMismatch', { name: entry.file }));
    const listed = new Set(entry.ids);
    for (const find of items) {
      const id = String(find.id);
      if (!listed.has(id)) throw new Error(message('folder.findNotInEntry', { id, name: entry.file }));
      if (seen.has(id)) throw new Error(message('folder.duplicateInMaster', { id }));
      seen.add(id);
      finds.push(find);
    }
  }
  if (finds.length !== manifest.count) {
    throw new Error(message('folder.countMismatch', { read: finds.length, expected: manifest.count }));
  }
  return finds;
}

// Older folders: finds from per-find files or funds.json.
export async function readOlderFinds(root) {
  const { perFind } = await scanFundFolder(root);
  if (perFind.length) return mergeFinds(perFind.map((p) => p.find));
  const oldFile = await readJson(root, OLD_FUNDS_FILE);
  return Array.isArray(oldFile?.items) ? oldFile.items : [];
}

// Whether the folder's find was saved after the one about to replace it (both times known).
function isNewer(inFolder, find) {
  const folderTime = Date.parse(inFolder?.updatedAt ?? '');
  const ownTime = Date.parse(find?.updatedAt ?? '');
  return Number.isFinite(folderTime) && Number.isFinite(ownTime) && folderTime > ownTime;
}

// Where the changed finds are: batch index per id, for the ids the manifest names.
function batchPositions(manifest, keys) {
  const wanted = new Set(keys);
  const positions = new Map();
  manifest.batches.forEach((entry, index) => {
    for (const id of entry.ids) if (wanted.has(id)) positions.set(id, index);
  });
  return positions;
}

// Applies one batch's changes to its items (a copy); finds are replaced in place or removed.
function applyToBatch(items, changes) {
  const at = new Map(items.map((item, index) => [String(item.id), index]));
  const removed = new Set();
  for (const [key, find] of changes) {
    const index = at.get(key);
    if (index === undefined) throw new Error(message('folder.findMissingInBatch', { id: key }));
    if (!find) removed.add(index);
    // Another device may have saved this find later; its version is kept, and the next refill
    // brings it into the working copy.
    else if (isNewer(items[index], find)) console.warn('Quarnel Geräteordner: neuere Fassung im Ordner bleibt erhalten.', key);
    else items[index] = find;
  }
  return removed.size ? items.filter((item, index) => !removed.has(index)) : items;
}

// Writes changes of finds: changes maps each find id to the stored find, or null when it was
// deleted. Every affected batch is written once under a new name, then the manifest once: until
// the manifest is written nothing of the change is visible, afterwards all of it is.
export async function writeFindChanges(root, manifest, changes, state) {
  const { batches } = manifest;
  const positions = batchPositions(manifest, [...changes.keys()].map(String));
  const changesOf = new Map();
  const added = [];
  for (const [id, find] of changes) {
    const key = String(id);
    const index = positions.get(key);
    if (index === undefined) {
      if (find) added.push(find);
      continue;
    }
    if (!changesOf.has(index)) changesOf.set(index, []);
    changesOf.get(index).push([key, find]);
  }
  const itemsOf = async (index) => {
    const cached = known.root === root && recentBatches.get(batches[index].file);
    return cached ? [...cached] : [...(await readBatchItems(root, batches[index].file))];
  };
  const edited = new Map();
  const affected = [...changesOf.keys()];
  const read = await inParallel(affected, FILE_WORK_AT_ONCE, itemsOf);
  affected.forEach((index, n) => edited.set(index, applyToBatch(read[n], changesOf.get(index))));
  // New finds fill batches with room first; a batch that cannot be read takes none.
  for (let index = 0; index < batches.length && added.length; index += 1) {
    const size = edited.has(index) ? edited.get(index).length : batches[index].count;
    if (size >= BATCH_SIZE) continue;
    if (!edited.has(index)) {
      const items = await itemsOf(index).catch((error) => {
        console.warn('Quarnel Geräteordner: Batch nicht lesbar, neue Funde kommen in eigene Batches.', logText(error));
        return null;
      });
      if (!items) continue;
      edited.set(index, items);
    }
    const items = edited.get(index);
    items.push(...added.splice(0, BATCH_SIZE - items.length));
  }
  if (!edited.size && !added.length) return manifest;
  const writes = [...edited].filter(([, items]) => items.length).map(([index, items]) => ({ index, items }));
  for (let start = 0; start < added.length; start += BATCH_SIZE) {
    writes.push({ index: batches.length + start / BATCH_SIZE, items: added.slice(start, start + BATCH_SIZE) });
  }
  let written;
  try {
    const plans = writes.map(({ index, items }) => ({ index, plan: planBatch(items, index + 1) }));
    const replaced = new Map(plans.map(({ index, plan }) => [index, plan.entry]));
    const next = [];
    for (let index = 0; index < batches.length + Math.ceil(added.length / BATCH_SIZE); index += 1) {
      if (replaced.has(index)) next.push(replaced.get(index));
      else if (index < batches.length && !edited.has(index)) next.push(batches[index]);
    }
    // The manifest is checked and made ready while the batch files are being written.
    const writing = inParallel(plans, FILE_WORK_AT_ONCE, ({ plan }) => writePlannedBatch(root, plan));
    writing.catch(() => {});
    let prepared;
    try {
      written = makeManifest(next, state?.revision);
      prepared = prepareManifest(written);
    } finally {
      await writing.catch(() => {});
    }
    await writing;
    await writeManifestChecked(root, written, prepared);
  } catch (error) {
    // Batch files of this change may be left without a manifest naming them.
    swept = null;
    throw error;
  }
  // The files this change replaced go now, beside the revision; the data is valid whatever
  // happens to them. Files left by a write cut off earlier (in a run before, or one that failed
  // in this one) are looked for once, by listing the folder, which costs more than the change
  // itself at 20,000 finds.
  const removal = removeReplaced(root, manifest, written);
  try {
    await writeRevision(root, state);
  } finally {
    await removal;
  }
  return written;
}

async function removeReplaced(root, before, after) {
  const named = new Set(after.batches.map((entry) => entry.file));
  const replaced = before.batches.map((entry) => entry.file).filter((file) => !named.has(file));
  try {
    if (swept === root) {
      await removeFiles(root, replaced);
    } else {
      await removeUnlisted(root, after);
      swept = root;
    }
  } catch (error) {
    console.warn('Quarnel Geräteordner: alte Batch-Dateien konnten nicht entfernt werden.', logText(error));
  }
}

// The folder whose batch folder holds no file left over by a cut-off write (null: not known).
let swept = null;

async function removeFiles(root, names) {
  await inParallel(names, FILE_WORK_AT_ONCE, (name) => removeFile(root, `${FUNDS_DIR}/${name}`));
}
