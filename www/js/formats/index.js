// File formats the page writes and reads.
export * from './gpx.js';
