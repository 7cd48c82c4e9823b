// Changes of the working cache carried to the data workbook, each followed by a commit of the
// Drive state: finds one after another in their own queue, master data (categories, Owners, coin
// types, settings) in another. A commit is adopted as the cache's new proof only when the state
// module says nothing came between; otherwise the cache stays unproven and is rebuilt at the
// next check. A failure is announced and the queue goes on.
import { message } from '../../i18n/index.js';
import { PAGE_EVENTS } from '../../page-events.js';
import { logText } from '../../records/index.js';
import { createSerialQueue } from '../../storage/index.js';
import { KINDS } from '../../sheets/index.js';

export const MASTER_EVENTS = Object.freeze({
  masterWritten: PAGE_EVENTS.driveMasterWritten,
  dataWritten: PAGE_EVENTS.driveDataWritten,
  masterError: PAGE_EVENTS.driveMasterError,
});

// The store's change kinds and their tabs; the comparison writes rows the tab lacks and nothing
// else, so a stale cache never removes or reverts another device's records.
const DATA_KINDS = Object.freeze({
  category: { kind: KINDS.categories, store: 'categories', count: 'categories' },
  owner: { kind: KINDS.owners, store: 'owners', count: 'owners' },
  coinType: { kind: KINDS.coinTypes, store: 'coinTypes', count: 'coinTypes' },
  settings: { kind: KINDS.settings, store: 'settings' },
});

// deps: { workbook, proof (cache-proof.js), connected(), store: { readRows(store, ids), readAll(store),
// settings() }, countRows(names), dispatch(name, detail) }.
export function createMasterWrites(deps) {
  const finds = createSerialQueue();
  const data = createSerialQueue();
  const announce = (name, detail) => deps.dispatch(name, detail);

  function needConnection() {
    if (!deps.connected()) throw new Error(message('drive.writeRefused'));
  }

  // Commits after a content write and adopts the state when it proves the cache.
  async function commit(change, counts) {
    const result = await deps.workbook.commitState({ change, counts });
    if (result.adoptable) await deps.proof.adopt(result.state);
    return result;
  }

  async function masterCounts() {
    const counts = await deps.countRows(['categories', 'owners', 'coinTypes']);
    return { categories: counts.categories, owners: counts.owners, coinTypes: counts.coinTypes };
  }

  // Finds saved or deleted: the rows of those the cache still has are written, the others deleted,
  // one commit for all. Resolves once the rows are written; committed resolves after the commit.
  function writeFinds(action, ids) {
    needConnection();
    const list = ids.map(String);
    if (list.some((id) => !id)) throw new Error(message('drive.findWithoutId'));
    let written;
    const content = new Promise((resolve, reject) => {
      written = { resolve, reject };
    });
    const committed = finds.enqueue(async () => {
      let rows;
      try {
        const cached = await deps.store.readRows('funds', list);
        const present = cached.filter(Boolean);
        const gone = list.filter((id, index) => !cached[index]);
        if (present.length === 1 && !gone.length) rows = [await deps.workbook.queueSave('funds', present[0])];
        else if (!present.length && gone.length === 1) rows = [await deps.workbook.queueDelete('funds', gone[0])];
        else {
          if (present.length) await deps.workbook.queueSaveMany('funds', present);
          if (gone.length) await deps.workbook.queueDeleteMany('funds', gone);
        }
        await deps.workbook.flush();
        written.resolve();
      } catch (error) {
        written.reject(error);
        announce(MASTER_EVENTS.masterError, { message: error?.message ?? String(error), action, id: list.length === 1 ? list[0] : null,
          storage: 'google-sheets' });
        throw error;
      }
      try {
        const { funds: count } = await deps.countRows(['funds']);
        const id = list.length === 1 ? list[0] : null;
        const result = await commit({ kind: 'fund', action: list.length === 1 ? action : 'batch', id }, { funds: count });
        announce(MASTER_EVENTS.masterWritten, { action, id, verified: true, count, storage: 'google-sheets',
          write: rows ? { action, row: rows[0] } : null, driveState: result.state });
        return result;
      } catch (error) {
        console.error('[Drive] Stand nach Fundänderung nicht festgeschrieben:', logText(error));
        announce(MASTER_EVENTS.masterError, { message: error?.message ?? String(error), action, id: list.length === 1 ? list[0] : null,
          storage: 'google-sheets', stateOnly: true });
        throw error;
      }
    });
    committed.catch(() => {});
    return { content, committed };
  }

  // A master-data change: a saved or deleted record written directly, or (no id) the rows the
  // tab lacks. Resolves after the commit.
  function writeData(kindName, { action = 'save', id = null } = {}) {
    needConnection();
    const entry = DATA_KINDS[kindName];
    if (!entry) throw new Error(message('drive.unknownDataKind', { kind: kindName }));
    const task = data.enqueue(async () => {
      try {
        if (entry.kind === KINDS.settings) {
          if (action === 'delete') throw new Error(message('drive.settingsNotDeletable'));
          await deps.workbook.queueSave('settings', await deps.store.settings());
        } else if (id !== null && id !== undefined) {
          const [row] = await deps.store.readRows(entry.store, [String(id)]);
          if (action === 'delete' || !row) await deps.workbook.queueDelete(entry.kind.name, String(id));
          else await deps.workbook.queueSave(entry.kind.name, row);
        } else {
          await deps.workbook.addMissing(entry.kind.name, await deps.store.readAll(entry.store));
        }
        await deps.workbook.flush();
        const result = await commit({ kind: kindName, action, id: id ?? kindName }, await masterCounts());
        announce(MASTER_EVENTS.dataWritten, { kind: kindName, action, id, storage: 'google-sheets', direct: id !== null && id !== undefined });
        return result;
      } catch (error) {
        console.error('[Drive] Stammdaten nicht geschrieben:', logText(error));
        announce(MASTER_EVENTS.masterError, { message: error?.message ?? String(error), kind: kindName, storage: 'google-sheets' });
        throw error;
      }
    });
    return task;
  }

  return {
    writeFinds,
    writeData,
    // Every queued write and its commit done.
    async flush() {
      await finds.idle();
      await data.idle();
      await deps.workbook.flush();
      await deps.workbook.flushCommits();
    },
  };
}
