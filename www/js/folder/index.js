// The device folder as the primary copy, and its place in the page (settings box, first-start
// prompt, write access banner). See folder-primary.js for the wing's modules.
export * from './folder-primary.js';
export { installFolderUi, renderFolderBox, runFolderStartChecks, updateWriteBanner } from './folder-ui.js';
