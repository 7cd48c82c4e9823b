// The walk store over the workbook's walk tabs on the Google stand-in: saves reach the tabs,
// Sheets going down leaves the cached Walks readable and the save waiting, and the waiting write
// is what a later refresh finds in the workbook.
import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createMetaList, closeMetaForTests } from '../../www/js/folder/storage-meta.js';
import * as store from '../../www/js/store/index.js';
import { createWalkStore } from '../../www/js/walks/walk-store.js';
import * as walkDb from '../../www/js/walks/walk-db.js';
import { TRACK_TAB, WALK_TAB } from '../../www/js/sheets/index.js';
import { seedDataWorkbook, standInWorkbook, useStandInDrive, visibleCells } from '../support/drive-session-env.mjs';
import { freshStore } from '../support/store-env.mjs';
import { forgetWalkDatabases, points, walk } from '../support/walk-env.mjs';

let google;
let session;
let folder;
useStandInDrive((drive) => ({ google, session, folder } = drive));

async function walkStoreOnStandIn() {
  await closeMetaForTests();
  await forgetWalkDatabases();
  await freshStore();
  await store.initDB();
  const id = seedDataWorkbook(google, folder, {});
  const workbook = standInWorkbook(google, session);
  await workbook.info();
  const drive = { master: () => true, connected: () => true, tabs: () => workbook.walks, pending: createMetaList('drivePendingWalks') };
  return { id, walks: createWalkStore({ drive }) };
}

test('Sheets down: cached Walks are read, the save waits and reaches the workbook before a refresh reads it', async () => {
  const { id, walks } = await walkStoreOnStandIn();
  await walks.saveFundgang(walk('a'), points(4));
  await walks.saveFundgang(walk('b'), points(2));
  assert.deepEqual(visibleCells(google, id, WALK_TAB).slice(1).map((row) => row[0]), ['a', 'b']);

  google.faults.fail({ api: 'sheets' }, { error: 503, times: 1000 });
  assert.deepEqual((await walks.getFundgaenge()).map((w) => w.id).sort(), ['a', 'b']);
  assert.equal((await walks.getFundgangTrack('a')).length, 4);
  await assert.rejects(walks.saveFundgang(walk('a', { importedCount: 9 }), points(7)), /Google Sheets HTTP 503/);
  assert.equal((await walkDb.readTrack('a')).length, 7);

  google.faults.clear();
  const counts = await walks.refreshFundgangDriveCache();
  assert.deepEqual(counts, { fundgaenge: 2, withTrack: 2, trackPoints: 9 });
  const rows = visibleCells(google, id, TRACK_TAB).slice(1);
  assert.deepEqual([rows.filter((row) => row[1] === 'a').length, rows.filter((row) => row[1] === 'b').length], [7, 2]);
  assert.equal((await walks.getFundgang('a')).importedCount, 9);
});
