// Lint rules for the page's ES modules and for the Node scripts that test and measure it: ESLint's
// recommended rules. The test command runs them (ctest -R style.js); by hand: npx eslint www/js tests bench
import js from '@eslint/js';
import globals from 'globals';

export default [
  {
    // Build output and installed packages; Leaflet, jsPDF and fflate come from node_modules and are
    // copied to www/vendor only inside the build.
    ignores: ['build/**', 'build-*/**', 'node_modules/**', 'www/vendor/**', 'bench/out/**'],
  },
  js.configs.recommended,
  {
    languageOptions: { ecmaVersion: 'latest', sourceType: 'module' },
    rules: {
      // Taking one property out of a row and keeping the rest (`const { blob, ...rest } = row`) is
      // how the store and the folder drop a picture from a row without changing the row itself;
      // the named property is unused on purpose. Every other unused name is still reported.
      'no-unused-vars': ['error', { ignoreRestSiblings: true }],
    },
  },
  {
    // The page. Names the host or the page put on the window (www/js/page-events.js) are read as
    // globalThis.<name>, so they need no declaration here and a bare use is reported.
    files: ['www/js/**/*.js'],
    languageOptions: { globals: globals.browser },
  },
  {
    files: ['tests/**/*.mjs', 'bench/**/*.mjs', 'scripts/**/*.mjs'],
    languageOptions: { globals: globals.node },
  },
  {
    // These scripts drive the real page: the functions they hand to page.evaluate and
    // waitForFunction are written here but run in the page, so they see the browser's names.
    files: ['tests/e2e/**/*.mjs', 'tests/support/host-launcher.mjs', 'tests/support/migration-steps.mjs', 'bench/**/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
