// The track lab on its stores: loading a Walk (bounds, layered parameters, photo moments, saved
// and Drive results), the summary, applying a result with its errors in order, the picture behind
// a find stop, search stops taken over as finds; the lab's parameters and user defaults; the camera
// session writer, which never creates a session or the database.
import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { message } from '../../www/js/i18n/index.js';
import {
  DEFAULT_LAB_PARAMS, labParameterForm, LAB_PARAMETERS, layeredParams, readUserDefaults, saveUserDefaults, USER_DEFAULTS_KEY,
} from '../../www/js/walks/lab-params.js';
import { LAB_MODEL_VERSION } from '../../www/js/walks/optimizer.js';
import { createTrackLab } from '../../www/js/walks/track-lab.js';
import { writeSessionOptimization } from '../../www/js/walks/camera-sessions.js';

process.env.TZ = 'Europe/Berlin';
const T0 = Date.UTC(2026, 4, 2, 8);
const M_LAT = (6_371_000 * Math.PI) / 180;
const NOW = new Date('2026-05-03T12:00:00Z');

// Walking north at 1 m/s for `seconds` seconds, standing still from 60 s to 100 s.
const rawTrack = (seconds = 160) => Array.from({ length: seconds + 1 }, (_, sec) => ({
  time: T0 + sec * 1000, latitude: 50.1 + Math.min(sec, 60) / M_LAT + Math.max(0, sec - 100) / M_LAT, longitude: 8.6, accuracy: 4, altitude: null,
}));
const walkRecord = (id, extra = {}) => ({
  id, startedAt: new Date(T0).toISOString(), endedAt: new Date(T0 + 160_000).toISOString(), ownerId: 'owner-1', importedCount: 2,
  trimStartSec: 0, trimEndSec: 0, source: 'android', ...extra,
});

// Stores as the lab sees them, each recording what was done to it in `log`.
function fakeStores({
  stored = [], sessions = [], raw = {}, params = {}, results = {}, tracks = {}, candidates = [], finds = [], images = {}, photos = {},
  driveMaster = false, defaults = {},
} = {}) {
  const log = [];
  const state = { stored: new Map(stored.map((walk) => [walk.id, walk])), params: { ...params }, results: { ...results }, finds: [...finds] };
  const deps = {
    walks: {
      getFundgaenge: async () => [...state.stored.values()],
      getFundgang: async (id) => state.stored.get(id) ?? (sessions.find((session) => session.id === id) ? { id, source: 'gpscam-local', trimStartSec: 0, trimEndSec: 0 } : null),
      getFundgangTrack: async (id) => tracks[id] ?? [],
      saveFundgang: async (walk, track) => {
        log.push(['saveFundgang', walk, track]);
        state.stored.set(walk.id, walk);
        return { ...walk, updatedAt: NOW.toISOString() };
      },
    },
    trackArchive: {
      rawTrack: async (id) => raw[id] ?? [],
      readParams: async (id) => state.params[id] ?? null,
      saveParams: async (id, value) => {
        log.push(['saveParams', id, value]);
        state.params[id] = value;
      },
      readResult: async (id) => state.results[id] ?? null,
      saveResult: async (id, value) => {
        log.push(['saveResult', id, value]);
        state.results[id] = { fundgangId: id, ...value };
      },
    },
    cameraSessions: {
      candidates: async (id) => candidates.filter((candidate) => candidate.sessionId === id),
      session: async (id) => sessions.find((session) => session.id === id) ?? null,
      photos: async (candidateId) => photos[candidateId] ?? [],
      writeOptimization: async (id, fields) => log.push(['writeOptimization', id, fields]),
    },
    finds: {
      all: async () => [...state.finds],
      save: async (list) => {
        log.push(['saveFinds', list]);
        state.finds.push(...list);
      },
      images: async (id) => images[id] ?? [],
      waitForPending: async () => log.push(['waitForPending']),
    },
    driveMaster: () => driveMaster,
    now: () => NOW,
    userDefaults: () => ({ ...DEFAULT_LAB_PARAMS, ...defaults }),
    announce: (detail) => log.push(['announce', detail]),
  };
  return { lab: createTrackLab(deps), log, state };
}

const kinds = (log) => log.map(([kind]) => kind);

describe('lab parameters', () => {
  test('the table holds every parameter with its default, and the form its groups in order', () => {
    assert.equal(LAB_PARAMETERS.length, 18);
    assert.deepEqual([DEFAULT_LAB_PARAMS.maxWorkAccuracy, DEFAULT_LAB_PARAMS.spikeRatio, DEFAULT_LAB_PARAMS.dedupeMeters], [35, 2.7, 0.5]);
    const form = labParameterForm();
    assert.deepEqual(form.map((group) => [group.id, group.open, group.fields.map((field) => field.name)]), [
      ['quality', true, ['maxWorkAccuracy', 'maxSpeedKmh', 'spikeDistance', 'spikeRatio']],
      ['stops', false, ['motionStopMinSec', 'motionStopRadius']],
      ['smoothing', false, ['smoothWindowSec', 'smoothStrength', 'simplifyTolerance']],
      ['reduction', false, ['dedupeMs', 'dedupeMeters']],
    ]);
    const ranges = Object.fromEntries(form.flatMap((group) => group.fields).map(({ name, min, max, step }) => [name, [min, max, step]]));
    assert.deepEqual(ranges.spikeRatio, [1.1, 10, 0.1]);
    assert.deepEqual(ranges.dedupeMs, [0, 10000, 100]);
    assert.deepEqual(ranges.smoothStrength, [0, 1, 0.05]);
  });

  test('layering: defaults, user defaults, stored lab parameters, the Walk\'s trims confirmed', () => {
    for (const { name, input, expected } of [
      { name: 'nothing', input: {}, expected: { maxSpeedKmh: 12, trimStartSec: 0, trimEndSec: 0 } },
      { name: 'user defaults', input: { userDefaults: { maxSpeedKmh: 8, trimStartSec: 40 } }, expected: { maxSpeedKmh: 8, trimStartSec: 0 } },
      { name: 'stored over user defaults', input: { userDefaults: { maxSpeedKmh: 8 }, stored: { maxSpeedKmh: '9.5', dedupeMs: 'x' } }, expected: { maxSpeedKmh: 9.5, dedupeMs: 500 } },
      { name: 'the Walk\'s trims over the stored ones', input: { stored: { trimStartSec: 30, trimEndSec: 5 }, walk: { trimStartSec: 12, trimEndSec: 0 } }, expected: { trimStartSec: 12, trimEndSec: 0 } },
      { name: 'older installation: trims only stored', input: { stored: { trimStartSec: 0, trimEndSec: 45 }, walk: { trimStartSec: 0, trimEndSec: 0 } }, expected: { trimStartSec: 0, trimEndSec: 45 } },
      { name: 'invalid Walk trims count as 0', input: { stored: { trimStartSec: 20 }, walk: { trimStartSec: -4, trimEndSec: 'abc' } }, expected: { trimStartSec: 20, trimEndSec: 0 } },
    ]) {
      const params = layeredParams(input);
      assert.equal(params._trimConfirmed, true, name);
      for (const [key, value] of Object.entries(expected)) assert.equal(params[key], value, `${name}: ${key}`);
    }
  });

  test('user defaults are stored without the trims and read back over the defaults', () => {
    localStorage.removeItem(USER_DEFAULTS_KEY);
    assert.deepEqual(readUserDefaults(), DEFAULT_LAB_PARAMS);
    const saved = saveUserDefaults({ ...DEFAULT_LAB_PARAMS, smoothStrength: 0.4, trimStartSec: 90, trimEndSec: 10, _trimConfirmed: true });
    assert.ok(!('trimStartSec' in saved) && !('_trimConfirmed' in saved));
    assert.deepEqual(JSON.parse(localStorage.getItem(USER_DEFAULTS_KEY)), saved);
    assert.deepEqual(readUserDefaults(), { ...DEFAULT_LAB_PARAMS, smoothStrength: 0.4 });
    localStorage.setItem(USER_DEFAULTS_KEY, '{kaputt');
    assert.deepEqual(readUserDefaults(), DEFAULT_LAB_PARAMS);
    localStorage.setItem(USER_DEFAULTS_KEY, JSON.stringify({ trimStartSec: 30, maxSpeedKmh: 6 }));
    assert.deepEqual(readUserDefaults(), { ...DEFAULT_LAB_PARAMS, maxSpeedKmh: 6 });
  });
});

describe('loading a Walk', () => {
  test('raw track, bounds, layered parameters, photo moments and a fresh result', async () => {
    const { lab } = fakeStores({
      stored: [walkRecord('w1', { trimStartSec: 10 })],
      raw: { w1: [...rawTrack()].reverse() },
      params: { w1: { maxSpeedKmh: 9, trimStartSec: 99 } },
      defaults: { dedupeMs: 700 },
      candidates: [
        { id: 'c1', sessionId: 'w1', status: 'pending', createdAt: new Date(T0 + 70_000).toISOString(), latitude: 50.1, longitude: 8.6 },
        { id: 'c2', sessionId: 'w1', status: 'imported', createdAt: new Date(T0 + 80_000).toISOString() },
        { id: 'c3', sessionId: 'other', status: 'pending', createdAt: new Date(T0 + 80_000).toISOString() },
      ],
      finds: [
        // The same moment and place as c1: taken over from it, not counted twice.
        { id: 'f1', fundgangId: 'w1', fundDateTime: new Date(T0 + 70_400).toISOString(), latitude: 50.1, longitude: 8.6 },
        { id: 'f2', gpsCamSessionId: ' w1 ', fundDate: '2026-05-02', fundTime: '10:01:30', latitude: 50.2, longitude: 8.6 },
        { id: 'f3', fundgangId: 'w2', fundDate: '2026-05-02' },
        { id: 'f4', fundgangId: 'w1' },
      ],
    });
    const state = await lab.loadLab(' w1 ');
    assert.equal(state.walkId, 'w1');
    assert.equal(state.walk.id, 'w1');
    assert.equal(state.raw.length, 161);
    assert.equal(state.raw[0].time, T0);
    assert.deepEqual(state.bounds, { start: T0, end: T0 + 160_000 });
    assert.deepEqual([state.params.maxSpeedKmh, state.params.dedupeMs, state.params.trimStartSec, state.params._trimConfirmed], [9, 700, 10, true]);
    assert.deepEqual(state.candidates.map((candidate) => [candidate.id, candidate.createdAt]), [
      ['c1', new Date(T0 + 70_000).toISOString()], ['f2', '2026-05-02T10:01:30'], ['f4', null],
    ]);
    assert.equal(state.result.version, LAB_MODEL_VERSION);
    assert.equal(state.result.stats.trimStartTime, T0 + 10_000);
    assert.deepEqual(state.result.track.filter((point) => point.kind !== 'gps').map((point) => point.kind), ['find-stop']);
  });

  test('time bounds: start and end of the Walk, else of the raw track; none without either', async () => {
    for (const [walk, raw, bounds] of [
      [walkRecord('w', { startedAt: 'kein Datum' }), rawTrack(), { start: T0, end: T0 + 160_000 }],
      [walkRecord('w', { endedAt: new Date(T0 - 5000).toISOString() }), rawTrack(), { start: T0, end: T0 + 160_000 }],
      [walkRecord('w', { startedAt: new Date(T0 + 20_000).toISOString(), endedAt: null }), rawTrack(), { start: T0 + 20_000, end: T0 + 160_000 }],
      [walkRecord('w', { endedAt: null }), [], null],
      [null, [], null],
    ]) {
      const { lab } = fakeStores({ stored: walk ? [walk] : [], raw: { w: raw } });
      assert.deepEqual((await lab.loadLab('w')).bounds, bounds);
    }
  });

  test('a saved result of the current model is used with its trim times taken afresh; others are recalculated', async () => {
    const track = [{ time: T0, latitude: 50.1, longitude: 8.6 }, { time: T0 + 5000, latitude: 50.2, longitude: 8.6 }];
    const saved = { version: LAB_MODEL_VERSION, track, params: { ...DEFAULT_LAB_PARAMS }, stats: { motionStops: 7, trimStartTime: 1 } };
    const base = { stored: [walkRecord('w1', { trimStartSec: 20 })], raw: { w1: rawTrack() } };
    const reused = await fakeStores({ ...base, results: { w1: saved } }).lab.loadLab('w1');
    assert.equal(reused.result.stats.motionStops, 7);
    assert.deepEqual([reused.result.stats.trimStartTime, reused.result.stats.trimEndTime], [T0 + 20_000, T0 + 160_000]);
    assert.equal(reused.result.track.length, 2);
    for (const [label, extra] of [
      ['another model', { results: { w1: { ...saved, version: 'rizidi-lab-v1' } } }],
      ['without a track', { results: { w1: { ...saved, track: [] } } }],
      ['with photo moments', { results: { w1: saved }, finds: [{ id: 'f1', fundgangId: 'w1', fundDateTime: new Date(T0 + 70_000).toISOString() }] }],
    ]) {
      const { result } = await fakeStores({ ...base, ...extra }).lab.loadLab('w1');
      assert.equal(result.stats.rawPoints, 161, label);
      assert.notEqual(result.stats.motionStops, 7, label);
    }
    // No raw points and no result: an empty result.
    const empty = await fakeStores({ stored: [walkRecord('w1')] }).lab.loadLab('w1');
    assert.deepEqual([empty.raw, empty.result.track, empty.result.stats.rawPoints], [[], [], 0]);
  });

  test('with Google Drive as the data store, a stored Walk\'s accepted track is the result and is saved', async () => {
    const accepted = rawTrack().filter((_, index) => index % 10 === 0);
    const base = {
      driveMaster: true, stored: [walkRecord('w1', { trimStartSec: 15 })], raw: { w1: rawTrack() }, tracks: { w1: accepted },
      results: { w1: { version: 'old', stats: { motionStops: 3, optimizedPoints: 999 }, track: [] } },
    };
    for (const [label, params, trim] of [['never confirmed: trims 0', { trimStartSec: 15 }, 0], ['confirmed', { _trimConfirmed: true }, 15]]) {
      const { lab, log } = fakeStores({ ...base, params: { w1: params } });
      const { result, params: used } = await lab.loadLab('w1');
      assert.equal(result.track.length, 17, label);
      assert.equal(used.trimStartSec, trim, label);
      assert.deepEqual([result.stats.motionStops, result.stats.rawPoints, result.stats.optimizedPoints], [3, 161, 17], label);
      assert.equal(result.stats.trimStartTime, T0 + trim * 1000, label);
      assert.ok(Math.abs(result.stats.rawDistanceMeters - 120) < 0.01 && Math.abs(result.stats.optimizedDistanceMeters - 120) < 0.01, label);
      assert.deepEqual(kinds(log), ['saveResult'], label);
    }
    // Not for a Walk only the camera session knows, nor outside Drive-master mode.
    const session = await fakeStores({ ...base, stored: [], sessions: [{ id: 'w1' }] }).lab.loadLab('w1');
    assert.equal(session.result.stats.rawPoints, 161);
    assert.notEqual(session.result.track.length, 17);
    const local = await fakeStores({ ...base, driveMaster: false }).lab.loadLab('w1');
    assert.notEqual(local.result.track.length, 17);
  });

  test('the summary: the saved result of the current model with two points, else a fresh load; none for day groups', async () => {
    const two = [{ time: T0, latitude: 50.1, longitude: 8.6 }, { time: T0 + 5000, latitude: 50.2, longitude: 8.6 }];
    const base = { stored: [walkRecord('w1')], raw: { w1: rawTrack() } };
    const saved = { fundgangId: 'w1', version: LAB_MODEL_VERSION, track: two, stats: { motionStops: 9 }, params: {} };
    assert.equal(await fakeStores(base).lab.labSummary('legacy-day:2026-05-02'), null);
    assert.equal(await fakeStores({ ...base, results: { w1: saved } }).lab.labSummary('w1'), saved);
    // One point is too few for a summary; a load still takes that result, with its trim times.
    const short = await fakeStores({ ...base, results: { w1: { ...saved, track: two.slice(1) } } }).lab.labSummary('w1');
    assert.deepEqual([short.track.length, short.stats.motionStops, short.stats.trimStartTime], [1, 9, T0]);
    const other = await fakeStores({ ...base, results: { w1: { ...saved, version: '' } } }).lab.labSummary('w1');
    assert.equal(other.stats.rawPoints, 161);
  });

  test('recalculating uses the loaded raw track, moments and bounds with the given parameters', async () => {
    const { lab } = fakeStores({ stored: [walkRecord('w1')], raw: { w1: rawTrack() } });
    const state = await lab.loadLab('w1');
    const result = await lab.recalculate(state, { ...state.params, trimEndSec: 30 });
    assert.equal(result.stats.trimEndTime, T0 + 130_000);
    assert.equal(result.params.trimEndSec, 30);
  });
});

describe('applying a result', () => {
  const result = {
    version: LAB_MODEL_VERSION, params: { ...DEFAULT_LAB_PARAMS, trimStartSec: 12, trimEndSec: 8, _trimConfirmed: false },
    track: [{ sequence: 0, time: T0, latitude: 50.1, longitude: 8.6, kind: 'gps' }, { sequence: 1, time: T0 + 9000, latitude: 50.2, longitude: 8.6, kind: 'motion-stop' }],
    anchors: [], stats: { optimizedPoints: 2 },
  };

  test('errors in order: no track, a Walk not taken over, an unknown Walk; nothing is written', async () => {
    for (const [label, stores, id, given, key] of [
      ['no track', { stored: [walkRecord('w1')] }, 'w1', { ...result, track: [] }, 'trackLab.noOptimizedTrack'],
      ['no track and no Walk', {}, 'nowhere', null, 'trackLab.noOptimizedTrack'],
      ['only a camera session', { sessions: [{ id: 'cam' }] }, 'cam', result, 'trackLab.walkNotImported'],
      ['unknown', {}, 'nowhere', result, 'trackLab.walkNotFound'],
    ]) {
      const { lab, log } = fakeStores(stores);
      await assert.rejects(lab.applyResult({ walkId: id }, given), { message: message(key) }, label);
      assert.deepEqual(log, [], label);
    }
    assert.notEqual(message('trackLab.noOptimizedTrack'), message('trackLab.walkNotImported'));
  });

  test('the Walk is saved with trims, model version and track; parameters and result stored; the change announced', async () => {
    const { lab, log, state } = fakeStores({ stored: [walkRecord('w1', { note: 'kept' })] });
    const labState = { walkId: 'w1' };
    const saved = await lab.applyResult(labState, result);
    assert.deepEqual(kinds(log), ['saveFundgang', 'saveParams', 'saveResult', 'announce']);
    const [, walk, track] = log[0];
    assert.deepEqual([walk.trimStartSec, walk.trimEndSec, walk.optimizerVersion, walk.optimizerUpdatedAt, walk.note], [12, 8, LAB_MODEL_VERSION, NOW.toISOString(), 'kept']);
    assert.equal(track, result.track);
    assert.deepEqual(state.params.w1, { ...DEFAULT_LAB_PARAMS, trimStartSec: 12, trimEndSec: 8, _trimConfirmed: true });
    assert.deepEqual([state.results.w1.version, state.results.w1.track, state.results.w1.stats], [LAB_MODEL_VERSION, result.track, result.stats]);
    assert.equal(state.results.w1.params._trimConfirmed, undefined);
    assert.deepEqual(log[3][1], { source: 'tracklab', id: 'w1' });
    assert.equal(labState.walk, saved);
    assert.equal(labState.params._trimConfirmed, true);
  });

  test('a camera session of the Walk receives the optimized track when there is one', async () => {
    const { lab, log } = fakeStores({ stored: [walkRecord('w1')], sessions: [{ id: 'w1' }] });
    await lab.applyResult({ walkId: 'w1' }, result);
    assert.deepEqual(kinds(log), ['saveFundgang', 'writeOptimization', 'saveParams', 'saveResult', 'announce']);
    assert.deepEqual(log[1][2], { optimizedTrack: result.track, trackModelVersion: LAB_MODEL_VERSION, trackOptimization: result.stats });
  });
});

describe('the picture behind a find stop', () => {
  const blob = (name) => ({ name, type: 'image/webp' });
  const stop = { time: T0 + 80_000, stopStart: T0 + 60_000, stopEnd: T0 + 100_000, kind: 'find-stop' };
  const moment = (id, sec, extra = {}) => ({ id, createdAt: new Date(T0 + sec * 1000).toISOString(), latitude: null, longitude: null, ...extra });

  test('the first moment in the span that has a picture gives it: a find\'s image, else a camera photo', async () => {
    const candidates = [
      moment('late', 95, { findId: 'late' }),
      moment('b-photo', 70, { findId: null }),
      moment('a-find', 70, { findId: 'a-find' }),
      moment('outside', 120, { findId: 'outside' }),
      // Anchored: its cluster reaches into the stop although its moment lies before it.
      moment('anchored', 50, { findId: 'anchored' }),
    ];
    const anchors = [{ candidateId: 'anchored', clusterStart: T0 + 45_000, clusterEnd: T0 + 61_000 }];
    const stores = {
      finds: ['late', 'a-find', 'outside', 'anchored'].map((id) => ({ id })),
      images: {
        anchored: [{ id: 'i0', order: 0 }],
        'a-find': [{ id: 'i2', order: 2, blob: blob('second') }, { id: 'i1', order: 1, blob: blob('first'), mimeType: 'image/jpeg' }],
        outside: [{ id: 'i3', order: 0, blob: blob('outside') }],
      },
      photos: { 'b-photo': [{ id: 'p1', order: 0, blob: blob('camera') }] },
    };
    const { lab } = fakeStores(stores);
    const picture = await lab.stopPicture({ candidates, result: { anchors } }, stop);
    assert.deepEqual(picture, { blob: blob('first'), mimeType: 'image/jpeg', manual: false });
    // Without the find's image, the camera photo of the next moment (same time, later id).
    const camera = await fakeStores({ ...stores, images: {} }).lab.stopPicture({ candidates, result: { anchors } }, stop);
    assert.deepEqual(camera, { blob: blob('camera'), mimeType: 'image/webp', manual: false });
  });

  test('a stop whose find was made from a search stop says so; without a span only its own time counts', async () => {
    const candidates = [moment('trackstop-w1-1', 80, { findId: 'trackstop-w1-1' })];
    const { lab } = fakeStores({ finds: [{ id: 'trackstop-w1-1', source: 'tracklab-stop' }] });
    assert.deepEqual(await lab.stopPicture({ candidates, result: { anchors: [] } }, stop), { blob: null, mimeType: null, manual: true });
    const bare = { time: T0 + 80_000 };
    assert.equal((await lab.stopPicture({ candidates, result: null }, bare)).manual, true);
    assert.equal((await lab.stopPicture({ candidates, result: null }, { time: T0 + 81_000 })).manual, false);
  });
});

describe('search stops as finds', () => {
  // 08:30:15.4 and 08:31:00 UTC: 10:30:15 and 10:31:00 in Berlin's summer time.
  const stops = [
    { time: Date.UTC(2026, 4, 2, 8, 31, 0), latitude: 50.11, longitude: 8.61, accuracy: 'n/a', kind: 'motion-stop' },
    { time: Date.UTC(2026, 4, 2, 8, 30, 15, 400), latitude: 50.1, longitude: 8.6, accuracy: 3.5, kind: 'motion-stop' },
  ];

  test('one find per stop in time order with every field, written through before the Walk\'s count grows', async () => {
    const { lab, log, state } = fakeStores({ stored: [walkRecord('w1')] });
    const labState = { walkId: 'w1', candidates: [] };
    const outcome = await lab.addTrackStopFinds(labState, stops);
    assert.deepEqual(outcome, { created: 2, existing: 0, message: message('trackLab.findsAdded.other', { count: 2 }) });
    // The new finds are photo moments of the lab's next calculation.
    assert.deepEqual(labState.candidates.map((candidate) => candidate.id).sort(), log[0][1].map((find) => find.id).sort());
    assert.deepEqual(kinds(log), ['saveFinds', 'waitForPending', 'saveFundgang', 'announce']);
    const [first, second] = log[0][1];
    const ms = Date.UTC(2026, 4, 2, 8, 30, 15, 400);
    assert.deepEqual(first, {
      id: `trackstop-w1-${ms}`, title: 'Neuer Fund', description: '', yearText: '',
      fundDate: '2026-05-02', fundTime: '10:30:15', fundDateTime: '2026-05-02T10:30:15',
      latitude: 50.1, longitude: 8.6, gpsAccuracy: 3.5, favorite: false, preciousMetal: false, categoryId: 'uncategorized', ownerId: 'owner-1',
      createdAt: NOW.toISOString(), updatedAt: NOW.toISOString(), sourceFilename: '', source: 'tracklab-stop', fundgangId: 'w1', gpsCamSessionId: 'w1',
    });
    assert.deepEqual([second.fundTime, second.gpsAccuracy], ['10:31:00', null]);
    assert.equal(state.stored.get('w1').importedCount, 4);

    // Again: nothing new, nothing saved but the flush, the count unchanged.
    log.length = 0;
    const again = await lab.addTrackStopFinds({ walkId: 'w1' }, stops);
    assert.deepEqual(again, { created: 0, existing: 2, message: message('trackLab.findsExisted') });
    assert.deepEqual(kinds(log), ['waitForPending', 'announce']);
    assert.equal(state.stored.get('w1').importedCount, 4);

    const one = await lab.addTrackStopFinds({ walkId: 'w1' }, [stops[0], { ...stops[0], time: stops[0].time + 1000 }]);
    assert.deepEqual(one, { created: 1, existing: 1, message: message('trackLab.findsAdded.one', { count: 1 }) });
    assert.equal(state.stored.get('w1').importedCount, 5);
  });

  test('an invalid stop time or an unknown Walk fails before anything is written', async () => {
    for (const [label, id, list, key] of [
      ['invalid time', 'w1', [stops[0], { ...stops[1], time: 'gestern' }], 'trackLab.invalidStopTime'],
      ['time beyond a date', 'w1', [{ ...stops[0], time: 9e15 }], 'trackLab.invalidStopTime'],
      ['unknown Walk', 'nowhere', stops, 'trackLab.walkNotFound'],
    ]) {
      const { lab, log } = fakeStores({ stored: [walkRecord('w1')] });
      await assert.rejects(lab.addTrackStopFinds({ walkId: id }, list), { message: message(key) }, label);
      assert.deepEqual(log, [], label);
    }
  });

  test('a Walk only the camera session knows gets its finds but is not created in the walk store', async () => {
    const { lab, log } = fakeStores({ sessions: [{ id: 'cam' }] });
    assert.equal((await lab.addTrackStopFinds({ walkId: 'cam' }, stops)).created, 2);
    assert.deepEqual(kinds(log), ['saveFinds', 'waitForPending', 'announce']);
  });
});

describe('the camera session writer', () => {
  const fields = { optimizedTrack: [{ time: T0 }], trackModelVersion: LAB_MODEL_VERSION, trackOptimization: { optimizedPoints: 1 } };
  const names = async () => (await globalThis.indexedDB.databases()).map((entry) => entry.name);

  async function cameraDatabase(stores, sessions = []) {
    const open = globalThis.indexedDB.open('quarnel-gpscam', 1);
    await new Promise((resolve, reject) => {
      open.onupgradeneeded = () => {
        for (const name of stores) open.result.createObjectStore(name, name === 'sessions' ? { keyPath: 'id' } : { autoIncrement: true });
      };
      open.onsuccess = () => {
        const db = open.result;
        if (!stores.includes('sessions')) {
          db.close();
          resolve();
          return;
        }
        const tx = db.transaction('sessions', 'readwrite');
        for (const session of sessions) tx.objectStore('sessions').put(session);
        tx.oncomplete = () => {
          db.close();
          resolve();
        };
      };
      open.onerror = () => reject(open.error);
    });
  }

  async function readSessions() {
    const open = globalThis.indexedDB.open('quarnel-gpscam');
    const db = await new Promise((resolve) => {
      open.onsuccess = () => resolve(open.result);
    });
    const rows = await new Promise((resolve) => {
      const req = db.transaction('sessions').objectStore('sessions').getAll();
      req.onsuccess = () => resolve(req.result);
    });
    db.close();
    return rows;
  }

  const drop = () => new Promise((resolve) => {
    const req = globalThis.indexedDB.deleteDatabase('quarnel-gpscam');
    req.onsuccess = resolve;
    req.onerror = resolve;
  });

  test('without the database nothing is written and no database is made', async () => {
    await drop();
    assert.equal(await writeSessionOptimization('s1', fields), false);
    assert.ok(!(await names()).includes('quarnel-gpscam'));
  });

  test('a database without sessions, or without that session, is left as it is', async () => {
    await drop();
    await cameraDatabase(['photos']);
    assert.equal(await writeSessionOptimization('s1', fields), false);
    await drop();
    await cameraDatabase(['sessions'], [{ id: 's2', name: 'other' }]);
    assert.equal(await writeSessionOptimization('s1', fields), false);
    assert.deepEqual(await readSessions(), [{ id: 's2', name: 'other' }]);
    await drop();
  });

  test('an existing session receives the track, the model version and the statistics, keeping its fields', async () => {
    await drop();
    await cameraDatabase(['sessions'], [{ id: 7, name: 'Acker', endedAt: 'x' }, { id: 's2' }]);
    assert.equal(await writeSessionOptimization('7', fields), true);
    assert.deepEqual(await readSessions(), [{ id: 7, name: 'Acker', endedAt: 'x', ...fields }, { id: 's2' }]);
    await drop();
  });
});
