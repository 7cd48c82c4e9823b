// Google Drive as the data store under hard kills: twenty SIGKILLs at random moments while finds
// are saved and pictures added; see tests/support/drive-kill.mjs.
import { test } from 'node:test';
import { killRounds } from '../support/drive-kill.mjs';

test('a killed program loses no save that returned, doubles nothing and never reuses a cache Drive does not hold', async () => {
  await killRounds({ rounds: 20 });
});
