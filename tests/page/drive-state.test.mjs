// The Drive state in the workbook's Meta tab: read with its normalisation, rewritten whole, and
// committed in turn against the Google stand-in, with a second device committing at the exact
// moments held requests leave open.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { metaWithState, stateFromMeta, stateToken } from '../../www/js/sheets/index.js';
import { createCacheKeys } from '../../www/js/drive/index.js';
import { connectSecondDevice } from '../fakes/second-device.mjs';
import { MemoryStorage, SEEDED_META, seedDataWorkbook, standInWorkbook, useStandInDrive, visibleCells } from '../support/drive-session-env.mjs';

let google;
let session;
let folder;
useStandInDrive((drive) => ({ google, session, folder } = drive));

let ids = 0;
const workbookOn = (events = []) => standInWorkbook(google, session, {
  identity: () => ({ id: 'desk-1', name: 'Windows' }), newId: () => `c${(ids += 1)}`, dispatch: (name, detail) => events.push([name, detail]),
});
const fromPhone = (request) => request.headers['x-stand-in-client'] === 'second-device';

test('Meta rows as a state: missing numbers count 0, odd counts are dropped or truncated, an empty commit id reads "initial"', () => {
  const cases = [
    { rows: SEEDED_META, generation: 0, counts: {}, token: ':0:initial' },
    { rows: [['key', 'value'], ['state.generation', '4'], ['state.commitId', 'x'], ['state.rootFolderId', 'R'],
      ['state.count.funds', 12.9], ['state.count.owners', -1], ['state.count.categories', 'viele'], ['state.count.coinTypes', '']],
    generation: 4, counts: { funds: 12 }, token: 'R:4:x' },
    { rows: [['key', 'value'], ['state.generation', 'zwei'], ['state.count.funds', 0]], generation: 0, counts: { funds: 0 }, token: ':0:initial' },
  ];
  for (const { rows, generation, counts, token } of cases) {
    const state = stateFromMeta(rows);
    assert.equal(state.generation, generation);
    assert.deepEqual(state.counts, counts);
    assert.equal(state.token, token);
    assert.equal(stateToken(state), token);
  }
});

test('a rewrite keeps the other rows in order and empties the rows a shorter state no longer reaches', () => {
  const old = [...SEEDED_META, ['state.generation', 3], ['state.count.walks', 5], ['state.extra', 'alt'], ['notiz', 'bleibt']];
  const state = { version: 2, generation: 4, commitId: 'c4', updatedAt: 't', rootFolderId: 'R', lastClientId: 'd', lastClientName: 'Windows',
    counts: {}, change: { kind: 'fund', action: 'save', id: null } };
  const rows = metaWithState(old, state);
  assert.deepEqual(rows.slice(0, 6), [...SEEDED_META, ['notiz', 'bleibt'], ['state.version', 2]]);
  assert.deepEqual(rows.at(-1), ['state.change.id', '']);
  assert.ok(!rows.some(([key]) => key === 'state.extra' || key === 'state.count.walks'));
  const longer = metaWithState([...old, ...Array.from({ length: 20 }, (_, index) => [`state.count.x${index}`, index])], state);
  assert.equal(longer.length, old.length + 20);
  assert.deepEqual(longer.at(-1), ['', '']);
});

test('commits run in turn, each one generation on, and keep the schema rows; a shorter state leaves no old row behind', async () => {
  const id = seedDataWorkbook(google, folder, { Meta: [...SEEDED_META, ['state.generation', 2], ['state.commitId', 'alt'],
    ['state.rootFolderId', session.connection().rootFolderId], ['state.count.walks', 3], ['state.zusatz', 'vom Handy']] });
  const events = [];
  const workbook = workbookOn(events);
  const [first, second] = await Promise.all([
    workbook.commitState({ change: { kind: 'fund', action: 'save', id: 'f1' }, counts: { funds: 1 } }),
    workbook.commitState({ change: { kind: 'fund', action: 'delete', id: 'f1' }, counts: { funds: 0 } }),
  ]);
  assert.deepEqual([first.state.generation, second.state.generation], [3, 4]);
  assert.equal(second.before.token, first.state.token);
  const committed = events.filter(([name]) => name === 'quarnel:drive-state-committed');
  assert.deepEqual(committed.map(([, detail]) => detail.generation), [3, 4]);
  const meta = visibleCells(google, id, 'Meta');
  assert.deepEqual(meta.slice(0, 4), SEEDED_META);
  assert.ok(!meta.some(([key]) => key === 'state.zusatz'), 'no stale state row');
  const state = await workbook.readState();
  assert.equal(state.token, second.state.token);
  assert.deepEqual(state.counts, { walks: 3, funds: 0 });
  assert.deepEqual(state.change, { kind: 'fund', action: 'delete', id: 'f1' });
  assert.equal(state.lastClientName, 'Windows');
});

test('a commit proves the cache only when the state before it is the proven one and the state read back is the one written', async () => {
  seedDataWorkbook(google, folder);
  const workbook = workbookOn();
  const phone = await connectSecondDevice(google);

  // Never proven (a start without a rebuild): written, not adopted.
  let result = await workbook.commitState({ counts: { funds: 0 } });
  assert.deepEqual([result.written, result.adoptable], [true, false]);

  workbook.proveState(result.state.token);
  result = await workbook.commitState({ counts: { funds: 1 } });
  assert.deepEqual([result.written, result.adoptable], [true, true]);
  assert.equal(workbook.provenToken(), result.state.token);

  // The phone commits in between: this cache misses its rows.
  await phone.commit({ kind: 'fund', action: 'save', id: 'p1' }, { funds: 2 });
  result = await workbook.commitState({ counts: { funds: 2 } });
  assert.deepEqual([result.written, result.adoptable], [true, false]);
  assert.equal(workbook.provenToken(), null);

  // The phone commits after this write and before it is read back.
  workbook.proveState(result.state.token);
  const held = google.faults.hold({ op: 'values.get', when: (request) => !fromPhone(request) && request.url.includes('Meta') });
  const pending = workbook.commitState({ counts: { funds: 3 } });
  await held.held(1);
  held.releaseOne();
  await held.held(1);
  await phone.commit({ kind: 'fund', action: 'save', id: 'p2' }, { funds: 4 });
  held.release();
  result = await pending;
  assert.deepEqual([result.written, result.adoptable, result.collided], [false, false, false]);
  assert.equal(workbook.provenToken(), null);
});

test('two devices writing the same generation: the one overwritten finds out and must commit again; the window stays until it does', async () => {
  seedDataWorkbook(google, folder);
  const workbook = workbookOn();
  const phone = await connectSecondDevice(google);
  const base = await workbook.readState();
  workbook.proveState(base.token);

  // Both read generation 0; this device writes first and reads its own commit back, then the
  // phone writes its generation 1 over it.
  const heldWrite = google.faults.hold({ op: 'values.update', when: (request) => fromPhone(request) });
  const phoneCommit = phone.commit({ kind: 'fund', action: 'save', id: 'p1' }, { funds: 1 });
  await heldWrite.held(1);
  const mine = await workbook.commitState({ change: { kind: 'fund', action: 'save', id: 'f1' }, counts: { funds: 1 } });
  assert.deepEqual([mine.written, mine.adoptable], [true, true]);
  heldWrite.release();
  await phoneCommit;

  const now = await workbook.readState();
  assert.equal(now.generation, mine.state.generation);
  assert.notEqual(now.token, mine.state.token, 'the token this device adopted is stale');
  assert.equal(workbook.collidedWith(now), true, 'this device sees its generation under another commit id');
  // Committing once more moves the generation on, so the phone's token goes stale as well.
  const again = await workbook.commitState({ change: { kind: 'bootstrap', action: 'sheets-state' }, counts: { funds: 2 } });
  assert.equal(again.state.generation, mine.state.generation + 1);
});

test('a Meta tab of another folder is refused before anything is written', async () => {
  seedDataWorkbook(google, folder, { Meta: [...SEEDED_META, ['state.generation', 5], ['state.rootFolderId', 'anderer-ordner']] });
  const workbook = workbookOn();
  const refusal = { message: 'Google-Sheets-Metadaten gehören zu einem anderen Quarnel-Drive-Ordner.' };
  await assert.rejects(workbook.readState(), refusal);
  google.log.clear();
  await assert.rejects(workbook.commitState({}), refusal);
  assert.equal(google.log.counts({ api: 'sheets', kind: 'write' }).total, 0);
});

test('the cache proof in the key-value store: a client identity made once, the token removed while a change is on its way', () => {
  const storage = new MemoryStorage();
  let made = 0;
  const keys = createCacheKeys({ storage, hasHost: () => true, randomUUID: () => `uuid-${(made += 1)}` });
  assert.deepEqual(keys.identity(), { id: 'uuid-1', name: 'Windows' });
  assert.deepEqual(keys.identity(), { id: 'uuid-1', name: 'Windows' });
  keys.adopt({ token: 'R:3:c3', rootFolderId: 'R' });
  assert.deepEqual([keys.token(), keys.rootId(), keys.dirty()], ['R:3:c3', 'R', false]);
  keys.invalidate();
  assert.deepEqual([keys.token(), keys.dirty()], ['', true]);
  assert.equal(storage.getItem('quarnel.driveCacheToken'), null);
  assert.equal(storage.getItem('quarnel.driveCacheDirty'), '1');
});
