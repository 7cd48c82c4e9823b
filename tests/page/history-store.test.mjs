// The timeline's document in the device folder: reading with the fall-back to the previous state,
// saves and restores that write both files and check them, their queue, the research answers,
// Google Drive as the data store, and the page's own store over a real folder primary copy.
import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { message } from '../../www/js/i18n/index.js';
import { MemoryFolderHandle } from '../support/memory-folder.mjs';
import { settle, startWithNewFolder } from '../support/folder-fixtures.mjs';
import * as store from '../../www/js/store/index.js';
import { emptyHistory } from '../../www/js/history/history-document.js';
import {
  createHistoryStore, historyAvailable, historyUnavailableText, readHistory, saveResearch,
} from '../../www/js/history/history-store.js';

const CURRENT = 'Quarnel/data/history.json';
const PREVIOUS = 'Quarnel/data/history-previous.json';

const docWith = (title, extra = {}) => ({ ...emptyHistory(), events: [{ id: 'Q1', year: 1763, title }], ...extra });
const place = (root, path, doc) => root.writeText(path, typeof doc === 'string' ? doc : JSON.stringify(doc, null, 2));
const held = async (root, path) => JSON.parse(await root.readText(path));
const titleIn = async (root, path) => (await held(root, path)).events[0]?.title;
const rejectsWith = (promise, text) => assert.rejects(promise, (error) => error.message === text);

function setUp({ drive = false, withFolder = true } = {}) {
  const root = new MemoryFolderHandle('Funde');
  const journal = [];
  const announced = [];
  const history = createHistoryStore({
    folder: () => (withFolder ? root : null),
    recordChange: async (kind, action, id) => journal.push(`${kind}/${action}/${id}`),
    driveMaster: () => drive,
    announce: (detail) => announced.push(detail.action),
  });
  return { root, history, journal, announced };
}

describe('reading the history document', () => {
  const cases = [
    ['no file gives the empty document', {}, { doc: emptyHistory() }],
    ['a valid file is read', { current: docWith('Jetzt') }, { title: 'Jetzt' }],
    ['a damaged file falls back to the previous state', { current: '{"format":', previous: docWith('Vorher') }, { title: 'Vorher' }],
    ['an invalid file falls back to the previous state', { current: docWith(' '), previous: docWith('Vorher') }, { title: 'Vorher' }],
    ['a file with an http source link is invalid as a whole', {
      current: { ...docWith('Jetzt'), events: [{ id: 'Q2', year: 1, title: 'A', sourceUrl: 'http://example.org' }] }, previous: docWith('Vorher'),
    }, { title: 'Vorher' }],
    ['a newer version is reported, not replaced by the previous state', {
      current: { ...docWith('Neu'), version: 2 }, previous: docWith('Vorher'),
    }, { error: 'history.unsupportedVersion' }],
    ['both invalid', { current: '[]', previous: 'kaputt' }, { error: 'history.bothInvalid' }],
    ['the previous state of a newer version is invalid too', { current: 'kaputt', previous: { ...docWith('Neu'), version: 2 } }, { error: 'history.bothInvalid' }],
    ['without previous state the first error stands', { current: { ...docWith('Jetzt'), settings: [] } }, { error: 'history.invalidFormat' }],
  ];
  for (const [name, files, expected] of cases) {
    test(name, async () => {
      const { root, history } = setUp();
      if (files.current) await place(root, CURRENT, files.current);
      if (files.previous) await place(root, PREVIOUS, files.previous);
      const reading = history.readHistory();
      if (expected.error) await rejectsWith(reading, message(expected.error));
      else if (expected.doc) assert.deepEqual(await reading, expected.doc);
      else assert.equal((await reading).events[0].title, expected.title);
    });
  }

  test('without a device folder the document is empty and cannot be saved', async () => {
    const { history } = setUp({ withFolder: false });
    assert.deepEqual(await history.readHistory(), emptyHistory());
    await rejectsWith(history.saveResearch(1763, { prompt: 'F', answer: 'A' }), message('folder.noFolderChosen'));
    await rejectsWith(history.restoreHistory(null), message('folder.noFolderChosen'));
  });

  test('with Google Drive as the data store the timeline is unavailable', async () => {
    const { root, history } = setUp({ drive: true });
    await place(root, CURRENT, docWith('Jetzt'));
    assert.equal(history.historyAvailable(), false);
    for (const operation of [history.readHistory(), history.saveHistory((doc) => doc), history.restoreHistory(null)]) {
      await rejectsWith(operation, message('history.driveUnavailable'));
    }
    assert.equal(await titleIn(root, CURRENT), 'Jetzt');
  });
});

describe('saving the history document', () => {
  test('a save keeps the state before it, journals the change and tells the page', async () => {
    const { root, history, journal, announced } = setUp();
    await place(root, CURRENT, docWith('Eins'));
    const saved = await history.saveHistory((doc) => ({ ...doc, events: [{ ...doc.events[0], title: 'Zwei' }] }));
    assert.equal(saved.events[0].title, 'Zwei');
    assert.equal(await titleIn(root, PREVIOUS), 'Eins');
    assert.equal(await titleIn(root, CURRENT), 'Zwei');
    assert.equal(await root.readText(CURRENT), JSON.stringify(saved, null, 2));
    assert.deepEqual(journal, ['history/save/history']);
    assert.deepEqual(announced, ['save']);
  });

  test('after a damaged file the previous state is saved on: both files are rewritten', async () => {
    const { root, history } = setUp();
    await place(root, CURRENT, '{ kaputt');
    await place(root, PREVIOUS, docWith('Vorher'));
    assert.equal((await history.readHistory()).events[0].title, 'Vorher');
    await history.saveResearch(1763, { prompt: 'Frage', answer: 'Antwort' });
    assert.equal(await titleIn(root, PREVIOUS), 'Vorher');
    const current = await held(root, CURRENT);
    assert.equal(current.events[0].title, 'Vorher');
    assert.deepEqual(Object.keys(current.settings.research), ['1763']);
  });

  test('an update that makes the document invalid writes nothing', async () => {
    const { root, history, journal } = setUp();
    await place(root, CURRENT, docWith('Eins'));
    await rejectsWith(history.saveHistory((doc) => {
      doc.events.push({ id: 'Q1', year: 1800, title: 'Doppelt' });
    }), message('history.invalidEvent'));
    assert.equal(await titleIn(root, CURRENT), 'Eins');
    await assert.rejects(root.readText(PREVIOUS));
    assert.deepEqual(journal, []);
  });

  const mismatches = [
    ['history.json read back cut', (root) => {
      root.faults.damageRead = (path) => path === CURRENT && root.faults.writes.includes(CURRENT);
    }, 'history.json'],
    ['history-previous.json written short', (root) => { root.faults.shortWrite = (path) => (path === PREVIOUS ? 10 : null); }, 'history-previous.json'],
  ];
  for (const [name, fault, file] of mismatches) {
    test(`a file that does not read back as written is reported: ${name}`, async () => {
      const { root, history, journal, announced } = setUp();
      await place(root, CURRENT, docWith('Eins'));
      root.faults.writes.length = 0;
      fault(root);
      await rejectsWith(history.saveResearch(1763, { prompt: 'F', answer: 'A' }), message('history.notVerified', { file }));
      assert.deepEqual(journal, []);
      assert.deepEqual(announced, []);
    });
  }

  test('saves run one after another, and a failed one does not hold up the next', async () => {
    const { root, history, journal } = setUp();
    let releaseFirst;
    const firstHeld = new Promise((resolve) => {
      releaseFirst = resolve;
    });
    let failNext = true;
    root.faults.holdWrite = async (path) => {
      if (path !== CURRENT || !failNext) return;
      await firstHeld;
    };
    root.faults.failWrite = (path) => {
      if (path !== CURRENT || !failNext) return false;
      failNext = false;
      return true;
    };
    const first = history.saveResearch(1, { prompt: 'eins', answer: 'eins' });
    const second = history.saveResearch(2, { prompt: 'zwei', answer: 'zwei' });
    const third = history.deleteResearch(2);
    releaseFirst();
    await assert.rejects(first, (error) => error.message.includes('history.json'));
    const afterSecond = await second;
    assert.deepEqual(Object.keys(afterSecond.settings.research), ['2']);
    const afterThird = await third;
    assert.deepEqual(afterThird.settings.research, {});
    assert.ok(afterThird.updatedAt >= afterSecond.settings.research[2].updatedAt);
    assert.deepEqual(Object.keys((await held(root, PREVIOUS)).settings.research), ['2']);
    assert.deepEqual(journal, ['history/save/history', 'history/save/history']);
  });

  test('a research answer is kept per year with its question and time, and deleted again', async () => {
    const { root, history } = setUp();
    await history.saveResearch(1763, { prompt: 'Frage', answer: 'x'.repeat(100001) });
    const saved = await held(root, CURRENT);
    const entry = saved.settings.research['1763'];
    assert.equal(entry.prompt, 'Frage');
    assert.equal(entry.answer.length, 100000);
    assert.match(entry.updatedAt, /^\d{4}-\d{2}-\d{2}T/);
    assert.equal(saved.updatedAt, entry.updatedAt);
    await history.deleteResearch(1763);
    assert.deepEqual((await held(root, CURRENT)).settings.research, {});
  });
});

describe('restoring the history document', () => {
  test('a restored document replaces the current one, which becomes the previous state', async () => {
    const { root, history, journal, announced } = setUp();
    await place(root, CURRENT, docWith('Alt'));
    await history.restoreHistory(docWith('Aus dem Backup'));
    assert.equal(await titleIn(root, PREVIOUS), 'Alt');
    assert.equal(await titleIn(root, CURRENT), 'Aus dem Backup');
    assert.deepEqual(announced, ['restore']);
    assert.deepEqual(journal, []);
  });

  test('nothing restores the empty document; an unreadable current one leaves the previous state as it is', async () => {
    const { root, history } = setUp();
    await place(root, CURRENT, 'kaputt');
    await place(root, PREVIOUS, 'auch kaputt');
    assert.deepEqual(await history.restoreHistory(null), emptyHistory());
    assert.deepEqual(await held(root, CURRENT), emptyHistory());
    assert.equal(await root.readText(PREVIOUS), 'auch kaputt');
  });

  test('an invalid document is refused before anything is written', async () => {
    const { root, history, announced } = setUp();
    await place(root, CURRENT, docWith('Alt'));
    const invalid = { ...docWith('Neu'), events: [{ id: 'Q1', year: 1763, title: 'Neu', sourceUrl: 'http://example.org' }] };
    await rejectsWith(history.restoreHistory(invalid), message('history.invalidLink'));
    assert.equal(await titleIn(root, CURRENT), 'Alt');
    assert.deepEqual(announced, []);
  });

  test('a restore read back differently is reported', async () => {
    const { root, history } = setUp();
    root.faults.damageRead = (path) => path === CURRENT;
    await rejectsWith(history.restoreHistory(docWith('Neu')), message('history.notVerified', { file: 'history.json' }));
  });
});

describe('the page\'s history store', () => {
  let root;
  beforeEach(async () => {
    root = await startWithNewFolder();
  });

  test('saves into the device folder of the primary copy, journals the change and commits the folder', async () => {
    assert.equal(historyAvailable(), true);
    assert.equal(historyUnavailableText(), '');
    assert.deepEqual(await readHistory(), emptyHistory());
    const before = (await store.getChangesSince(0)).length;
    await saveResearch(1763, { prompt: 'Frage', answer: 'Antwort' });
    assert.equal((await held(root, CURRENT)).settings.research['1763'].answer, 'Antwort');
    assert.deepEqual(await held(root, PREVIOUS), emptyHistory());
    const changes = (await store.getChangesSince(0)).slice(before).map(({ kind, action, id }) => `${kind}/${action}/${id}`);
    assert.deepEqual(changes, ['history/save/history']);
    await settle();
    const revision = await held(root, 'Quarnel/data/revision.json');
    assert.equal(revision.revision, (await store.getSyncState()).revision);
  });
});
