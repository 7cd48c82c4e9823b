// The ground floor: what a find, a category, an Owner, a Coin type and a picture are, and the
// rules every part of the page shares about them: dating, coin data and its field table, the
// historical periods of coins, precious metal, camera names, the find filter, coordinates, web
// addresses, the log text of an error, Walks with their track points and day groups, and the
// user's own find fields.
// Pure: it imports only i18n/; no store, no page, no host.
export * from './records.js';
export * from './dating.js';
export * from './coin-records.js';
export * from './precious-metal.js';
export * from './camera-names.js';
export * from './find-filter.js';
export * from './coordinates.js';
export * from './web-address.js';
export * from './coin-fields.js';
export * from './coin-periods.js';
export * from './error-text.js';
export * from './walks.js';
export * from './custom-fields.js';
