import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { canvasTiles, chooseZoom, pointOnCanvas, projectToPixels } from '../../www/js/share/map-zoom.js';
import { coinPictureSide, orderCoinPictures } from '../../www/js/share/coin-picture-order.js';

const near = (actual, expected, label) => assert.ok(Math.abs(actual - expected) < 1e-6, `${label}: ${actual} ≠ ${expected}`);

test('Web-Mercator pixels with 256-px tiles', () => {
  const cases = [
    [0, 0, 0, 128, 128],
    [0, 180, 1, 512, 256],
    [0, -180, 3, 0, 1024],
    [85.0511287798, 0, 0, 128, 0],
    [-85.0511287798, 0, 0, 128, 256],
  ];
  for (const [lat, lng, zoom, x, y] of cases) {
    const point = projectToPixels(lat, lng, zoom);
    near(point.x, x, `x ${lat},${lng}@${zoom}`);
    assert.ok(Math.abs(point.y - y) < 0.01, `y ${lat},${lng}@${zoom}: ${point.y}`);
  }
});

// The box of the points at a zoom, as the canvas rule measures it.
function span(points, zoom) {
  const pixels = points.map((point) => projectToPixels(point.latitude, point.longitude, zoom));
  const xs = pixels.map((pixel) => pixel.x);
  const ys = pixels.map((pixel) => pixel.y);
  return { width: Math.max(...xs) - Math.min(...xs), height: Math.max(...ys) - Math.min(...ys) };
}
const fits = (points, zoom) => span(points, zoom).width < 1900 * 0.94 && span(points, zoom).height < 2500 * 0.92;

test('zoom: the highest from 19 to 3 at which the points fit with a margin; 17 when none does', () => {
  const cases = [
    ['single point', [{ latitude: 48.2, longitude: 16.37 }], 19],
    ['one degree along the equator', [{ latitude: 0, longitude: 10 }, { latitude: 0, longitude: 11 }], 11],
    ['a field', [{ latitude: 48.2, longitude: 16.37 }, { latitude: 48.203, longitude: 16.375 }], null],
    ['north to south', [{ latitude: 47, longitude: 10 }, { latitude: 55, longitude: 10 }], null],
    ['across the antimeridian', [{ latitude: 0, longitude: -179.9 }, { latitude: 0, longitude: 179.9 }], 17],
    ['no coordinates', [{ latitude: null, longitude: 3 }, {}], 17],
  ];
  for (const [label, points, zoom] of cases) {
    const chosen = chooseZoom(points);
    if (zoom !== null) assert.equal(chosen, zoom, label);
    else {
      assert.ok(chosen < 19 && fits(points, chosen), `${label}: fits at ${chosen}`);
      assert.ok(!fits(points, chosen + 1), `${label}: does not fit at ${chosen + 1}`);
    }
  }
  assert.equal(chooseZoom([{ lat: 0, lng: 10 }, { lat: 0, lng: 11 }], { width: 900, height: 900 }), 10);
});

// Every tile touches the canvas, none repeats, and together they cover it.
function assertCovers(frame) {
  const keys = frame.tiles.map((tile) => `${tile.x}/${tile.y}/${tile.left}`);
  assert.equal(new Set(keys).size, keys.length, 'no tile twice');
  for (const tile of frame.tiles) {
    assert.ok(tile.left < frame.width && tile.left + 256 > 0 && tile.top < frame.height && tile.top + 256 > 0, 'touches');
    assert.ok(tile.x >= 0 && tile.x < 2 ** frame.zoom && tile.y >= 0 && tile.y < 2 ** frame.zoom, 'inside the world');
  }
  const lefts = frame.tiles.map((tile) => tile.left);
  assert.ok(Math.min(...lefts) <= 0 && Math.max(...lefts) + 256 >= frame.width, 'covers the width');
}

test('canvas tiles: centred on the points, covering the canvas, wrapped at the antimeridian', () => {
  const vienna = [{ latitude: 48.2, longitude: 16.37 }, { latitude: 48.203, longitude: 16.375 }];
  const frame = canvasTiles({ points: vienna });
  assert.equal(frame.zoom, chooseZoom(vienna));
  assert.ok(Number.isInteger(frame.originX) && Number.isInteger(frame.originY));
  assertCovers(frame);
  const tops = frame.tiles.map((tile) => tile.top);
  assert.ok(Math.min(...tops) <= 0 && Math.max(...tops) + 256 >= 2500, 'covers the height');
  const a = pointOnCanvas(48.2, 16.37, frame);
  const b = pointOnCanvas(48.203, 16.375, frame);
  assert.ok(Math.abs((a.x + b.x) / 2 - 950) <= 0.5 && Math.abs((a.y + b.y) / 2 - 1250) <= 0.5, 'centred');

  const edge = canvasTiles({ points: [{ latitude: 0, longitude: 179.9999 }], zoom: 19 });
  assertCovers(edge);
  const columns = new Set(edge.tiles.map((tile) => tile.x));
  assert.ok(columns.has(2 ** 19 - 1) && columns.has(0), 'tiles on both sides of the antimeridian');
  const east = edge.tiles.filter((tile) => tile.x < 10);
  assert.ok(east.every((tile) => tile.left > 900), 'the wrapped tiles lie right of the point');

  const pole = canvasTiles({ points: [{ latitude: 84, longitude: 0 }], zoom: 3 });
  assert.ok(pole.tiles.length && pole.tiles.every((tile) => tile.y >= 0), 'rows beyond the pole are left out');
  assert.ok(pole.originY < 0);
  assert.equal(canvasTiles({ points: [] }), null);
});

test('coin picture side from role, id, file name or source address', () => {
  const cases = [
    [{ role: 'reverse', filename: 'front.jpg' }, 'reverse'],
    [{ role: 'Obverse' }, 'obverse'],
    [{ role: 'Revers' }, 'reverse'],
    [{ role: 'Vorderseite' }, 'obverse'],
    [{ id: 'numista-12-revers' }, 'reverse'],
    [{ filename: 'muenze_rueckseite.jpg' }, 'reverse'],
    [{ filename: 'Rückseite.png' }, 'reverse'],
    [{ filename: 'Ru\u0308ckseite.png' }, 'reverse'],
    [{ sourceUrl: 'https://example.org/r%C3%BCck.jpg' }, 'reverse'],
    [{ sourceUrl: 'https://example.org/coins/back.jpg' }, 'reverse'],
    [{ id: 'x-reverse', filename: 'front.jpg' }, 'reverse'],
    [{ filename: 'AVERS.JPG' }, 'obverse'],
    [{ id: 'vorderseite-1' }, 'obverse'],
    [{ sourceUrl: 'https://example.org/front.jpg' }, 'obverse'],
    [{ id: 'coin-type-abc-obverse' }, 'obverse'],
    [{ filename: 'coin1.jpg', order: 1 }, null],
    [{}, null],
    [null, null],
  ];
  for (const [record, side] of cases) assert.equal(coinPictureSide(record), side, JSON.stringify(record));
});

test('coin pictures: by order and id, preferred side first, swap without known sides', () => {
  const blob = new Blob(['x']);
  const obverse = { id: 'a', role: 'obverse', order: 0, blob };
  const reverse = { id: 'b', role: 'reverse', order: 1, blob };
  const plain = (id, order) => ({ id, order, blob, filename: `${id}.jpg` });
  const ids = (records, preferred) => orderCoinPictures(records, preferred).map((record) => record.id);
  const cases = [
    [[reverse, obverse], 'obverse-reverse', ['a', 'b']],
    [[obverse, reverse], 'reverse-obverse', ['b', 'a']],
    [[obverse, reverse], undefined, ['b', 'a']],
    [[plain('p1', 0), plain('p2', 1), plain('p3', 2)], 'reverse-obverse', ['p2', 'p1']],
    [[plain('p2', 1), plain('p1', 0)], 'obverse-reverse', ['p1', 'p2']],
    [[plain('only', 0)], 'reverse-obverse', ['only']],
    [[plain('p1', 0), { ...obverse, order: 1 }], 'reverse-obverse', ['a', 'p1']],
    [[plain('z', 0), plain('y', 0), plain('x', 0)], 'obverse-reverse', ['x', 'y']],
    [[plain('late', 5), plain('none', undefined)], 'obverse-reverse', ['none', 'late']],
    [[{ ...reverse, blob: undefined }, obverse], 'reverse-obverse', ['a']],
    [[{ ...reverse, blob: new Blob([]) }], 'reverse-obverse', []],
    [[], 'reverse-obverse', []],
  ];
  for (const [records, preferred, expected] of cases) {
    assert.deepEqual(ids(records, preferred), expected, `${records.map((record) => record.id)} ${preferred}`);
  }
});
