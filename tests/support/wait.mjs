import { setTimeout as delay } from 'node:timers/promises';

// Polls until check() returns a truthy value; fails with the description after the bound.
export async function waitFor(check, description, timeoutMs = 20_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${description}`);
    await delay(50);
  }
}
