// Camera file names read for position and time, and the title of camera finds that arrive from
// the mobile edition while nobody has edited them yet.
import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { freshStore } from '../support/store-env.mjs';
import { cameraFind, cameraPicture } from '../support/camera-finds.mjs';
import { looksLikeCameraFileName, parseVuroroFilename } from '../../www/js/records/index.js';
import * as store from '../../www/js/store/index.js';

const parsed = (latitude, longitude, date, time) => ({ latitude, longitude, date, time, fundDateTime: `${date}T${time}` });

describe('reading a camera file name', () => {
  const cases = [
    // [name, result, looks like a camera file name]
    ['47.825674, 13.532039 (±4m)_20260827_145727.jpg', parsed(47.825674, 13.532039, '2026-08-27', '14:57:27'), true],
    ['IMG 47.1, 13.2_20260101_000000.JPG', parsed(47.1, 13.2, '2026-01-01', '00:00:00'), false],
    ['47.1, 13.2 (±4m)_20260827_145727.JPEG', parsed(47.1, 13.2, '2026-08-27', '14:57:27'), true],
    ['-33.45,-70.66_20240229_235959.webp', parsed(-33.45, -70.66, '2024-02-29', '23:59:59'), true],
    ['90, -180 Pol_20000229_120000.png', parsed(90, -180, '2000-02-29', '12:00:00'), false],
    ['47.825674, 13.532039 (±4m).jpg', null, false],
    ['47.825674, 13.532039 (±4m)_20260827_145727.heic', null, false],
    ['47.825674, 13.532039 (±4m)_20260827_145727.jpg.txt', null, false],
    ['47.1, 13.2_2026082_145727.jpg', null, false],
    // Decimal commas are recognised as a camera name but not read: 47 and 1 would be a wrong place.
    ['47,1, 13,2_20260827_145727.jpg', null, true],
    ['47,825674, 13,532039 (±4m)_20260827_145727.jpg', null, true],
    ['47.1, 13.2_20261340_256199.jpg', null, true],
    ['47.1, 13.2_20261301_120000.jpg', null, true],
    ['47.1, 13.2_20260001_120000.jpg', null, true],
    ['47.1, 13.2_20260230_120000.jpg', null, true],
    ['47.1, 13.2_20250229_120000.jpg', null, true],
    ['47.1, 13.2_19000229_120000.jpg', null, true],
    ['47.1, 13.2_20260431_120000.jpg', null, true],
    ['47.1, 13.2_20260827_240000.jpg', null, true],
    ['47.1, 13.2_20260827_126000.jpg', null, true],
    ['47.1, 13.2_20260827_120060.jpg', null, true],
    ['91.0, 13.2_20260827_120000.jpg', null, true],
    ['-90.5, 13.2_20260827_120000.jpg', null, true],
    ['47.1, 180.01_20260827_120000.jpg', null, true],
  ];
  for (const [name, result, cameraNamed] of cases) {
    test(name, () => {
      assert.deepEqual(parseVuroroFilename(name), result);
      assert.equal(looksLikeCameraFileName(name), cameraNamed);
    });
  }
  test('anything but a text reads as no name', () => {
    for (const value of [null, undefined, 47, {}]) assert.equal(parseVuroroFilename(value), null);
  });
});

describe('camera finds as they arrive', () => {
  const name = '47.825674, 13.532039 (±4m)_20260827_145727.jpg';
  const imported = '2026-08-27T13:00:00.000Z';
  // Finds imported by older mobile editions carry the former default title.
  const olderFind = () => ({ ...cameraFind(name, { ownerId: 'o1', now: imported }), title: 'Unbekannter Fund' });
  beforeEach(async () => {
    await freshStore();
    await store.initDB();
  });

  test('the builder gives the find and its picture the imported shape', () => {
    const find = cameraFind(name, { ownerId: 'o1', now: imported });
    assert.match(find.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.deepEqual({ ...find, id: 'x' }, {
      id: 'x', title: 'Neuer Fund', description: '', fundDate: '2026-08-27', fundTime: '14:57:27', fundDateTime: '2026-08-27T14:57:27',
      latitude: 47.825674, longitude: 13.532039, yearText: '', favorite: false, preciousMetal: false, categoryId: 'uncategorized',
      ownerId: 'o1', createdAt: imported, updatedAt: imported, sourceFilename: name,
    });
    const blob = new Blob([new Uint8Array([0xff, 0xd8, 0xff])], { type: 'image/jpeg' });
    const picture = cameraPicture(find, blob);
    assert.deepEqual([picture.fundId, picture.filename, picture.sourceImage, picture.order, picture.mimeType, picture.storedSize, picture.createdAt],
      [find.id, name, 'vuroro', 0, 'image/jpeg', 3, imported]);
    assert.throws(() => cameraFind('Fund.jpg'), /not a camera file name/);
  });

  test('an unedited find gets the new title, saved alone or with others, and keeps it', async () => {
    const single = olderFind();
    assert.equal((await store.saveFund(single)).title, 'Neuer Fund');
    assert.equal((await store.saveFund(await store.getFund(single.id))).title, 'Neuer Fund');
    const [bulk] = await store.saveFunds([olderFind()]);
    assert.equal((await store.getFund(bulk.id)).title, 'Neuer Fund');
    assert.equal((await store.getFund(single.id)).fundDateTime, '2026-08-27T14:57:27');
  });

  test('an edited find keeps its title', async () => {
    const edited = { ...olderFind(), description: 'Schnalle', updatedAt: '2026-08-28T09:00:00.000Z' };
    assert.equal((await store.saveFund(edited)).title, 'Unbekannter Fund');
    const [bulk] = await store.saveFunds([{ ...olderFind(), updatedAt: '2026-08-28T09:00:00.000Z' }]);
    assert.equal(bulk.title, 'Unbekannter Fund');
    assert.equal((await store.getFund(edited.id)).title, 'Unbekannter Fund');
  });
});
