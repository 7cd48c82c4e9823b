// Gauss–Krüger zone 3 for the find reports: across Hessen and half a degree beyond its edges the
// coordinates agree with PROJ (pyproj) to a centimetre before rounding; rounding to decimetres,
// positions that are none and the system's name.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { test } from 'node:test';
import { GAUSS_KRUEGER_ZONE3, toGaussKrueger, toGaussKruegerUnrounded } from '../../www/js/reports/gauss-krueger.js';

// The same datum shift and projection as the module, as PROJ spells them.
const DHDN_ZONE3 = '+proj=tmerc +lat_0=0 +lon_0=9 +k=1 +x_0=3500000 +y_0=0 +ellps=bessel '
  + '+towgs84=598.1,73.7,418.2,0.202,0.045,-2.455,6.7 +units=m +no_defs';

const PYTHON_PROJECT = `
import json, sys
from pyproj import Transformer
transformer = Transformer.from_crs('EPSG:4326', sys.argv[1], always_xy=True)
points = json.load(sys.stdin)
json.dump([list(transformer.transform(longitude, latitude)) for latitude, longitude in points], sys.stdout)
`;

// [name, latitude, longitude]
const PLACES = [
  ['Kassel', 51.3127, 9.4797],
  ['Fulda', 50.5558, 9.6808],
  ['Frankfurt am Main', 50.1109, 8.6821],
  ['Darmstadt', 49.8728, 8.6512],
  ['Wiesbaden', 50.0782, 8.2398],
  ['Marburg', 50.8021, 8.7667],
  ['Gießen', 50.5841, 8.6784],
  ['northern tip near Bad Karlshafen', 51.6578, 9.4489],
  ['southern tip near Neckarsteinach', 49.3953, 8.8435],
  ['western edge near Lorch', 50.0431, 7.7724],
  ['eastern edge in the Rhön', 50.5307, 10.2364],
  ['on the central meridian', 50.5, 9],
  ['Rhineland-Palatinate at 7.5° E', 49.9, 7.5],
  ['Thuringia at 10.5° E', 50.9, 10.5],
];

// The first Python that has pyproj: the one on the path, else the system's.
function pythonWithPyproj() {
  for (const command of ['python3', '/usr/bin/python3']) {
    if (spawnSync(command, ['-c', 'import pyproj'], { stdio: 'ignore' }).status === 0) return command;
  }
  return null;
}
const python = pythonWithPyproj();

test('across Hessen the coordinates agree with PROJ to a centimetre before rounding', { skip: !python && 'no python3 with pyproj' }, () => {
  const run = spawnSync(python, ['-c', PYTHON_PROJECT, DHDN_ZONE3], {
    input: JSON.stringify(PLACES.map(([, latitude, longitude]) => [latitude, longitude])),
    encoding: 'utf8',
  });
  assert.equal(run.status, 0, run.stderr);
  const reference = JSON.parse(run.stdout);
  assert.equal(reference.length, PLACES.length);
  PLACES.forEach(([name, latitude, longitude], index) => {
    const [easting, northing] = reference[index];
    const ours = toGaussKruegerUnrounded(latitude, longitude);
    assert.ok(Math.abs(ours.easting - easting) < 0.01, `${name}: easting ${ours.easting} against ${easting}`);
    assert.ok(Math.abs(ours.northing - northing) < 0.01, `${name}: northing ${ours.northing} against ${northing}`);
  });
});

test('known places get the decimetres PROJ gives them, also where PROJ is not at hand', () => {
  // Kassel's northing (…543.759) and Fulda's easting (…319.267) round up: cutting off would fail.
  const cases = [
    [51.3127, 9.4797, 3533520.2, 5686543.8],
    [50.5558, 9.6808, 3548319.3, 5602453.0],
    [50.1109, 8.6821, 3477334.8, 5552790.8],
  ];
  for (const [latitude, longitude, easting, northing] of cases) {
    assert.deepEqual(toGaussKrueger(latitude, longitude), { easting, northing }, `${latitude}, ${longitude}`);
  }
});

test('the form gets the computed metres rounded to decimetres', () => {
  for (const [, latitude, longitude] of PLACES) {
    const exact = toGaussKruegerUnrounded(latitude, longitude);
    const shown = toGaussKrueger(latitude, longitude);
    for (const axis of ['easting', 'northing']) {
      assert.equal(shown[axis], Math.round(exact[axis] * 10) / 10, `${axis} of ${latitude}, ${longitude}`);
      assert.ok(Math.abs(shown[axis] - exact[axis]) <= 0.05 + 1e-9);
      // One decimal at most, so the spreadsheet cell shows no binary tail.
      assert.match(String(shown[axis]), /^\d+(\.\d)?$/);
    }
  }
});

test('positions that are none, or off the globe, give no coordinates', () => {
  const cases = [
    [Number.NaN, 9], [50, Number.NaN], [Infinity, 9], [50, -Infinity],
    [undefined, 9], [50, null], ['50.1', '8.7'], [90.0001, 9], [-90.5, 9], [50, 180.5], [50, -181],
  ];
  for (const [latitude, longitude] of cases) {
    assert.equal(toGaussKrueger(latitude, longitude), null, `${latitude}, ${longitude}`);
    assert.equal(toGaussKruegerUnrounded(latitude, longitude), null, `${latitude}, ${longitude}`);
  }
  // The limits themselves are positions.
  assert.notEqual(toGaussKrueger(-89.9, 180), null);
  assert.notEqual(toGaussKrueger(0, -180), null);
});

test('the system is named with its EPSG code, which marks a report as already converted', () => {
  assert.equal(GAUSS_KRUEGER_ZONE3, 'Gauß-Krüger Zone 3 (EPSG:31467)');
  assert.ok(GAUSS_KRUEGER_ZONE3.includes('31467'));
});
