// Records of the folder's data files that the working copy cannot hold: a record needs an id that
// is a non-empty text or a finite number. Such records are set aside, not dropped: they stay in
// the folder for the user, and every rewrite of their file keeps them as they were.
import { message } from '../i18n/index.js';

export const isUsableKey = (id) => (typeof id === 'string' && id !== '') || (typeof id === 'number' && Number.isFinite(id));

// lists: { name: { file, rows } } → { usable: { name: rows }, aside: { name: rows } }.
export function setAsideInvalidKeys(lists) {
  const usable = {};
  const aside = {};
  for (const [name, { rows }] of Object.entries(lists)) {
    usable[name] = rows.filter((row) => isUsableKey(row?.id));
    aside[name] = rows.filter((row) => !isUsableKey(row?.id));
  }
  return { usable, aside };
}

const LABEL_FIELDS = ['name', 'title', 'filename'];

// One line naming every record set aside, by file and by what the user recognises it by.
export function asideNotice(lists, aside) {
  const described = [];
  for (const [name, rows] of Object.entries(aside)) {
    for (const row of rows) {
      const label = LABEL_FIELDS.map((field) => row?.[field]).find((value) => typeof value === 'string' && value);
      described.push(label ? `${lists[name].file}: „${label}“` : lists[name].file);
    }
  }
  return described.length ? message('folder.recordsSetAside', { list: described.join(', ') }) : '';
}
