// As drive-kill.test.mjs, with some write answers lost on the way (the write itself done).
import { test } from 'node:test';
import { killRounds } from '../support/drive-kill.mjs';

test('with lost answers too, a killed program loses no save that returned and doubles nothing', async () => {
  await killRounds({ rounds: 20, drops: true });
});
