// Engine and system texts never reach the user: each common cause of a failed file operation
// gets a German text, and the folder's messages carry it instead of the engine's.
import '../support/page-env.mjs';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { folderErrorCause, folderErrorText } from '../../www/js/folder/folder-errors.js';
import { FolderReadError, FolderWriteError, writeJsonVerified } from '../../www/js/folder/folder-files.js';
import { MemoryFolderHandle } from '../support/memory-folder.mjs';

const domError = (name, text) => Object.assign(new Error(text), { name });

test('common causes are named by their German key', () => {
  const cases = [
    [domError('NotReadableError', 'File name too long'), 'folder.cause.nameTooLong'],
    [domError('NotFoundError', 'No such file or directory'), 'folder.cause.notFound'],
    [domError('InvalidModificationError', 'The path supplied exists, but was not an entry of requested type.'), 'folder.cause.wrongKind'],
    [domError('TypeMismatchError', 'anything'), 'folder.cause.wrongKind'],
    [domError('NotAllowedError', 'The request is not allowed by the user agent'), 'folder.cause.notAllowed'],
    [domError('QuotaExceededError', 'The operation failed'), 'folder.cause.full'],
    [domError('NoModificationAllowedError', 'x'), 'folder.cause.readOnly'],
    [domError('InvalidStateError', 'An operation that depends on state cached in an interface object was made'), 'folder.cause.changed'],
    [new Error('execv: Argument list too long'), 'folder.cause.unknown'],
    ['a plain string', 'folder.cause.unknown'],
    [undefined, 'folder.cause.unknown'],
  ];
  for (const [error, key] of cases) assert.equal(folderErrorCause(error), key, String(error?.message ?? error));
});

test('read and write failures speak German and keep the engine error as their cause', async () => {
  const root = new MemoryFolderHandle('Funde');
  // A folder stands where a file is to be written.
  await root.getDirectoryHandle('Quarnel', { create: true }).then((q) => q.getDirectoryHandle('data-manifest.json', { create: true }));
  const failed = await writeJsonVerified(root, 'Quarnel/data-manifest.json', { format: 'quarnel-folder-data' }).catch((error) => error);
  assert.ok(failed instanceof FolderWriteError);
  assert.equal(failed.cause.name, 'TypeMismatchError');
  assert.doesNotMatch(failed.message, /another kind|requested type/);
  assert.match(failed.message, /^Geräteordner konnte nicht beschrieben werden: Quarnel\/data-manifest\.json \(.+\)$/);

  const read = new FolderReadError('Quarnel/data/x.json', domError('NotFoundError', 'A requested file or directory could not be found'));
  assert.doesNotMatch(read.message, /could not be found/);
});

test('what the user is shown: our own German texts as they are, the engine\'s by their cause', () => {
  const warn = console.warn;
  console.warn = () => {};
  try {
    const cases = [
      [new Error('Kein Geräteordner ausgewählt.'), 'Kein Geräteordner ausgewählt.'],
      [domError('NotAllowedError', 'The request is not allowed by the user agent or the platform in the current context.'), 'Zugriff nicht erlaubt'],
      [domError('DataError', 'Failed to execute \'put\' on \'IDBObjectStore\': Evaluating the object store\'s key path did not yield a value.'), 'unbekannter Fehler'],
      [new FolderReadError('Quarnel/x.json', domError('NotFoundError', 'A requested file or directory could not be found')), /^Geräteordner konnte nicht gelesen werden: Quarnel\/x\.json \(Datei oder Ordner nicht vorhanden\)$/],
    ];
    for (const [error, shown] of cases) {
      if (shown instanceof RegExp) assert.match(folderErrorText(error), shown);
      else assert.equal(folderErrorText(error), shown);
    }
  } finally {
    console.warn = warn;
  }
});
