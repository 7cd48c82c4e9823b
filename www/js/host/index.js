// The desktop host as the page sees it: its commands and its configuration, and links to other
// web sites handed to the user's browser.
export * from './commands.js';
export { externalLinkTarget, installExternalLinks } from './external-links.js';
