// The card "ZIP-Migration Android/Windows" in the Backup view: its markup and its button, one
// export at a time, the steps told in a status line that assistive technology reads out politely.
import { escapeHtml, setStatus } from '../ui/index.js';
import { germanText } from '../i18n/index.js';
import { logText } from '../records/index.js';
import { chooseTarget, finishedStatus, writeMigration } from './migration-export.js';

const label = (key, tag, attributes = '') =>
  `<${tag}${attributes} data-label="${key}">${escapeHtml(germanText(key))}</${tag}>`;

export const MIGRATION_CARD = '<section class="migration-card" id="migration-card" aria-labelledby="migration-title">'
  + label('migration.title', 'h3', ' class="migration-card__title" id="migration-title"')
  + label('migration.explanation', 'p', ' class="migration-card__explanation"')
  + label('migration.create', 'button', ' type="button" class="migration-card__button" id="migration-create"')
  + '<p class="migration-card__status" id="migration-status" role="status" aria-live="polite"></p>'
  + '</section>';

// card: the card's element; io: { current() → the store reads of the export in the active storage
// mode, refusal() → why no export can start now ("" when it can) } (see index.js); picker: the
// save dialog.
export function installMigrationCard(card, { io, picker = () => globalThis.showSaveFilePicker }) {
  const button = card.querySelector('#migration-create');
  const status = card.querySelector('#migration-status');
  let running = false;

  async function exportArchive(target, reads) {
    const handle = await target;
    // A cancelled dialog ends the export without a word.
    if (!handle) return;
    const { missing } = await writeMigration(handle, { io: reads, onStatus: (text, state) => setStatus(status, text, state) });
    const { text, state } = finishedStatus(missing);
    setStatus(status, text, state);
  }

  button.addEventListener('click', () => {
    if (running) return;
    const refusal = io.refusal();
    if (refusal) {
      setStatus(status, refusal, 'error');
      return;
    }
    running = true;
    button.disabled = true;
    card.setAttribute('aria-busy', 'true');
    // Before any await: the dialog needs this click.
    const target = chooseTarget(picker());
    exportArchive(target, io.current())
      .catch((error) => {
        console.error('Quarnel ZIP-Migration:', logText(error));
        setStatus(status, error?.message || String(error), 'error');
      })
      .finally(() => {
        running = false;
        button.disabled = false;
        card.removeAttribute('aria-busy');
      });
  });
}
