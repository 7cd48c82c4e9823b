// GPX 1.1 as the track archive writes and reads it: the document's form, texts XML cannot carry,
// values the schema's types refuse, reading other writers' files and documents that do not parse,
// and every file written checked with xmllint against the official schema. Local time is Berlin's,
// so that a time read as local would show.
import assert from 'node:assert/strict';
import { test } from 'node:test';
process.env.TZ = 'Europe/Berlin';

import {
  GPX_MIME, GPX_NAMESPACE, gpxBlob, gpxText, labOptimizedName, labRawName, QUARNEL_GPX_NAMESPACE, rawArchiveName, readGpx,
  readGpxPoints, walkDescription,
} from '../../www/js/formats/index.js';
import { normalizeArchivePoints } from '../../www/js/walks/track-points.js';
import { parseXml, validateGpx, xmllintMissing } from '../support/gpx-schema.mjs';

const T0 = Date.UTC(2026, 4, 1, 8, 0, 0);
const parse = parseXml;
const read = (text) => readGpx(text, { parse });
const schemaSkip = xmllintMissing();

function assertValid(text, label) {
  const { valid, output } = validateGpx(text);
  assert.ok(valid, `${label}: ${output}`);
}

const elementChildren = (node) => {
  const children = [];
  for (let child = node.firstChild; child; child = child.nextSibling) if (child.nodeType === 1) children.push(child);
  return children;
};
const names = (node) => elementChildren(node).map((child) => child.localName);
const childNamed = (node, name) => elementChildren(node).find((child) => child.localName === name);

test('names and type: the archive name, the lab export names, the MIME type, and a Blob of that type', async () => {
  assert.equal(rawArchiveName('w1'), 'Quarnel Rohtrack w1');
  assert.equal(labRawName('w1'), 'Quarnel raw w1');
  assert.equal(labOptimizedName('w1'), 'Quarnel optimized w1');
  assert.equal(GPX_MIME, 'application/gpx+xml');
  assert.match(QUARNEL_GPX_NAMESPACE, /^https:\/\/.+\/gpx\/1$/);
  const points = [{ lat: 48, lng: 13, timestamp: T0 }];
  const blob = gpxBlob(points, { name: 'n', walkId: 'w1' });
  assert.equal(blob.type, GPX_MIME);
  assert.equal(await blob.text(), gpxText(points, { name: 'n', walkId: 'w1' }));
});

test('the document: declaration, root, metadata, one track with one segment, each point ele, time, extensions', () => {
  const text = gpxText([
    { latitude: 48.25, longitude: 13.5, time: T0 + 1000, accuracy: 4, altitude: 350.5, kind: 'motion-stop' },
    { latitude: 48.2, longitude: 13.4, time: T0 },
  ], { name: 'Quarnel Rohtrack w1', walkId: 'w1' });
  assert.ok(text.startsWith('<?xml version="1.0" encoding="UTF-8"?>\n'));
  const root = parse(text).documentElement;
  assert.deepEqual([root.localName, root.namespaceURI, root.getAttribute('version'), root.getAttribute('creator')], ['gpx', GPX_NAMESPACE, '1.1', 'Quarnel']);
  assert.equal(root.lookupNamespaceURI('quarnel'), QUARNEL_GPX_NAMESPACE);
  assert.deepEqual(names(root), ['metadata', 'trk']);
  const metadata = childNamed(root, 'metadata');
  assert.deepEqual(elementChildren(metadata).map((child) => [child.localName, child.textContent]), [['name', 'Quarnel Rohtrack w1'], ['desc', 'Fundgang w1']]);
  const track = childNamed(root, 'trk');
  assert.deepEqual(names(track), ['name', 'trkseg']);
  assert.equal(childNamed(track, 'name').textContent, 'Quarnel Rohtrack w1');
  const [first, second] = elementChildren(childNamed(track, 'trkseg'));
  assert.deepEqual([first.getAttribute('lat'), first.getAttribute('lon')], ['48.2', '13.4'], 'points in time order');
  assert.deepEqual(names(first), ['time', 'extensions']);
  assert.equal(childNamed(first, 'time').textContent, '2026-05-01T08:00:00.000Z');
  assert.deepEqual(names(childNamed(first, 'extensions')), ['kind']);
  assert.deepEqual(names(second), ['ele', 'time', 'extensions']);
  const extensions = elementChildren(childNamed(second, 'extensions'));
  assert.deepEqual(extensions.map((child) => [child.namespaceURI, child.localName, child.textContent]),
    [[QUARNEL_GPX_NAMESPACE, 'accuracy', '4'], [QUARNEL_GPX_NAMESPACE, 'kind', 'motion-stop']]);

  const plain = parse(gpxText([], { name: 'Quarnel raw w1' })).documentElement;
  assert.deepEqual(names(childNamed(plain, 'metadata')), ['name'], 'no description without a Walk');
  assert.deepEqual(names(childNamed(childNamed(plain, 'trk'), 'trkseg')), []);
  assert.deepEqual(names(parse(gpxText([])).documentElement.firstChild.nextSibling), [], 'no name: empty metadata');
  if (!schemaSkip) assertValid(gpxText([], {}), 'empty track');
});

test('write then read gives the same points and the Walk', () => {
  const points = [
    { latitude: 48.123456789, longitude: 13.987654321, time: T0 + 2500, accuracy: 0, altitude: 0, kind: 'gps' },
    { latitude: -33.8688, longitude: -151.2093, time: T0, accuracy: 12.75, altitude: -3.5, kind: 'motion-stop' },
    { latitude: 0, longitude: 0, time: T0 + 1000, accuracy: null, altitude: 8848.86, kind: 'a<b&"c\'d' },
    { latitude: 89.999999, longitude: 179.999999, time: T0 + 1000, accuracy: 3, altitude: null, kind: 'gps' },
    { latitude: 1e-7, longitude: -2.5e-8, time: Date.parse('0001-01-01T00:00:00Z'), accuracy: 1e-7, altitude: 1e21, kind: 'gps' },
    { latitude: 1, longitude: 1, time: Date.parse('9999-12-31T23:59:59.999Z'), accuracy: 1, altitude: 1, kind: 'gps' },
  ];
  const text = gpxText(points, { name: rawArchiveName('w1'), walkId: 'w1' });
  const { points: back, description } = read(text);
  assert.deepEqual(back, normalizeArchivePoints(points));
  assert.equal(description, 'Fundgang w1');
  assert.deepEqual(readGpxPoints(text, { parse }), back);
  if (!schemaSkip) assertValid(text, 'round trip');
});

test('values the schema refuses: longitudes wrapped, latitudes beyond the poles and dates beyond year 9999 left out', (t) => {
  const points = [
    { latitude: 10, longitude: 180, time: T0 },
    { latitude: 11, longitude: -190, time: T0 + 1 },
    { latitude: 12, longitude: 540.5, time: T0 + 2 },
    { latitude: 90.5, longitude: 13, time: T0 + 3 },
    { latitude: -91, longitude: 13, time: T0 + 4 },
    { latitude: 13, longitude: 13, time: Date.parse('+010000-01-01T00:00:00Z') },
    { latitude: 14, longitude: 13, time: Date.parse('0000-06-01T00:00:00Z') },
    { latitude: 15, longitude: -180, time: T0 + 5 },
  ];
  const back = read(gpxText(points, { name: 'edge' })).points;
  assert.deepEqual(back.map((point) => [point.latitude, point.longitude]), [[10, -180], [11, 170], [12, -179.5], [15, -180]]);
  if (schemaSkip) return t.skip(schemaSkip);
  assertValid(gpxText(points, { name: 'edge' }), 'edge values');
});

test('the schema check bites: a file with ele after time or a longitude of 180 is refused', (t) => {
  if (schemaSkip) return t.skip(schemaSkip);
  const file = (point) => `<?xml version="1.0" encoding="UTF-8"?>\n<gpx version="1.1" creator="x" xmlns="${GPX_NAMESPACE}"><trk><trkseg>${point}</trkseg></trk></gpx>`;
  assert.equal(validateGpx(file('<trkpt lat="1" lon="2"><ele>1</ele><time>2026-05-01T08:00:00Z</time></trkpt>')).valid, true);
  assert.equal(validateGpx(file('<trkpt lat="1" lon="2"><time>2026-05-01T08:00:00Z</time><ele>1</ele></trkpt>')).valid, false);
  assert.equal(validateGpx(file('<trkpt lat="1" lon="180"><time>2026-05-01T08:00:00Z</time></trkpt>')).valid, false);
  assert.equal(validateGpx(file('<trkpt lat="1e-7" lon="2"/>')).valid, false);
});

test('hostile ids and names: escaped, characters XML forbids left out, the Walk read back as written', (t) => {
  const cases = [
    { id: `a"b'c`, shown: `a"b'c` },
    { id: '<script>&amp;</script>', shown: '<script>&amp;</script>' },
    { id: ']]>', shown: ']]>' },
    { id: '\u0000\u0001\u0008x\u000B\u000C\u001F', shown: 'x' },
    { id: '\uD800lone\uDC00 \uDBFF', shown: 'lone ' },
    { id: '\uFFFE\uFFFFend', shown: 'end' },
    { id: 'tab\tline\nreturn\r\nend', shown: 'tab\tline\nreturn\r\nend' },
    { id: 'Fund 😀 \u007F\u0085\u2028', shown: 'Fund 😀 \u007F\u0085\u2028' },
    { id: 42, shown: '42' },
  ];
  const texts = [];
  for (const { id, shown } of cases) {
    const text = gpxText([{ lat: 48, lng: 13, timestamp: T0, kind: id }], { name: rawArchiveName(id), walkId: id });
    texts.push([JSON.stringify(String(id)), text]);
    const { points, description } = read(text);
    assert.equal(description, `Fundgang ${shown}`, JSON.stringify(String(id)));
    assert.equal(description, walkDescription(id));
    assert.equal(points[0].kind, shown.trim() || 'gps');
    const name = childNamed(childNamed(parse(text).documentElement, 'metadata'), 'name').textContent;
    assert.equal(name, `Quarnel Rohtrack ${shown}`);
  }
  if (schemaSkip) return t.skip(schemaSkip);
  for (const [label, text] of texts) assertValid(text, label);
});

test('reading other writers: any prefix and namespace, fields below extensions, no zone as UTC; a point without time dropped', () => {
  const text = `<?xml version="1.0"?>
<g:gpx xmlns:g="${GPX_NAMESPACE}" xmlns:x="urn:example:other" version="1.1" creator="x">
 <g:metadata><g:name>n</g:name><g:desc>Fundgang w7</g:desc></g:metadata>
 <g:trk><g:trkseg>
  <g:trkpt lat="48.5" lon="13.25"><g:ele>300</g:ele><g:time>2026-05-01T08:00:00Z</g:time>
   <g:extensions><x:accuracy>6</x:accuracy><x:kind>motion-stop</x:kind></g:extensions></g:trkpt>
  <g:trkpt lat="48.6" lon="13.35"><g:extensions><x:kind>gps</x:kind></g:extensions></g:trkpt>
  <g:trkpt lat="48.7" lon="13.45"><g:time> 2026-05-01T08:00:03 </g:time></g:trkpt>
  <g:trkpt lat="north" lon="13"><g:time>2026-05-01T08:00:04Z</g:time></g:trkpt>
  <g:trkpt lat="48.8" lon="13.55"><g:time>2026-05-01T10:00:02+02:00</g:time>
   <g:extensions><x:vendor><x:accuracy>2</x:accuracy><x:time>1999-01-01T00:00:00Z</x:time></x:vendor></g:extensions></g:trkpt>
  <g:trkpt lat="48.9" lon="13.65"><g:time>not a time</g:time></g:trkpt>
 </g:trkseg></g:trk>
</g:gpx>`;
  const { points, description } = read(text);
  assert.equal(description, 'Fundgang w7');
  assert.deepEqual(points, [
    { sequence: 0, time: T0, latitude: 48.5, longitude: 13.25, accuracy: 6, altitude: 300, kind: 'motion-stop' },
    { sequence: 1, time: T0 + 2000, latitude: 48.8, longitude: 13.55, accuracy: 2, altitude: null, kind: 'gps' },
    { sequence: 2, time: T0 + 3000, latitude: 48.7, longitude: 13.45, accuracy: null, altitude: null, kind: 'gps' },
  ]);
  const older = '<gpx xmlns="http://www.topografix.com/GPX/1/0" version="1.0"><trk><trkseg><trkpt lat="1" lon="2"><time>2026-05-01T08:00:00Z</time></trkpt></trkseg></trk></gpx>';
  assert.deepEqual(read(older).points.map((point) => [point.latitude, point.longitude, point.time]), [[1, 2, T0]]);
  const bare = '<track><trkpt lat="3" lon="4"><time>2026-05-01T08:00:00Z</time></trkpt></track>';
  assert.deepEqual(read(bare), { points: [{ sequence: 0, time: T0, latitude: 3, longitude: 4, accuracy: null, altitude: null, kind: 'gps' }], description: null });
});

test('a document that does not parse has no points, also when the parser reports it inside the document', () => {
  const good = gpxText([{ lat: 48, lng: 13, timestamp: T0 }], { name: 'n', walkId: 'w1' });
  const texts = ['', 'kein XML', '<gpx><trk></gpx>', '<gpx>&bogus;</gpx>', good.slice(0, good.length - 20), good.replace('<trkpt', '<q:trkpt'), null, undefined];
  for (const text of texts) assert.deepEqual(read(text), { points: [], description: null }, JSON.stringify(text));
  // Chromium keeps what it read before the error and adds an XHTML parsererror; Firefox's document
  // is the parsererror element itself.
  const chromium = good.replace('</trkseg>', '</trkseg><parsererror xmlns="http://www.w3.org/1999/xhtml"><h3>error on line 9</h3></parsererror>');
  const firefox = '<parsererror xmlns="http://www.mozilla.org/newlayout/xml/parsererror.xml">XML-Verarbeitungsfehler</parsererror>';
  for (const text of [chromium, firefox]) assert.deepEqual(read(text), { points: [], description: null });
  assert.equal(read(good).points.length, 1);
});

test('without a parser given the page\'s DOMParser is used, and its absence is a programming error', async (t) => {
  const text = gpxText([{ lat: 48, lng: 13, timestamp: T0 }], { walkId: 'w1' });
  assert.equal(globalThis.DOMParser, undefined);
  assert.throws(() => readGpx(text), TypeError);
  const { DOMParser } = await import('@xmldom/xmldom');
  globalThis.DOMParser = DOMParser;
  t.after(() => delete globalThis.DOMParser);
  assert.deepEqual(readGpxPoints(text).map((point) => point.time), [T0]);
});

test('50,000 points: one trkpt each, valid against the schema', (t) => {
  const points = Array.from({ length: 50_000 }, (_, index) => ({
    lat: 47 + index * 1e-5,
    lng: 13 - index * 1e-5,
    timestamp: T0 + index * 1000,
    accuracy: index % 7 === 0 ? null : 3 + (index % 13) / 4,
    altitude: index % 5 === 0 ? null : 400 + index / 100,
    kind: index % 100 === 0 ? 'motion-stop' : 'gps',
  }));
  const text = gpxText(points, { name: rawArchiveName('gross'), walkId: 'gross' });
  assert.equal(text.match(/<trkpt /g).length, 50_000);
  assert.equal(text.match(/<ele>/g).length, 40_000);
  assert.equal(text.match(/<quarnel:accuracy>/g).length, 50_000 - Math.ceil(50_000 / 7));
  if (schemaSkip) return t.skip(schemaSkip);
  assertValid(text, '50,000 points');
});
