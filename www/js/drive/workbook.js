// The data workbook of the connected account. Each account (known by its Quarnel folder) has one
// Sheets client with one pacer, so that all uses on this device together stay below the account's
// per-minute quota, and one workbook whose remembered tabs and rows belong to that folder alone.
import { createDataWorkbook, createPacer, createSheetsClient, WORKBOOK_NAME } from '../sheets/index.js';
import { createWorkbookFile } from './workbook-file.js';

// request: the renewing Google request; bases: { drive, sheets }; connection() → { connected,
// rootFolderId }; driveMaster() → whether Google Drive is the data store; identity() → this
// client's { id, name } in the Drive state.
export function createAccountWorkbooks({ request, bases, connection, driveMaster, dispatch, identity, now = () => new Date(), clock = Date.now,
  sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms)) }) {
  const byAccount = new Map();
  return function workbookOfConnectedAccount() {
    const rootId = String(connection()?.rootFolderId ?? '');
    if (!byAccount.has(rootId)) {
      const client = createSheetsClient({ request, base: bases.sheets, pacer: createPacer({ now: clock, sleep }) });
      const workbookFile = createWorkbookFile({ request, driveBase: bases.drive, rootId: () => rootId, name: WORKBOOK_NAME });
      byAccount.set(rootId, createDataWorkbook({
        client, workbookFile, dispatch, now, driveMaster, identity,
        // A workbook serves only while its own folder is the one connected.
        connection: () => {
          const current = connection();
          return { ...current, connected: Boolean(current?.connected) && String(current?.rootFolderId ?? '') === rootId && rootId !== '' };
        },
      }));
    }
    return byAccount.get(rootId);
  };
}
