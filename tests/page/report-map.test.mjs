// The find report's map frame and picture choice: the parcel query around the Site, the outline of
// the Site's parcel, the finds numbered in order, the zoom from 18 down to 11 and the frame's
// fallbacks; camera-import names and marks left out of the pictures.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { numberedFinds, parcelQueryUrl, parcelRings, reportFrame, reportZoom } from '../../www/js/reports/report-map.js';
import { isCameraImportName, isReportPicture } from '../../www/js/reports/report-pictures.js';

const square = (lng, lat, d) => [[lng, lat], [lng + d, lat], [lng + d, lat + d], [lng, lat + d], [lng, lat]];
const feature = (reference, ring) => ({ properties: { nationalCadastralReference: reference }, geometry: { type: 'Polygon', coordinates: [ring] } });

describe('report map', () => {
  test('the parcel query asks for 20 parcels within 25 m of the Site', () => {
    const url = new URL(parcelQueryUrl('https://geoportal.test:8443/', 50.55, 9.68));
    assert.equal(url.pathname, '/spatial-objects/710/collections/cp:CadastralParcel/items');
    assert.equal(url.searchParams.get('limit'), '20');
    const [west, south, east, north] = url.searchParams.get('bbox').split(',').map(Number);
    assert.ok(Math.abs((north - south) / 2 * 111320 - 25) < 1e-6);
    assert.ok(Math.abs((east - west) / 2 * 111320 * Math.cos((50.55 * Math.PI) / 180) - 25) < 1e-6);
  });

  const rings = [
    ['the Site\'s parcel by its reference, whatever the case', [feature('06A', square(9, 50, 1e-4)), feature('06b', square(8, 49, 1e-4))], '06B', 8],
    ['the first feature without a match', [feature('x', square(9, 50, 1e-4)), feature('y', square(8, 49, 1e-4))], 'z', 9],
    ['no polygon, no outline', [{ properties: {}, geometry: { type: 'Point', coordinates: [9, 50] } }], '', null],
    ['no features', [], '', null],
  ];
  for (const [name, features, reference, firstLng] of rings) {
    test(`outline: ${name}`, () => {
      const found = parcelRings(features, reference);
      assert.equal(found[0]?.[0]?.[0] ?? null, firstLng);
    });
  }

  test('finds with a position are numbered 1, 2, … in their order', () => {
    assert.deepEqual(numberedFinds([{ latitude: 50, longitude: 9 }, { latitude: '' }, { latitude: '50.1', longitude: '9.1' }]).map((p) => [p.number, p.lat]), [[1, 50], [2, 50.1]]);
  });

  const zooms = [
    ['one point: the closest zoom', [{ lat: 50.5, lng: 9.6 }], 18],
    ['100 m apart: still close', [{ lat: 50.5, lng: 9.6 }, { lat: 50.5009, lng: 9.6 }], 18],
    ['1 km north to south: 660 px at 16 are more than 500', [{ lat: 50.5, lng: 9.6 }, { lat: 50.509, lng: 9.6 }], 15],
    ['50 km apart: never fits, the lowest zoom', [{ lat: 50, lng: 9 }, { lat: 50.45, lng: 9.5 }], 11],
  ];
  for (const [name, points, zoom] of zooms) test(`zoom: ${name}`, () => assert.equal(reportZoom(points), zoom));

  test('the frame takes finds and outline, else the Site alone, else nothing', () => {
    const site = { latitude: 50.5, longitude: 9.6 };
    assert.equal(reportFrame({ finds: [], rings: [], site }).width, 1200);
    assert.equal(reportFrame({ finds: [], rings: [], site: {} }), null);
    const frame = reportFrame({ finds: [{ lat: 50.5, lng: 9.6, number: 1 }], rings: [square(9.6, 50.5, 0.001)], site });
    assert.deepEqual([frame.width, frame.height], [1200, 680]);
    assert.ok(frame.zoom <= 18 && frame.zoom >= 11);
  });
});

describe('report pictures', () => {
  const jpeg = new Blob([new Uint8Array(10)], { type: 'image/jpeg' });
  const cases = [
    ['an own photo', { blob: jpeg, filename: 'schnalle.jpg' }, true],
    ['without data', { filename: 'a.jpg' }, false],
    ['empty data', { blob: new Blob([]), filename: 'a.jpg' }, false],
    ['marked from the camera app', { blob: jpeg, filename: 'x.jpg', sourceImage: 'vuroro' }, false],
    ['marked from the GPS camera', { blob: jpeg, filename: 'x.jpg', sourceImage: 'GPSCAM' }, false],
    ['named like a camera import', { blob: jpeg, filename: '47.825674, 13.532039 (±4m)_20260827_145727.jpg' }, false],
    ['a camera name with another mark is the user\'s', { blob: jpeg, filename: '47.825674, 13.532039 (±4m)_20260827_145727.jpg', sourceImage: 'editor' }, true],
  ];
  for (const [name, image, expected] of cases) test(name, () => assert.equal(isReportPicture(image), expected));
  test('camera-import names', () => {
    assert.deepEqual([
      '47.825674, 13.532039 (±4m)_20260827_145727.jpeg', '-1.5,2.25 (±12.5m)_20260101_000000.JPG', '47.8, 13.5_20260827_145727.jpg',
      '47.8, 13.5 (±4m)_20260827_145727.png',
    ].map(isCameraImportName), [true, true, false, false]);
  });
});
