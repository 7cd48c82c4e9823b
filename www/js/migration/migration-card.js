// The card "ZIP-Migration Android/Windows" in the Backup view: its markup and its two buttons, one
// export or restore at a time, the steps told in a status line that assistive technology reads
// out politely.
import { escapeHtml, setStatus } from '../ui/index.js';
import { germanText } from '../i18n/index.js';
import { logText } from '../records/index.js';
import { chooseTarget, finishedStatus, writeMigration } from './migration-export.js';
import { restoreMigration } from './migration-restore.js';

// The page starts anew this long after a successful restore, so the closing line can be read.
export const RESTART_DELAY_MS = 1000;

const label = (key, tag, attributes = '') =>
  `<${tag}${attributes} data-label="${key}">${escapeHtml(germanText(key))}</${tag}>`;

export const MIGRATION_CARD = '<section class="migration-card" id="migration-card" aria-labelledby="migration-title">'
  + label('migration.title', 'h3', ' class="migration-card__title" id="migration-title"')
  + label('migration.explanation', 'p', ' class="migration-card__explanation"')
  + '<div class="migration-card__buttons">'
  + label('migration.create', 'button', ' type="button" class="migration-card__button" id="migration-create"')
  + label('migration.restore', 'button', ' type="button" class="migration-card__button" id="migration-restore"')
  // The platform's open dialog; the chosen archive is read by offset, never whole.
  + '<input type="file" id="migration-archive" accept=".zip,application/zip" hidden>'
  + '</div>'
  + '<p class="migration-card__status" id="migration-status" role="status" aria-live="polite"></p>'
  + '</section>';

// card: the card's element; io: { current() → the store reads of the export in the active
// storage mode, refusal() → why no export can start now ("" when it can), restoreMode() → the
// restore of the active storage mode, restart() } (see index.js); picker: the save dialog;
// confirm: the question before a restore.
export function installMigrationCard(card, {
  io, picker = () => globalThis.showSaveFilePicker, confirm = (text) => globalThis.confirm(text), restartDelay = RESTART_DELAY_MS,
}) {
  const buttons = [...card.querySelectorAll('.migration-card__button')];
  const status = card.querySelector('#migration-status');
  const show = (text, state) => setStatus(status, text, state);
  let running = false;

  // Runs one operation with both buttons held; its failure ends in the status line.
  function run(work) {
    running = true;
    for (const button of buttons) button.disabled = true;
    card.setAttribute('aria-busy', 'true');
    work()
      .catch((error) => {
        console.error('Quarnel ZIP-Migration:', logText(error));
        show(error?.message || String(error), 'error');
      })
      .finally(() => {
        running = false;
        for (const button of buttons) button.disabled = false;
        card.removeAttribute('aria-busy');
      });
  }

  async function exportArchive(target, reads) {
    const handle = await target;
    // A cancelled dialog ends the export without a word.
    if (!handle) return;
    const { missing } = await writeMigration(handle, { io: reads, onStatus: show });
    const { text, state } = finishedStatus(missing);
    show(text, state);
  }

  async function restoreArchive(file, mode) {
    const result = await restoreMigration(file, { mode, confirm, onStatus: show });
    if (result.declined) {
      show('', 'neutral');
      return;
    }
    show(result.text, 'ok');
    await new Promise((resume) => setTimeout(resume, restartDelay));
    await io.restart();
  }

  card.querySelector('#migration-create').addEventListener('click', () => {
    if (running) return;
    const refusal = io.refusal();
    if (refusal) {
      show(refusal, 'error');
      return;
    }
    // Before any await: the dialog needs this click.
    const target = chooseTarget(picker());
    run(() => exportArchive(target, io.current()));
  });

  // A cancelled dialog chooses nothing: no change, not a word.
  const chooser = card.querySelector('#migration-archive');
  card.querySelector('#migration-restore').addEventListener('click', () => {
    if (running) return;
    chooser.value = '';
    chooser.click();
  });
  chooser.addEventListener('change', () => {
    const file = chooser.files?.[0];
    if (running || !file) return;
    run(() => restoreArchive(file, io.restoreMode()));
  });
}
