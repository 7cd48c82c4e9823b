// Opening the data workbook "Quarnel" in the Quarnel folder: found by one Drive query or created,
// given every tab it needs, and its schema checked before anything is written. A workbook of an
// unknown schema, or a tab whose first cell says something else, is never written: another program
// or a newer edition may own it.
import { message } from '../i18n/index.js';
import { PAGE_EVENTS } from '../page-events.js';
import { tabRange } from './row-layout.js';
import { DATA_TABS, dataTabSchema, META_TAB, metaRows, metaSchema, REQUIRED_TABS, SCHEMA_VERSION, WORKBOOK_NAME } from './workbook-tabs.js';

// Tab properties by title: { sheetId, index, rowCount, columnCount }.
export function tabProperties(answer) {
  return new Map((answer?.sheets ?? []).map(({ properties = {} }) => [properties.title, {
    sheetId: properties.sheetId,
    index: properties.index ?? 0,
    rowCount: properties.gridProperties?.rowCount ?? 0,
    columnCount: properties.gridProperties?.columnCount ?? 0,
  }]));
}

// client: the Sheets client; workbookFile: { find() → the Drive files named Quarnel in the folder,
// create() → the new one } (drive/); dispatch(name, detail) tells the page.
export function createWorkbookOpener({ client, workbookFile, dispatch = () => {}, now = () => new Date() }) {
  let tabs = new Map();
  // Meta as the schema check read it, for the state read that follows an open at once.
  let openedMeta = null;

  async function readTabs(id) {
    tabs = tabProperties(await client.getSpreadsheet(id));
    return tabs;
  }

  // Every required tab: a new workbook's first tab becomes "Funde", the missing ones are added in
  // one request. Adding a tab twice fails, so a busy answer is repeated only while tabs are missing.
  async function ensureTabs(id, created) {
    await readTabs(id);
    const requests = [];
    if (created && !tabs.has(DATA_TABS[0])) {
      const first = [...tabs.values()].sort((a, b) => a.index - b.index)[0];
      if (first) {
        requests.push({ updateSheetProperties: { properties: { sheetId: first.sheetId, title: DATA_TABS[0] }, fields: 'title' } });
      }
    }
    const renamed = requests.length ? DATA_TABS[0] : null;
    for (const title of REQUIRED_TABS) {
      if (!tabs.has(title) && title !== renamed) requests.push({ addSheet: { properties: { title } } });
    }
    if (requests.length) {
      const lookup = async () => {
        const present = await readTabs(id);
        return REQUIRED_TABS.every((title) => present.has(title)) ? { done: true, value: null } : { done: false };
      };
      await client.batchUpdate(id, requests, { checkWrite: lookup });
      await readTabs(id);
    }
    const missing = REQUIRED_TABS.find((title) => !tabs.has(title));
    if (missing) throw new Error(message('sheets.tabMissing', { title: missing }));
  }

  const metaRange = () => tabRange(META_TAB, 'A1:B4');

  async function writeNewSchema(id) {
    await client.batchUpdateValues(id, [
      ...DATA_TABS.map((tab) => ({ range: tabRange(tab, 'A1'), values: [['id']] })),
      { range: metaRange(), values: metaRows(now().toISOString()) },
    ]);
  }

  // An existing workbook: every tab is checked first, and only then are missing parts written.
  const readSchema = (id) => client.batchGet(id, [tabRange(META_TAB, 'A:B'), ...DATA_TABS.map((tab) => tabRange(tab, '1:1'))]);

  async function checkSchema(id, read = null) {
    const answer = read ?? await readSchema(id);
    const [meta, ...heads] = answer?.valueRanges ?? [];
    const writes = [];
    openedMeta = meta?.values ?? [];
    if (metaSchema(meta?.values) === 'none') {
      writes.push({ range: metaRange(), values: metaRows(now().toISOString()) });
      openedMeta = null;
    }
    DATA_TABS.forEach((tab, index) => {
      if (dataTabSchema(tab, heads[index]?.values?.[0]?.[0]) === 'write') writes.push({ range: tabRange(tab, 'A1'), values: [['id']] });
    });
    if (writes.length) await client.batchUpdateValues(id, writes);
  }

  async function open() {
    openedMeta = null;
    const found = await workbookFile.find();
    if (found.length > 1) throw new Error(message('sheets.severalWorkbooks'));
    let file = found[0];
    const created = !file;
    if (created) {
      dispatch(PAGE_EVENTS.sheetsFirstInitializing, {});
      file = await workbookFile.create();
    } else {
      dispatch(PAGE_EVENTS.sheetsExisting, { id: file.id });
    }
    if (created) {
      await ensureTabs(file.id, true);
      await writeNewSchema(file.id);
    } else {
      // The tab list and the schema rows are read side by side; the schema read fails only when
      // a tab is missing, and is then repeated once the tabs are complete.
      const [listed, schema] = await Promise.allSettled([readTabs(file.id), readSchema(file.id)]);
      if (listed.status === 'rejected') throw listed.reason;
      const complete = REQUIRED_TABS.every((title) => tabs.has(title));
      if (!complete) await ensureTabs(file.id, false);
      await checkSchema(file.id, complete && schema.status === 'fulfilled' ? schema.value : null);
    }
    if (created) dispatch(PAGE_EVENTS.sheetsFirstReady, { id: file.id });
    return { id: file.id, name: file.name ?? WORKBOOK_NAME, created, tabs: [...tabs.keys()], schemaVersion: SCHEMA_VERSION };
  }

  return {
    open,
    // The cached tab properties (kept up to date by whoever grows a tab); read again on demand.
    tabs: () => tabs,
    readTabs,
    // Meta's rows as the open read them, once (null when the open wrote Meta or they were taken).
    takeOpenedMeta() {
      const values = openedMeta;
      openedMeta = null;
      return values;
    },
    forget() {
      tabs = new Map();
      openedMeta = null;
    },
  };
}
