// The window shows only the internal origin: links elsewhere go to the default browser (a
// stand-in here), and nothing of another origin loads in the view.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { setTimeout as delay } from 'node:timers/promises';
import { launchHost, makeHome, removeHome } from '../support/host-launcher.mjs';
import { startRecordingServer } from '../support/loopback-server.mjs';
import { waitFor } from '../support/wait.mjs';

const STAND_IN = fileURLToPath(new URL('../support/record-url.sh', import.meta.url));

describe('navigation guard', () => {
  let host;
  let server;
  let log;
  const opened = () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : []);

  before(async () => {
    server = await startRecordingServer();
    const home = makeHome();
    log = join(home, 'browser.log');
    host = await launchHost({ home, env: { QUARNEL_BROWSER: STAND_IN, QUARNEL_BROWSER_LOG: log } });
  });
  after(async () => {
    await host?.stop();
    await server?.close();
    if (host) removeHome(host.home);
  });

  async function addLink(id, href, target) {
    await host.page.evaluate(
      (linkId, linkHref, linkTarget) => {
        const link = document.createElement('a');
        link.id = linkId;
        link.href = linkHref;
        link.textContent = linkId;
        link.style.display = 'block';
        if (linkTarget) link.target = linkTarget;
        document.body.prepend(link);
      },
      id,
      href,
      target,
    );
  }

  test('links and windows to other origins are handed to the browser', async () => {
    const cases = [
      { id: 'plain', href: `${server.origin}/fund?id=1`, target: null },
      { id: 'blank', href: 'https://example.invalid/karte', target: '_blank' },
    ];
    for (const { id, href, target } of cases) {
      await addLink(id, href, target);
      await host.page.click(`#${id}`);
      await waitFor(() => opened().includes(href), `${href} in the browser`);
    }
    await host.page.evaluate(() => window.open('https://example.invalid/fenster'));
    await waitFor(() => opened().includes('https://example.invalid/fenster'), 'window.open in the browser');

    assert.equal(host.page.url(), 'quarnel://app/index.html');
    assert.deepEqual(server.requests, [], 'the view itself must not load the other origin');
  });

  test('a script reaches the browser only from a user gesture', async () => {
    await host.page.evaluate(() => {
      const button = document.createElement('button');
      button.id = 'nach-klick';
      button.textContent = 'Weiter';
      button.addEventListener('click', () => {
        window.location.href = 'https://example.invalid/nach-klick';
      });
      const link = document.createElement('a');
      link.id = 'link-ohne-klick';
      link.href = 'https://example.invalid/link-ohne-klick';
      link.textContent = 'Verweis';
      document.body.prepend(button, link);
    });
    // The protocol's own evaluations run as a gesture; these run without one.
    const session = await host.page.createCDPSession();
    const run = async (expression) =>
      (await session.send('Runtime.evaluate', { expression, userGesture: false, returnByValue: true })).result.value;
    // Earlier clicks leave the page a short-lived activation; opening a window uses it up.
    assert.equal(await run("window.open('about:blank'); navigator.userActivation.isActive"), false);
    await run("void (window.location.href = 'https://example.invalid/ohne-klick')");
    await run("void window.open('https://example.invalid/ohne-klick-fenster')");
    await run("document.querySelector('#nach-klick').click()");
    await run("document.querySelector('#link-ohne-klick').click()");

    await host.page.click('#nach-klick');
    await waitFor(() => opened().includes('https://example.invalid/nach-klick'), 'the clicked navigation in the browser');
    await session.detach();
    const unasked = opened().filter((url) => /ohne-klick/.test(url));
    assert.deepEqual(unasked, []);
    assert.equal(opened().filter((url) => url.endsWith('/nach-klick')).length, 1, 'only the real click went out');
    assert.equal(host.page.url(), 'quarnel://app/index.html');
  });

  test('a same-origin link stays in the view and other schemes go nowhere', async () => {
    const before = opened().length;
    await addLink('inside', 'quarnel://app/index.html#oben', null);
    await host.page.click('#inside');
    await waitFor(() => host.page.url() === 'quarnel://app/index.html#oben', 'the in-page navigation');
    await addLink('mail', 'mailto:fund@example.invalid', null);
    await host.page.click('#mail');
    // Give a wrong hand-over the time it would need to show up.
    await delay(1000);
    assert.equal(opened().length, before);
  });

  test('navigating the view to another origin is refused', async () => {
    await host.page.goto(`${server.origin}/fremd`, { timeout: 10_000 }).catch(() => null);
    assert.match(host.page.url(), /^quarnel:\/\/app\//);
    assert.deepEqual(server.requests, []);
    const stillBridged = await host.page.evaluate(() => typeof window.__HOST_INTERNALS__?.invoke);
    assert.equal(stillBridged, 'function');
  });
});
