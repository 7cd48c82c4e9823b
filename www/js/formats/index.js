// File formats the page writes and reads.
export * from './gpx.js';
export { assertSafeEntryName, dataBytesOf, entryNameProblem, isPlainFileName, ZIP_LIMITS } from './zip-records.js';
export { buildZip, ZIP_MIME } from './zip-build.js';
export { createZipStreamWriter } from './zip-stream.js';
export { indexZip, loadFflateInflate, readZipEntry, readZipJson, ZIP_DEFAULT_LIMITS } from './zip-read.js';
