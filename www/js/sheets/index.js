// The data workbook's layout: the cell encoding, rows and headers, and the tabs with their fixed
// parts. Pure: it imports only i18n/; no store, no page, no network.
export * from './cell-codec.js';
export * from './row-layout.js';
export * from './workbook-tabs.js';
