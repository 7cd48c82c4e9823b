// The timeline's copying of a question (clipboard, else the page's copy command on the selected
// field) and the print view's links, which take https addresses only.
import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';
import { copyQuestion } from '../../www/js/history/research-panel.js';
import { httpsAddress } from '../../www/js/history/print-view.js';

const original = { navigator: Object.getOwnPropertyDescriptor(globalThis, 'navigator'), document: globalThis.document };

afterEach(() => {
  if (original.navigator) Object.defineProperty(globalThis, 'navigator', original.navigator);
  else delete globalThis.navigator;
  globalThis.document = original.document;
});

function field() {
  const calls = [];
  return { calls, focus: () => calls.push('focus'), select: () => calls.push('select') };
}

test('copying: the clipboard first, then the copy command on the selected field, else nothing', async () => {
  const cases = [
    { name: 'clipboard works', clipboard: async () => {}, command: () => true, copied: true, written: ['Frage'], fieldCalls: [] },
    { name: 'clipboard refused', clipboard: async () => { throw new Error('NotAllowedError'); }, command: () => true, copied: true, written: [], fieldCalls: ['focus', 'select'] },
    { name: 'both refused', clipboard: async () => { throw new Error('NotAllowedError'); }, command: () => false, copied: false, written: [], fieldCalls: ['focus', 'select'] },
    { name: 'no clipboard, command throws', clipboard: null, command: () => { throw new Error('no'); }, copied: false, written: [], fieldCalls: ['focus', 'select'] },
  ];
  for (const entry of cases) {
    const written = [];
    const commands = [];
    const clipboard = entry.clipboard && { writeText: async (text) => { await entry.clipboard(); written.push(text); } };
    Object.defineProperty(globalThis, 'navigator', { value: { clipboard }, configurable: true, writable: true });
    globalThis.document = { execCommand: (name) => { commands.push(name); return entry.command(); } };
    const question = field();
    assert.equal(await copyQuestion('Frage', question), entry.copied, entry.name);
    assert.deepEqual(written, entry.written, entry.name);
    assert.deepEqual(question.calls, entry.fieldCalls, entry.name);
    assert.deepEqual(commands, entry.fieldCalls.length ? ['copy'] : [], entry.name);
  }
});

test('print links: only valid https addresses', () => {
  const cases = [
    ['https://de.wikipedia.org/wiki/Fulda', 'https://de.wikipedia.org/wiki/Fulda'],
    ['http://example.org/', null],
    ['javascript:alert(1)', null],
    ['https//kaputt', null],
    ['', null],
    [undefined, null],
  ];
  for (const [text, expected] of cases) assert.equal(httpsAddress(text), expected, String(text));
});
