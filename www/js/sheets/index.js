// The data workbook's layout: the cell encoding, rows and headers, and the tabs with their fixed
// parts, pure (they import only i18n/); and the Sheets requests with the row operations, which
// take their Google request from the caller.
export * from './cell-codec.js';
export * from './row-layout.js';
export * from './workbook-tabs.js';
// The requests and the row operations on them; they need a Google request and a spreadsheet id.
export * from './sheets-client.js';
export * from './sheets-rows.js';
