// Map rules without a map: the year colours and their legend, the region test that picks the
// background, and the tile addresses. Tables of cases.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { legendEntries, yearColor, yearExtent } from '../../www/js/maps/year-colors.js';
import { automaticLayer, isInAustria, pointOf } from '../../www/js/maps/regions.js';
import { germanReliefUrl, tileTemplates } from '../../www/js/maps/tile-sources.js';

describe('year colours', () => {
  const cases = [
    // [year, min, max, colour]
    [1500, 1500, 1900, '#6f0000'], // t = 0: the oldest find takes the first stop
    [1900, 1500, 1900, '#2e9d3f'], // t = 1
    [1680, 1500, 1900, '#e67e22'], // t = 0.45 exactly
    [1588, 1500, 1900, '#c00000'], // t = 0.22 exactly
    [1544, 1500, 1900, '#980000'], // halfway between 0 and 0.22
    [1400, 1500, 1900, '#6f0000'], // below the extent: clamped
    [2000, 1500, 1900, '#2e9d3f'], // above: clamped
    [1763, 1763, 1763, '#f1c40f'], // one year only
    [null, 1500, 1900, '#888888'],
    [1700, null, 1900, '#888888'],
  ];
  for (const [year, min, max, colour] of cases) test(`${year} in ${min}–${max}`, () => assert.equal(yearColor(year, min, max), colour));

  test('legend of an extent', () => {
    assert.deepEqual(legendEntries({ min: 1500, max: 1900 }).map((e) => [e.color, e.text]), [
      ['#6f0000', '1500 – ältester Fund'], ['#e67e22', '1680'], ['#f1c40f', '1700'], ['#2e9d3f', '1900 – jüngster Fund'], ['#888888', 'ohne Jahr'],
    ]);
    assert.deepEqual(legendEntries({ min: 1763, max: 1763 }).map((e) => [e.color, e.text]), [['#f1c40f', '1763']]);
    assert.deepEqual(legendEntries(null).map((e) => [e.color, e.text]), [['#888888', 'Keine Jahresangaben im Filter']]);
    assert.deepEqual(yearExtent([1900, null, 1500, undefined]), { min: 1500, max: 1900 });
    assert.equal(yearExtent([null]), null);
  });
});

describe('region and automatic background', () => {
  const vienna = [48.2082, 16.3738];
  const salzburg = [47.8095, 13.055];
  const munich = [48.1351, 11.582];
  const cases = [
    ['Vienna and Salzburg', [vienna, salzburg], true, 'ortho'],
    ['one point in Munich among them, with imagery', [vienna, salzburg, munich], true, 'esri'],
    ['one point in Munich, without imagery', [vienna, munich], false, 'osm'],
    ['no point', [], true, 'ortho'],
    ['only invalid points', [[Number.NaN, 3], { lat: 'x', lng: 1 }], true, 'ortho'],
    ['records with latitude and longitude', [{ latitude: 50.11, longitude: 8.68 }], true, 'esri'],
  ];
  for (const [name, points, imagery, expected] of cases) test(name, () => assert.equal(automaticLayer(points, imagery), expected));
  test('inside and outside', () => {
    assert.equal(isInAustria(...vienna), true);
    assert.equal(isInAustria(...munich), false);
    assert.equal(isInAustria('48', 16), false);
    assert.deepEqual(pointOf({ lat: 1, lng: 2 }), [1, 2]);
  });
});

describe('tile addresses', () => {
  const base = 'https://relief.example';
  const cases = [
    [4, 8, 5, null],
    [5, 16, 10, `${base}/wmts_basemapde_schummerung/tile/1.0.0/de_basemapde_web_raster_hillshade/default/DE_EPSG_3857_ADV/00/10/16.png`],
    [18, 137000, 89000, `${base}/wmts_basemapde_schummerung/tile/1.0.0/de_basemapde_web_raster_hillshade/default/DE_EPSG_3857_ADV/13/89000/137000.png`],
    [19, 274000, 178000, null],
    [21, 1, 1, null],
    [10, -1, 5, null],
    [10, 1.5, 5, null],
  ];
  for (const [zoom, column, row, expected] of cases) {
    test(`German relief at zoom ${zoom}, column ${column}, row ${row}`, () => {
      assert.equal(germanReliefUrl(`${base}/`, 'de_basemapde_web_raster_hillshade', zoom, column, row), expected);
    });
  }
  test('an unknown relief layer is an error', () => {
    assert.throws(() => germanReliefUrl(base, 'anything', 10, 1, 1));
  });
  test('templates put y before x for the Austrian services, and the imagery key in the query', () => {
    const templates = tileTemplates({ osm: 'https://{s}.osm.example', basemap: 'https://at.example/', esri: 'https://esri.example', esriKey: 'k&y' });
    assert.equal(templates.osm, 'https://{s}.osm.example/{z}/{x}/{y}.png');
    assert.equal(templates.ortho, 'https://at.example/basemap/bmaporthofoto30cm/normal/google3857/{z}/{y}/{x}.jpeg');
    assert.equal(templates.overlay, 'https://at.example/basemap/bmapoverlay/normal/google3857/{z}/{y}/{x}.png');
    assert.equal(templates.esri, 'https://esri.example/arcgis/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}?token=k%26y');
    assert.equal(tileTemplates({ esri: 'https://esri.example', esriKey: '' }).esri, null);
  });
});
