// Saving through the page's save dialog: the dialog opened before anything is awaited, the data
// made afterwards, the file read back, a cancelled dialog ending quietly.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { message } from '../../www/js/i18n/index.js';
import { saveFile } from '../../www/js/ui/save-file.js';

// A save dialog answering with a file handle whose writes land in `disk`; `keep` bytes of each
// write at most (a short write), `failWrite` to fail the write.
function fakeDialog({ keep = Infinity, failWrite = false, refuse = null } = {}) {
  const calls = [];
  const disk = { bytes: null, aborted: false };
  const handle = {
    name: 'chosen.gpx',
    async createWritable() {
      let pending = null;
      return {
        async write(blob) {
          if (failWrite) throw new Error('Datenträger voll');
          pending = new Uint8Array(await blob.arrayBuffer()).slice(0, keep);
        },
        async close() {
          disk.bytes = pending;
        },
        async abort() {
          disk.aborted = true;
        },
      };
    },
    async getFile() {
      return new Blob([disk.bytes ?? new Uint8Array()]);
    },
  };
  const picker = (options) => {
    calls.push(options);
    return refuse ? Promise.reject(refuse) : Promise.resolve(handle);
  };
  return { picker, calls, disk };
}

const TYPES = [{ description: 'GPX', accept: { 'application/gpx+xml': ['.gpx'] } }];

describe('saveFile', () => {
  test('the dialog opens at once; the data is made after the choice, written and checked', async () => {
    const dialog = fakeDialog();
    const order = [];
    const saving = saveFile({
      suggestedName: 'quarnel-raw-w1.gpx',
      types: TYPES,
      data: () => {
        order.push('data');
        return '<gpx/>';
      },
    }, { picker: (options) => {
      order.push('dialog');
      return dialog.picker(options);
    } });
    // Still inside the click: the dialog was asked for before the first await.
    assert.deepEqual(order, ['dialog']);
    assert.deepEqual(dialog.calls, [{ suggestedName: 'quarnel-raw-w1.gpx', types: TYPES }]);
    assert.deepEqual(await saving, { name: 'chosen.gpx', size: 6 });
    assert.deepEqual(order, ['dialog', 'data']);
    assert.equal(new TextDecoder().decode(dialog.disk.bytes), '<gpx/>');
  });

  test('blobs and promised data are written as they are', async () => {
    for (const data of [new Blob([new Uint8Array([1, 2, 3])]), async () => new Blob([new Uint8Array([1, 2, 3])])]) {
      const dialog = fakeDialog();
      assert.deepEqual(await saveFile({ suggestedName: 'x.bin', data }, { picker: dialog.picker }), { name: 'chosen.gpx', size: 3 });
      assert.deepEqual([...dialog.disk.bytes], [1, 2, 3]);
    }
  });

  test('a cancelled dialog ends quietly without making the data', async () => {
    const cancelled = Object.assign(new Error('The user aborted a request.'), { name: 'AbortError' });
    const dialog = fakeDialog({ refuse: cancelled });
    let made = false;
    const saved = await saveFile({ suggestedName: 'x.gpx', data: () => { made = true; return 'x'; } }, { picker: dialog.picker });
    assert.equal(saved, null);
    assert.equal(made, false);
  });

  test('a dialog refused for want of the click opens once the data is made, with the later name', async () => {
    const refused = Object.assign(new Error('Must be handling a user gesture'), { name: 'SecurityError' });
    const dialog = fakeDialog();
    const order = [];
    let first = true;
    const picker = (options) => {
      order.push(`dialog ${options.suggestedName}`);
      if (first) {
        first = false;
        return Promise.reject(refused);
      }
      return dialog.picker(options);
    };
    const saved = await saveFile({
      suggestedName: 'Quarnel_PDF_2026-12-18.pdf', laterName: () => 'Quarnel_Statistik_Alle_Funde_2026-12-18.pdf',
      data: () => { order.push('data'); return 'pdf'; },
    }, { picker });
    assert.deepEqual(order, ['dialog Quarnel_PDF_2026-12-18.pdf', 'data', 'dialog Quarnel_Statistik_Alle_Funde_2026-12-18.pdf']);
    assert.equal(saved.size, 3);

    // Cancelled then: nothing written, no error.
    const cancelled = Object.assign(new Error('aborted'), { name: 'AbortError' });
    let calls = 0;
    const thenCancelled = () => (calls++ ? Promise.reject(cancelled) : Promise.reject(refused));
    assert.equal(await saveFile({ suggestedName: 'a.pdf', laterName: () => 'b.pdf', data: 'x' }, { picker: thenCancelled }), null);
  });

  test('the file is opened for writing at the pick, before the data is made; data that fails aborts it', async () => {
    const dialog = fakeDialog();
    const order = [];
    const open = dialog.picker;
    const picker = async (options) => {
      const handle = await open(options);
      const createWritable = handle.createWritable.bind(handle);
      return Object.assign(Object.create(handle), { name: handle.name, getFile: handle.getFile, createWritable: async () => { order.push('open'); return createWritable(); } });
    };
    await saveFile({ suggestedName: 'x.pdf', data: () => { order.push('data'); return 'pdf'; } }, { picker });
    assert.deepEqual(order, ['open', 'data']);

    const failing = fakeDialog();
    await assert.rejects(saveFile({ suggestedName: 'x.pdf', data: async () => { throw new Error('Bild unlesbar'); } }, { picker: failing.picker }), /Bild unlesbar/);
    assert.equal(failing.disk.aborted, true);
    assert.equal(failing.disk.bytes, null);
  });

  test('failures are reported', async () => {
    const refused = Object.assign(new Error('not allowed'), { name: 'SecurityError' });
    await assert.rejects(saveFile({ suggestedName: 'x', data: 'x' }, { picker: fakeDialog({ refuse: refused }).picker }), /not allowed/);

    const short = fakeDialog({ keep: 3 });
    await assert.rejects(saveFile({ suggestedName: 'x', data: 'abcde' }, { picker: short.picker }),
      { message: message('saveFile.incomplete', { saved: 3, expected: 5 }) });

    const full = fakeDialog({ failWrite: true });
    await assert.rejects(saveFile({ suggestedName: 'x', data: 'abc' }, { picker: full.picker }), /Datenträger voll/);
    assert.equal(full.disk.aborted, true);

    await assert.rejects(saveFile({ suggestedName: 'x', data: 'abc' }, { picker: undefined }), { message: message('saveFile.unavailable') });
  });
});
