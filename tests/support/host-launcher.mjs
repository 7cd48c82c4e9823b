// Starts the real executable for end-to-end tests: a fresh HOME and XDG folders, offscreen, with
// a free DevTools port, and connects puppeteer-core to its web view.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as delay } from 'node:timers/promises';
import puppeteer from 'puppeteer-core';

export const EXECUTABLE = process.env.QUARNEL_EXECUTABLE || fileURLToPath(new URL('../../build/quarnel', import.meta.url));

export async function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

// A home folder with the XDG folders inside it; reused across restarts of the same test.
export function makeHome() {
  const home = mkdtempSync(join(tmpdir(), 'quarnel-home-'));
  for (const sub of ['data', 'config', 'cache', 'runtime']) mkdirSync(join(home, sub), { mode: 0o700 });
  return home;
}

export function dataFolder(home) {
  return join(home, 'data', 'com.morvellsoft.quarnel.windows');
}

// Drops the web engine's databases of a home, as the engine may after a hard kill: what the page
// shows afterwards must come from the device folder.
export function dropEngineDatabases(home) {
  const found = [];
  const walk = (folder) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      if (!entry.isDirectory()) continue;
      const path = join(folder, entry.name);
      if (entry.name === 'IndexedDB') found.push(path);
      else walk(path);
    }
  };
  walk(dataFolder(home));
  for (const path of found) rmSync(path, { recursive: true, force: true });
  return found.length;
}

async function waitForDevTools(port, child, output) {
  const deadline = Date.now() + 60_000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`quarnel ended early (${child.exitCode}):\n${output.join('')}`);
    try {
      const response = await fetch(`http://127.0.0.1:${port}/json/version`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await delay(100);
  }
  throw new Error(`DevTools endpoint did not open:\n${output.join('')}`);
}

async function findAppPage(browser) {
  const deadline = Date.now() + 30_000;
  while (Date.now() < deadline) {
    for (const target of browser.targets()) {
      if (target.type() === 'page' && target.url().startsWith('quarnel://app/')) {
        const page = await target.page();
        if (page) return page;
      }
    }
    await delay(100);
  }
  throw new Error('the page on quarnel://app did not appear');
}

const isReady = () => document.documentElement.dataset.ready === 'true';

// The first start asks for a device folder: answer it with the folder QUARNEL_PICK_PATH names.
// The page starts anew in place once the folder is active.
async function chooseFolderIfAsked(host) {
  if (!(await host.page.$('#folder-setup'))) return;
  await host.page.click('#folder-setup-choose');
  await host.page.waitForFunction(
    () => !document.getElementById('folder-setup') && document.documentElement.dataset.ready === 'true',
    { timeout: 30_000 },
  );
}

// After a restart the folder needs write access again, granted from a click on "Beheben".
async function grantFolderIfAsked(host) {
  if (!(await host.page.$('#folder-fix'))) return;
  await host.page.click('#folder-fix');
  // A folder that holds what the working copy lacks is read in, and the page starts anew.
  await host.page.waitForFunction(
    () => {
      const banner = document.getElementById('folder-banner');
      return banner?.hidden === true && banner.dataset.busy !== 'true' && document.documentElement.dataset.ready === 'true';
    },
    { timeout: 180_000 },
  ).catch(async (error) => {
    // Say what the banner shows and what waits, so a failure names its cause.
    const state = await host.page.evaluate(async () => ({
      banner: document.getElementById('folder-banner')?.textContent,
      pending: await (await import('/js/folder/storage-meta.js')).pendingChanges(),
    })).catch(() => null);
    const log = host.output.join('').split('\n').filter((line) => line.includes('[Page]')).slice(-15).join('\n');
    throw new Error(`${error.message}; banner and waiting changes: ${JSON.stringify(state)}\n${log}`);
  });
}

// waitForReady false: handed back as soon as the page is there, for tests of what the start shows.
export async function launchHost({ home = makeHome(), env = {}, folder = true, waitForReady = true } = {}) {
  const pickPath = env.QUARNEL_PICK_PATH ?? join(home, 'Geraeteordner');
  if (folder && !env.QUARNEL_PICK_PATH) mkdirSync(pickPath, { recursive: true });
  const port = await freePort();
  const output = [];
  const startedAt = Date.now();
  const child = spawn(EXECUTABLE, [], {
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_CACHE_HOME: join(home, 'cache'),
      XDG_RUNTIME_DIR: join(home, 'runtime'),
      QT_QPA_PLATFORM: process.env.QUARNEL_QPA || 'offscreen',
      QTWEBENGINE_DISABLE_SANDBOX: '1',
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
      // The web view prefers the system language; tests start from German, as the page is written.
      // Map tiles, the Google sign-in and Google's APIs go to a closed port unless a test starts
      // its stand-in and passes its addresses: no test reaches the internet.
      QUARNEL_TILES_OSM: 'http://127.0.0.1:9',
      QUARNEL_TILES_BASEMAP: 'http://127.0.0.1:9',
      QUARNEL_TILES_ESRI: 'http://127.0.0.1:9',
      QUARNEL_TILES_ESRI_KEY: '',
      QUARNEL_TILES_PDF: 'http://127.0.0.1:9',
      QUARNEL_TILES_RELIEF_DE: 'http://127.0.0.1:9',
      QUARNEL_OAUTH_AUTH_ENDPOINT: 'http://127.0.0.1:9/o/oauth2/v2/auth',
      QUARNEL_OAUTH_TOKEN_ENDPOINT: 'http://127.0.0.1:9/token',
      QUARNEL_GOOGLE_API_BASE: 'http://127.0.0.1:9',
      QUARNEL_SHEETS_API_BASE: 'http://127.0.0.1:9',
      LANG: 'de_DE.UTF-8',
      LANGUAGE: 'de',
      ...(folder ? { QUARNEL_PICK_PATH: pickPath } : {}),
      ...env,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  child.stdout.on('data', (chunk) => output.push(chunk.toString()));
  child.stderr.on('data', (chunk) => output.push(chunk.toString()));
  const exited = new Promise((done) => child.once('exit', (code, signal) => done({ code, signal })));

  let browser;
  try {
    await waitForDevTools(port, child, output);
    browser = await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null });
  } catch (error) {
    child.kill('SIGKILL');
    throw error;
  }
  const page = await findAppPage(browser);
  if (waitForReady) await page.waitForFunction(isReady, { timeout: 30_000 });

  let stopped = false;
  async function stop(signal = 'SIGTERM') {
    if (stopped) return exited;
    stopped = true;
    host.browser.disconnect();
    child.kill(signal);
    const timer = setTimeout(() => child.kill('SIGKILL'), 20_000);
    const result = await exited;
    clearTimeout(timer);
    return result;
  }

  const host = { home, port, child, browser, page, output, stop, exited, startedAt, folderPath: folder ? pickPath : null };
  if (folder) {
    await chooseFolderIfAsked(host);
    await grantFolderIfAsked(host);
  }
  return host;
}

export function removeHome(home) {
  rmSync(home, { recursive: true, force: true });
}

// Runs a host command from the page and reports how it settled.
export function invoke(page, name, args) {
  return page.evaluate(
    (n, a) =>
      window.__HOST_INTERNALS__.invoke(n, a).then(
        (value) => ({ ok: true, value }),
        (error) => ({ ok: false, error, type: typeof error }),
      ),
    name,
    args,
  );
}

// One running host for all tests of a suite: started before them, stopped and cleaned up after.
// Returns a getter, since the host exists only once the suite's before hook has run.
export function sharedHost(hooks, options = {}) {
  let host;
  hooks.before(async () => {
    host = await launchHost(typeof options === 'function' ? options() : options);
  });
  hooks.after(async () => {
    await host?.stop();
    if (host) removeHome(host.home);
  });
  return () => host;
}

// Runs body(host) with a host started in a fresh home (or the given one), then stops it and
// removes the fresh home. env may be a function of the home folder.
export async function withHost(options, body) {
  const ownHome = !options.home;
  const home = options.home ?? makeHome();
  try {
    const env = typeof options.env === 'function' ? options.env(home) : options.env;
    const host = await launchHost({ home, env });
    try {
      return await body(host);
    } finally {
      await host.stop();
    }
  } finally {
    if (ownHome) removeHome(home);
  }
}
