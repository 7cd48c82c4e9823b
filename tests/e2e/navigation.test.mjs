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
