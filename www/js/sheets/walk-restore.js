// The walk tabs replaced whole, for a restore: header and rows, the rest of their grids cleared, in
// one spreadsheets.batchUpdate when it fits (Google applies it whole or not at all); else the new
// rows go first in value parts below the limit and the rest is cleared after, so that no failure
// on the way leaves a tab empty. Tabs that are missing are added.
import { normalizeWalk } from '../records/walks.js';
import { writeTables } from './table-writes.js';
import {
  addTabRequest, checkWorkbookCells, growRequest, jsonBytes, otherTabCells, pointRow, rowsFit, storedPoints, TRACK_HEADER, TRACK_TAB,
  unusedSheetId, walkRow, WALK_HEADER, WALK_TAB, wholeTabRequest, workbookCells,
} from './walk-rows.js';

// client, id(), tabs(), readTabs() as for the walk tabs; limit: the largest request; budget: what
// one batch may carry.
export function createWalkRestore({ client, id, tabs, readTabs, limit, budget, random = Math.random }) {
  const freeSheetId = (taken) => unusedSheetId([...tabs().values()].map((tab) => tab.sheetId).concat(taken), random);
  const otherCells = () => otherTabCells(tabs());

  // Both tabs whole (walks and their points as stored). Returns { walks, points } written.
  async function replaceAll(walks, points) {
    const spreadsheetId = await id();
    await readTabs();
    const unique = new Map();
    for (const walk of walks ?? []) {
      const record = normalizeWalk(walk);
      if (record.id && !unique.has(record.id)) unique.set(record.id, record);
    }
    const stored = storedPoints(points);
    const tables = [
      { tab: WALK_TAB, values: [[...WALK_HEADER], ...[...unique.values()].map(walkRow)] },
      { tab: TRACK_TAB, values: [[...TRACK_HEADER], ...stored.map(pointRow)] },
    ];
    const taken = [];
    const plans = tables.map((table) => {
      const grid = tabs().get(table.tab);
      const width = table.values[0].length;
      const size = { rowCount: Math.max(grid?.rowCount ?? 0, table.values.length), columnCount: Math.max(grid?.columnCount ?? 0, width) };
      const sheetId = grid?.sheetId ?? freeSheetId(taken);
      taken.push(sheetId);
      return { ...table, grid, sheetId, size };
    });
    checkWorkbookCells(otherCells() + workbookCells(plans.map((plan) => plan.size)));

    const adding = plans.filter((plan) => !plan.grid).map((plan) => addTabRequest(plan.sheetId, plan.tab, plan.size));
    const whole = rowsFit(tables.flatMap((table) => table.values), budget) ? [...adding,
      ...plans.filter((plan) => plan.grid && (plan.size.rowCount > plan.grid.rowCount || plan.size.columnCount > plan.grid.columnCount))
        .map((plan) => growRequest(plan.sheetId, plan.size)),
      ...plans.map((plan) => wholeTabRequest(plan.sheetId, plan.values, plan.size))] : null;
    const remember = () => plans.forEach((plan) => {
      if (plan.grid) Object.assign(plan.grid, plan.size);
      else tabs().set(plan.tab, { sheetId: plan.sheetId, index: tabs().size, ...plan.size });
    });
    if (whole && jsonBytes({ requests: whole }) <= budget) {
      await client.batchUpdate(spreadsheetId, whole, { checkWrite: adding.length ? null : true });
      remember();
    } else {
      // Added at their full size; the others grow within the table write.
      if (adding.length) await client.batchUpdate(spreadsheetId, adding);
      plans.filter((plan) => !plan.grid).forEach((plan) => tabs().set(plan.tab, { sheetId: plan.sheetId, index: tabs().size, ...plan.size }));
      await writeTables({ client, spreadsheetId, grid: (tab) => tabs().get(tab), tables, limit });
    }
    return { walks: unique.size, points: stored.length };
  }

  return { replaceAll };
}
