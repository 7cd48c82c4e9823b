// The device folder as the primary copy, and its place in the page (settings box, first-start
// prompt, write access banner). See folder-primary.js for the wing's modules.
export * from './folder-primary.js';
export { isValidFundManifest } from './fund-batches.js';
import { installFolderUi, renderFolderBox, runFolderStartChecks, updateWriteBanner } from './folder-ui.js';

export { installFolderUi, renderFolderBox, runFolderStartChecks, updateWriteBanner };

// The folder in the page: its box in the settings and the banner, drawn again whenever the page
// (re)starts; the checks of the start run once the page is drawn.
export function install() {
  installFolderUi();
}

export async function load() {
  await renderFolderBox();
  await updateWriteBanner();
}

export async function started({ ready }) {
  if (ready) await runFolderStartChecks();
}
