// Reading and committing the Drive state, one commit at a time. Meta has no lock, so a commit
// proves this device's working cache only when it is sure nothing came between:
// - the state read before the commit is the one the cache was proven at (another device's commit
//   in between means the cache misses that device's rows);
// - the state read back after the write is the one written (another device that wrote the same
//   generation over it, or after it, leaves this cache unproven).
// A device that finds its own generation under another commit id has collided: it rebuilds and
// commits once more, so that the other device's token goes stale too.
import { message } from '../i18n/index.js';
import { createSerialQueue } from '../storage/index.js';
import { PAGE_EVENTS } from '../page-events.js';
import { metaWithState, nextState, stateFromMeta } from './drive-state.js';
import { tabRange } from './row-layout.js';
import { META_TAB } from './workbook-tabs.js';

// ctx: { client, id() → the workbook's id, grid(tab), rootId() → the bound folder, identity() →
// { id, name } of this client, now(), newId(), dispatch(name, detail) }.
export function createStateCommits(ctx) {
  const queue = createSerialQueue();
  let proven = null; // the token this device's cache is known to match
  let lastCommit = null; // { generation, commitId } of this device's last written commit

  // opened: Meta's rows read by the open that just happened, instead of a read of their own.
  async function readMeta(opened = null) {
    const values = opened ?? (await ctx.client.getValues(await ctx.id(), tabRange(META_TAB, 'A:B')))?.values ?? [];
    const state = stateFromMeta(values);
    if (state.rootFolderId && state.rootFolderId !== ctx.rootId()) throw new Error(message('sheets.stateOtherRoot'));
    return { state, values };
  }

  // Meta's grid holds the rewritten rows before they are written.
  async function fitMeta(rows) {
    const grid = ctx.grid(META_TAB);
    if (!grid || grid.rowCount >= rows && grid.columnCount >= 2) return;
    const next = { rowCount: Math.max(grid.rowCount, rows), columnCount: Math.max(grid.columnCount, 2) };
    await ctx.client.batchUpdate(await ctx.id(), [{ updateSheetProperties: {
      properties: { sheetId: grid.sheetId, gridProperties: next }, fields: 'gridProperties.rowCount,gridProperties.columnCount' } }], { checkWrite: true });
    Object.assign(grid, next);
  }

  async function commitNow({ change = {}, counts = {} }) {
    const { state: before, values } = await readMeta();
    const next = nextState(before, { change, counts, rootFolderId: ctx.rootId(), client: ctx.identity(),
      commitId: ctx.newId(), updatedAt: ctx.now().toISOString() });
    const rows = metaWithState(values, next);
    await fitMeta(rows.length);
    await ctx.client.update(await ctx.id(), tabRange(META_TAB, `A1:B${rows.length}`), rows);
    lastCommit = { generation: next.generation, commitId: next.commitId };
    const { state: after } = await readMeta();
    const written = after.token === next.token;
    const collided = after.generation === next.generation && after.commitId !== next.commitId;
    const adoptable = written && proven !== null && before.token === proven;
    proven = adoptable ? next.token : null;
    if (written) ctx.dispatch(PAGE_EVENTS.driveStateCommitted, next);
    return { state: next, before, after, written, adoptable, collided };
  }

  return {
    readState: async (opened = null) => (await readMeta(opened)).state,
    // → { state, before, after, written, adoptable, collided }; commits run strictly in turn.
    commit: (options = {}) => queue.enqueue(() => commitNow(options)),
    flush: () => queue.idle(),
    // The cache was rebuilt from, or checked against, this state.
    prove(token) {
      proven = token ?? null;
    },
    proven: () => proven,
    // Whether a state read shows this device's last commit replaced by another of its generation.
    collidedWith(state) {
      return Boolean(lastCommit && state && state.generation === lastCommit.generation && state.commitId !== lastCommit.commitId);
    },
  };
}
