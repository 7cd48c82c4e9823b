import { message } from '../i18n/index.js';

// Engine and system errors of file work in the user's language. The engine's own text is
// English ("No such file or directory", "The path supplied exists, but was not an entry of
// requested type."); it stays in the log, and the message names the cause in German.

// Causes told by the engine's or the system's text, checked first: one error name covers several.
const BY_TEXT = [
  [/file ?name too long|name too long/i, 'folder.cause.nameTooLong'],
  [/no space left|quota|disk full/i, 'folder.cause.full'],
  [/no such file or directory|could not be found|not found/i, 'folder.cause.notFound'],
  [/not an entry of requested type|is of another kind|is a directory|not a directory/i, 'folder.cause.wrongKind'],
  [/permission denied|not allowed|access denied|operation not permitted/i, 'folder.cause.notAllowed'],
  [/read-only|read only/i, 'folder.cause.readOnly'],
];

const BY_NAME = {
  NotFoundError: 'folder.cause.notFound',
  TypeMismatchError: 'folder.cause.wrongKind',
  NotAllowedError: 'folder.cause.notAllowed',
  SecurityError: 'folder.cause.notAllowed',
  NoModificationAllowedError: 'folder.cause.readOnly',
  QuotaExceededError: 'folder.cause.full',
  InvalidStateError: 'folder.cause.changed',
  InvalidModificationError: 'folder.cause.changed',
  NotReadableError: 'folder.cause.notReadable',
  EncodingError: 'folder.cause.badName',
  AbortError: 'folder.cause.aborted',
};

// The catalogue key of an error's cause; errors of our own (already German) keep their text.
export function folderErrorCause(error) {
  const text = `${error?.message ?? error ?? ''}`;
  for (const [pattern, key] of BY_TEXT) if (pattern.test(text)) return key;
  return BY_NAME[error?.name] ?? 'folder.cause.unknown';
}

// An error's text for the user: ours are German already; the engine's (DOMException and the
// like, named other than "Error") are told by their cause, and their own text goes to the log.
const OWN_ERRORS = new Set(['Error', 'FolderReadError', 'FolderWriteError']);

export function folderErrorText(error) {
  if (error && typeof error === 'object' && !OWN_ERRORS.has(error.name ?? 'Error')) {
    console.warn('Quarnel Geräteordner:', `${error.name}: ${error.message}`);
    return message(folderErrorCause(error));
  }
  return String(error?.message ?? error);
}
