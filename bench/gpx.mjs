// GPX on a track of 50,000 points (position, altitude, time, accuracy, kind), medians of several
// runs with performance.now():
// - in Node: Quarnel's writer (gpxText) against gpx-builder writing the same points with the same
//   fields, and Quarnel's reader (readGpx with @xmldom/xmldom) against that parser alone;
// - in the real executable's engine (when it is built): the writer, and the reader against the
//   engine's DOMParser alone on the same text.
// Parse and read are timed in alternation, so that a drift of the machine meets both.
import { existsSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { DOMParser } from '@xmldom/xmldom';
import gpxBuilder from 'gpx-builder';
import { gpxText, QUARNEL_GPX_NAMESPACE, rawArchiveName, readGpx } from '../www/js/formats/index.js';
import { EXECUTABLE, launchHost } from '../tests/support/host-launcher.mjs';
import { runBench, spread } from './bench-run.mjs';

const COUNT = 50_000;
const T0 = Date.UTC(2026, 4, 1, 8, 0, 0);
const points = Array.from({ length: COUNT }, (_, index) => ({
  latitude: 47.5 + Math.sin(index / 500) * 0.01 + index * 1e-6,
  longitude: 13.2 + Math.cos(index / 700) * 0.01 + index * 1e-6,
  time: T0 + index * 1000,
  accuracy: 2 + (index % 40) / 4,
  altitude: 400 + (index % 300) / 10,
  kind: index % 250 === 0 ? 'motion-stop' : 'gps',
}));
const options = { name: rawArchiveName('bench'), walkId: 'bench' };

async function timed(runs, body, warmUp = 1) {
  for (let index = 0; index < warmUp; index += 1) await body();
  const times = [];
  for (let index = 0; index < runs; index += 1) {
    const start = performance.now();
    await body();
    times.push(performance.now() - start);
  }
  return spread(times);
}

// Two bodies timed turn about, each turn starting with the other one.
async function alternated(runs, first, second) {
  await first();
  await second();
  const times = [[], []];
  for (let index = 0; index < runs; index += 1) {
    const order = index % 2 ? [1, 0] : [0, 1];
    for (const which of order) {
      const start = performance.now();
      await [first, second][which]();
      times[which].push(performance.now() - start);
    }
  }
  return times.map(spread);
}

// gpx-builder with the same document: metadata name and description, one track with one segment,
// each point's altitude, time and the two extension elements.
function builderText() {
  const { BaseBuilder, buildGPX } = gpxBuilder;
  const { Metadata, Point, Segment, Track } = BaseBuilder.MODELS;
  const built = points.map((point) => new Point(point.latitude, point.longitude, {
    ele: point.altitude, time: new Date(point.time), extensions: { 'quarnel:accuracy': point.accuracy, 'quarnel:kind': point.kind },
  }));
  const builder = new BaseBuilder();
  builder.setMetadata(new Metadata({ name: options.name, desc: 'Fundgang bench' }));
  builder.setTracks([new Track([new Segment(built)], { name: options.name })]);
  const data = builder.toObject();
  data.attributes['xmlns:quarnel'] = QUARNEL_GPX_NAMESPACE;
  return buildGPX(data);
}

const line = (name, result, floor) => console.log(`${name.padEnd(50)} median ${result.median.toFixed(1).padStart(8)} ms`
  + `  (min ${result.min.toFixed(1)}, max ${result.max.toFixed(1)})${floor ? `  ratio ${(result.median / floor.median).toFixed(2)}` : ''}`);

await runBench(async ({ home, hosts }) => {
  const text = gpxText(points, options);
  const peerText = builderText();
  const parser = new DOMParser();
  const parse = (input) => parser.parseFromString(input, 'application/xml');
  // Both writers wrote every point.
  for (const written of [text, peerText]) {
    const sample = written.slice(0, written.indexOf('<trkpt', 10_000)).concat('</trkseg></trk></gpx>');
    const { points: read } = readGpx(sample, { parse });
    if (!read.length || read[0].accuracy !== points[0].accuracy || read[0].altitude !== points[0].altitude) throw new Error('a writer left fields out');
    if (written.split('<trkpt').length - 1 !== COUNT) throw new Error('a writer left points out');
  }
  if (readGpx(text, { parse }).points.length !== COUNT) throw new Error('the reader lost points');

  console.log(`GPX of ${COUNT} points, ${(text.length / 1e6).toFixed(1)} MB (gpx-builder's ${(peerText.length / 1e6).toFixed(1)} MB), Node ${process.version}`);
  const write = await timed(9, () => gpxText(points, options), 2);
  const peerWrite = await timed(9, builderText, 2);
  line('Node: gpxText', write, peerWrite);
  line('peer: gpx-builder (BaseBuilder, buildGPX)', peerWrite);
  const [nodeParse, nodeRead] = await alternated(5, () => parse(text), () => readGpx(text, { parse }));
  line('Node: readGpx with @xmldom/xmldom', nodeRead, nodeParse);
  line('floor: @xmldom/xmldom parseFromString alone', nodeParse);

  if (!existsSync(EXECUTABLE)) {
    console.log(`The engine's figures are left out: no executable at ${EXECUTABLE}.`);
    return;
  }
  const host = await launchHost({ home, folder: false });
  hosts.push(host);
  const engine = await host.page.evaluate(async (input, walkOptions, runs) => {
    const { gpxText: write, readGpx: read } = await import('/js/formats/index.js');
    const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
    const stats = (values) => ({ median: median(values), min: Math.min(...values), max: Math.max(...values) });
    const time = (body) => {
      const start = performance.now();
      body();
      return performance.now() - start;
    };
    const written = write(input, walkOptions);
    const parse = () => new DOMParser().parseFromString(written, 'application/xml');
    const count = read(written).points.length;
    const writes = [];
    const parses = [];
    const reads = [];
    time(parse);
    for (let index = 0; index < runs; index += 1) {
      writes.push(time(() => write(input, walkOptions)));
      if (index % 2) {
        reads.push(time(() => read(written)));
        parses.push(time(parse));
      } else {
        parses.push(time(parse));
        reads.push(time(() => read(written)));
      }
    }
    return { count, same: written.length, write: stats(writes), parse: stats(parses), read: stats(reads), agent: navigator.userAgent };
  }, points, options, 9);
  if (engine.count !== COUNT || engine.same !== text.length) throw new Error('the engine wrote or read another document');
  console.log(`Engine: ${/Chrome\/[\d.]+/.exec(engine.agent)?.[0] ?? engine.agent}, 9 runs`);
  line('engine: gpxText', engine.write);
  line('engine: readGpx with the page\'s DOMParser', engine.read, engine.parse);
  line('floor: DOMParser parseFromString alone', engine.parse);
});
