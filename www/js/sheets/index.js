// The data workbook in Google Sheets. Its layout is pure (the cell encoding, rows and headers, the
// tabs with their fixed parts); the requests and everything built on them take their Google
// request and the workbook's Drive file from the caller (drive/), so nothing here signs in.
export * from './cell-codec.js';
export * from './row-layout.js';
export * from './workbook-tabs.js';
export * from './table-writes.js';
export * from './sheets-client.js';
export * from './sheets-rows.js';
export { createWorkbookOpener, tabProperties } from './workbook-open.js';
export { createWorkbookData, metaGeneration, metaValues } from './workbook-data.js';
export { createImageIndex, IMAGES_KIND } from './image-index.js';
export * from './drive-state.js';
export { createStateCommits } from './state-commits.js';
export * from './walk-rows.js';
export { createWalkTabs } from './walk-tabs.js';
export { createDataWorkbook } from './data-workbook.js';
