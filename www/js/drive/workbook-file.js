// The data workbook "Quarnel" as a Drive file in the Quarnel folder: looked for by one query, and
// created so that there never are two (a create whose answer was lost is sent again only when
// the workbook is still not there).
import { message } from '../i18n/index.js';
import { answerLost } from './drive-resolve.js';
import { driveQueryValue } from './root-binding.js';

export const SPREADSHEET_MIME = 'application/vnd.google-apps.spreadsheet';
const WORKBOOK_FIELDS = 'id,name,mimeType,modifiedTime';

// request: the renewing Google request; driveBase: Drive's address; rootId() → the folder's id.
export function createWorkbookFile({ request, driveBase, rootId, name }) {
  async function find() {
    const q = `name = ${driveQueryValue(name)} and mimeType = ${driveQueryValue(SPREADSHEET_MIME)}`
      + ` and ${driveQueryValue(rootId())} in parents and trashed = false`;
    const params = new URLSearchParams({ q, spaces: 'drive', fields: `files(${WORKBOOK_FIELDS})`, pageSize: '10' });
    return (await request(`${driveBase}/drive/v3/files?${params}`))?.files ?? [];
  }

  async function create() {
    const lookup = async () => {
      const found = await find();
      return found.length ? { done: true, value: found[0] } : { done: false };
    };
    const send = () => request(`${driveBase}/drive/v3/files?fields=${WORKBOOK_FIELDS}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ name, mimeType: SPREADSHEET_MIME, parents: [rootId()] }),
      checkWrite: lookup,
    });
    let created;
    try {
      created = await send();
    } catch (error) {
      if (!answerLost(error)) throw error;
      const outcome = await lookup();
      created = outcome.done ? outcome.value : await send();
    }
    if (!created?.id) throw new Error(message('sheets.noWorkbookId'));
    return created;
  }

  return { find, create };
}
