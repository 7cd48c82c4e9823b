// The walk tabs of the data workbook read and written. Another device writes the same tabs, so a
// write never clears a tab nor rewrites other Walks' rows: the key column is read right before,
// and one Walk's rows are replaced in one spreadsheets.batchUpdate, which Google applies whole or
// not at all (rows written in place, the extra ones appended, the surplus deleted lowest last).
// A replacement too large for one request appends the new rows first and deletes the old ones
// last, so that a failure half way leaves a point twice (readers take one copy) and never none.
// Calls are meant to run one at a time (the workbook's write queue).
import { message } from '../i18n/index.js';
import { normalizeWalk, trackPointRecords } from '../records/walks.js';
import { tabRange } from './row-layout.js';
import { REQUEST_LIMIT } from './table-writes.js';
import { createWalkRestore } from './walk-restore.js';
import {
  addTabRequest, appendRequest, checkWorkbookCells, deleteRequests, growRequest, guardRequest, headerMatches, headerRequest, jsonBytes,
  otherTabCells, pointRow, rangeEnd, rowData, rowsFit, rowsOfKey, tracksOfValues, TRACK_TAB, unusedSheetId, updateRequests, walkRow,
  WALK_HEADERS as HEADERS, WALK_TAB, walksOfValues, workbookCells,
} from './walk-rows.js';

// The column each tab's rows are known by: the Walk's id, and a point's Walk.
const KEY_COLUMN = { [WALK_TAB]: 'A:A', [TRACK_TAB]: 'B:B' };
// Room for the request's own frame and the requests around the rows within Google's advised 2 MB.
const FRAME = 16 * 1024;
// A batch refused because the tabs changed since they were read is planned again from a new read.
const ROUNDS = 3;
const REPLAN = Symbol('replan');

class Replan extends Error {
  constructor(cause, { tabs = false } = {}) {
    super('replan', { cause });
    this.tabs = tabs;
  }
}

const keyText = (value) => (value === undefined || value === null ? '' : String(value).trim());

// The request of a batch that Google named in its refusal ("Invalid requests[3].updateCells: …").
function refusedRequest(error) {
  const match = /requests\[(\d+)\]/.exec(String(error?.body ?? error?.message ?? ''));
  return match ? Number(match[1]) : null;
}

// client: the Sheets client; id() → the workbook's id; tabs() → the tab properties by title that
// the opener keeps (kept up to date here for the walk tabs); readTabs() reads them again.
export function createWalkTabs({ client, id, tabs, readTabs, limit = REQUEST_LIMIT, random = Math.random }) {
  const budget = limit - FRAME;

  // Tabs by title, null when missing; the tab list is read again once when one is not known
  // (another device may have added it since the workbook was opened).
  async function findTabs(titles) {
    if (titles.some((title) => !tabs().has(title))) await readTabs();
    return titles.map((title) => {
      const tab = tabs().get(title);
      return tab && typeof tab.sheetId === 'number' ? tab : null;
    });
  }

  const freeSheetId = (taken) => unusedSheetId([...tabs().values()].map((tab) => tab.sheetId).concat(taken), random);
  const otherCells = () => otherTabCells(tabs());
  const restore = createWalkRestore({ client, id, tabs, readTabs, limit, budget, random });

  // The positions of guards and added tabs in a batch.
  function retryableOf(requests) {
    const positions = new Set();
    requests.forEach((request, index) => {
      if (request.addSheet || request.updateCells?.fields === 'note') positions.add(index);
    });
    return positions;
  }

  // A batch that changes rows by index carries guards. One that Google refused at a guard or at an
  // added tab (another device added it meanwhile), or with a busy answer, is planned again from a
  // new read, except in the last round, where the refusal is the answer.
  async function sendBatch(spreadsheetId, requests, { last }) {
    let answer;
    try {
      answer = await client.batchUpdate(spreadsheetId, requests, { checkWrite: last ? null : async () => ({ done: true, value: REPLAN }) });
    } catch (error) {
      const index = refusedRequest(error);
      if (!last && error?.status === 400 && index !== null && retryableOf(requests).has(index)) {
        throw new Replan(error, { tabs: Boolean(requests[index]?.addSheet) });
      }
      throw error;
    }
    if (answer === REPLAN) throw new Replan(null);
    return answer;
  }

  async function rounds(work) {
    for (let round = 1; ; round += 1) {
      try {
        return await work({ last: round === ROUNDS });
      } catch (error) {
        if (!(error instanceof Replan) || round === ROUNDS) throw error;
        if (error.tabs) await readTabs();
      }
    }
  }

  // A walk tab whose grid is narrower than its header grows first (only a tab another program made).
  async function widen(spreadsheetId, present) {
    const narrow = present.filter((tab) => tab.grid.columnCount < HEADERS[tab.title].length);
    if (!narrow.length) return;
    const extra = narrow.reduce((sum, tab) => sum + tab.grid.rowCount * (HEADERS[tab.title].length - tab.grid.columnCount), 0);
    checkWorkbookCells(workbookCells([...tabs().values()]) + extra);
    await client.batchUpdate(spreadsheetId, narrow.map((tab) => growRequest(tab.grid.sheetId,
      { rowCount: tab.grid.rowCount, columnCount: HEADERS[tab.title].length })), { checkWrite: true });
    for (const tab of narrow) tab.grid.columnCount = HEADERS[tab.title].length;
  }

  // Row 1 and the key column of the given walk tabs, in one read; a missing tab reads as empty.
  // Each: { title, grid (null when missing), header, keys, rowCount, columnCount }.
  async function readKeys(spreadsheetId, titles, { header = true } = {}) {
    const found = (await findTabs(titles)).map((grid, index) => ({ title: titles[index], grid }));
    const present = found.filter((tab) => tab.grid);
    await widen(spreadsheetId, present);
    const ranges = present.flatMap(({ title }) => [...(header ? [tabRange(title, '1:1')] : []), tabRange(title, KEY_COLUMN[title])]);
    const answer = ranges.length ? await client.batchGet(spreadsheetId, ranges) : { valueRanges: [] };
    const read = answer?.valueRanges ?? [];
    let at = 0;
    return found.map(({ title, grid }) => {
      if (!grid) return { title, grid: null, header: [], keys: [], rowCount: 0, columnCount: 0 };
      const top = header ? read[at++] : null;
      const column = read[at++];
      // The read's ranges reach the grid's edges: the freshest sizes of the tab.
      const rowCount = rangeEnd(column?.range)?.rows ?? grid.rowCount;
      const columnCount = Math.max(rangeEnd(top?.range)?.columns ?? grid.columnCount, HEADERS[title].length);
      Object.assign(grid, { rowCount, columnCount });
      return { title, grid, header: top?.values?.[0] ?? [], keys: column?.values ?? [], rowCount, columnCount };
    });
  }

  // What a write needs before rows go in: missing tabs added (one row, the header's width) and a
  // header that differs written.
  function prepareTabs(states) {
    const requests = [];
    const taken = [];
    for (const state of states) {
      const width = HEADERS[state.title].length;
      if (!state.grid) {
        const sheetId = freeSheetId(taken);
        taken.push(sheetId);
        requests.push(addTabRequest(sheetId, state.title, { rowCount: 1, columnCount: width }));
        Object.assign(state, { sheetId, added: true, rowCount: 1, columnCount: width });
      } else {
        state.sheetId = state.grid.sheetId;
      }
      if (state.added || !headerMatches(state.header, HEADERS[state.title])) requests.push(headerRequest(state.sheetId, HEADERS[state.title]));
    }
    return requests;
  }

  // After a batch: the walk tabs' grids as they now are (rows appended and deleted counted; the
  // next read of their key column corrects them).
  function settleGrids(states) {
    for (const state of states) {
      const rowCount = Math.max(1, state.rowCount + (state.appended ?? 0) - (state.deleted ?? 0));
      if (state.added) {
        tabs().set(state.title, { sheetId: state.sheetId, index: tabs().size, rowCount, columnCount: state.columnCount });
        state.grid = tabs().get(state.title);
        state.added = false;
      } else {
        Object.assign(state.grid, { rowCount });
      }
      Object.assign(state, { rowCount, appended: 0, deleted: 0 });
    }
  }

  // The cells after a write that appends `appended` rows to each tab (deletions not counted).
  function cellsAfter(states) {
    return otherCells() + states.reduce((sum, state) => sum + (state.rowCount + (state.appended ?? 0)) * state.columnCount, 0);
  }

  // The Walk's row: written in place (guarded) when column A holds its id, else appended.
  function walkWrite(state, walk) {
    const at = rowsOfKey(state.keys, walk.id)[0];
    if (at === undefined) {
      state.appended = 1;
      return { guards: [], rows: [appendRequest(state.sheetId, [walkRow(walk)])] };
    }
    return { guards: [guardRequest(state.sheetId, state.rowCount)], rows: updateRequests(state.sheetId, [at], [walkRow(walk)]) };
  }

  // The walk's row in place or appended, and with points its rows replaced, in one batch.
  async function saveOnce(walk, points, { last }) {
    const spreadsheetId = await id();
    const states = await readKeys(spreadsheetId, points ? [WALK_TAB, TRACK_TAB] : [WALK_TAB]);
    const [walkState, trackState] = states;
    const preparation = prepareTabs(states);
    const walkRequests = walkWrite(walkState, walk);
    if (!trackState) {
      checkWorkbookCells(cellsAfter(states));
      await sendBatch(spreadsheetId, [...walkRequests.guards, ...preparation, ...walkRequests.rows], { last });
      settleGrids(states);
      return { walk, points: null };
    }

    const old = rowsOfKey(trackState.keys, walk.id);
    const fresh = points.map(pointRow);
    const kept = Math.min(old.length, fresh.length);
    const requests = rowsFit(fresh, budget) ? [
      ...walkRequests.guards,
      ...(old.length ? [guardRequest(trackState.sheetId, trackState.rowCount)] : []),
      ...preparation,
      ...walkRequests.rows,
      ...updateRequests(trackState.sheetId, old.slice(0, kept), fresh.slice(0, kept)),
      ...(fresh.length > kept ? [appendRequest(trackState.sheetId, fresh.slice(kept))] : []),
      ...deleteRequests(trackState.sheetId, old.slice(kept)),
    ] : null;
    if (requests && jsonBytes({ requests }) <= budget) {
      trackState.appended = fresh.length - kept;
      trackState.deleted = old.length - kept;
      checkWorkbookCells(cellsAfter(states));
      await sendBatch(spreadsheetId, requests, { last });
      settleGrids(states);
      return { walk, points: fresh.length };
    }

    // Too large for one request: the Walk's row first, the new points appended in parts, and
    // only then, from a new read of the Walk ids, the Walk's older rows deleted.
    trackState.appended = fresh.length;
    checkWorkbookCells(cellsAfter(states));
    await sendBatch(spreadsheetId, [...walkRequests.guards, ...preparation, ...walkRequests.rows], { last });
    for (const part of rowParts(fresh)) {
      // An append sent again after a lost answer would add its rows twice: it is not repeated.
      await client.batchUpdate(spreadsheetId, [appendRequest(trackState.sheetId, part)]);
    }
    settleGrids(states);
    await deleteOlder(spreadsheetId, walk.id, fresh.length);
    return { walk, points: fresh.length };
  }

  // Rows in parts whose requests stay below the budget.
  function rowParts(rows) {
    const parts = [];
    let part = [];
    let bytes = 0;
    for (const row of rows) {
      const size = jsonBytes(rowData(row)) + 1;
      if (part.length && bytes + size > budget) {
        parts.push(part);
        part = [];
        bytes = 0;
      }
      part.push(row);
      bytes += size;
    }
    if (part.length) parts.push(part);
    return parts;
  }

  // Every row of the Walk in the track tab but its last `keep` ones (the points just appended).
  async function deleteOlder(spreadsheetId, walkId, keep) {
    await rounds(async ({ last }) => {
      const [state] = await readKeys(spreadsheetId, [TRACK_TAB], { header: false });
      const rows = rowsOfKey(state.keys, walkId);
      const doomed = rows.slice(0, Math.max(0, rows.length - keep));
      if (!doomed.length) return;
      const requests = [guardRequest(state.grid.sheetId, state.rowCount), ...deleteRequests(state.grid.sheetId, doomed)];
      await sendBatch(spreadsheetId, requests, { last });
      state.grid.rowCount = Math.max(1, state.rowCount - doomed.length);
    });
  }

  async function deleteOnce(walkId, { last }) {
    const spreadsheetId = await id();
    const states = await readKeys(spreadsheetId, [WALK_TAB, TRACK_TAB], { header: false });
    const requests = [];
    const deletions = [];
    const counts = [0, 0];
    states.forEach((state, index) => {
      if (!state.grid) return;
      const rows = rowsOfKey(state.keys, walkId);
      if (!rows.length) return;
      counts[index] = rows.length;
      state.deleted = rows.length;
      requests.push(guardRequest(state.grid.sheetId, state.rowCount));
      deletions.push(...deleteRequests(state.grid.sheetId, rows));
    });
    if (requests.length) {
      await sendBatch(spreadsheetId, [...requests, ...deletions], { last });
      for (const state of states) if (state.grid && state.deleted) state.grid.rowCount = Math.max(1, state.rowCount - state.deleted);
    }
    return { walks: counts[0], points: counts[1] };
  }

  return {
    // Every Walk of "Fundgaenge" (rows with an empty column A skipped); none without the tab.
    async readWalks() {
      const spreadsheetId = await id();
      if (!(await findTabs([WALK_TAB]))[0]) return [];
      return walksOfValues((await client.getValues(spreadsheetId, tabRange(WALK_TAB)))?.values);
    },

    // Walk id → its points by sequence, for the given Walk ids (null: all), in one read.
    async readTracks(ids = null) {
      const wanted = ids === null || ids === undefined ? null : [...new Set([...ids].map(keyText).filter(Boolean))];
      if (wanted && !wanted.length) return new Map();
      const spreadsheetId = await id();
      if (!(await findTabs([TRACK_TAB]))[0]) return new Map();
      return tracksOfValues((await client.getValues(spreadsheetId, tabRange(TRACK_TAB)))?.values, wanted);
    },

    // The Walk's row upserted and, with points, only its track rows replaced (numbered from 0).
    // Every value is checked before the first request. Returns { walk, points }.
    async saveWalk(record, points = undefined) {
      const walk = normalizeWalk(record);
      if (!walk.id) throw new Error(message('sheets.recordWithoutId', { tab: WALK_TAB }));
      walkRow(walk);
      const track = points === undefined || points === null ? null : trackPointRecords(walk.id, points);
      track?.forEach(pointRow);
      return rounds((round) => saveOnce(walk, track, round));
    },

    // The Walk's row and its track rows deleted in one batch. Returns { walks, points } deleted.
    async deleteWalk(walkId) {
      const key = keyText(walkId);
      if (!key) throw new Error(message('sheets.recordWithoutId', { tab: WALK_TAB }));
      return rounds((round) => deleteOnce(key, round));
    },

    // Both tabs replaced whole (a restore). Returns { walks, points } written.
    replaceAll: (walks, points) => restore.replaceAll(walks, points),
  };
}
