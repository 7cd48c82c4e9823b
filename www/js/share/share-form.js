// The PDF export form: its choices, which controls each mode shows, and the summary line that
// says what the PDF will hold, recomputed on every change.
import { message, plural } from '../i18n/index.js';
import { ownerDisplayName, sortedOwners } from '../records/index.js';
import { appState } from '../shell/index.js';
import { applyLabels, fillSelect } from '../ui/index.js';
import { ownerUncategorizedCount, shareCandidates } from './share-selection.js';
import { findHasCoinData, shareSummary } from './share-summary.js';

const element = (id) => document.getElementById(id);

const CHOICES = {
  'share-mode': [['owner', 'share.modeOwner'], ['stats', 'share.modeStats']],
  'share-period': [['all', 'share.periodAll'], ['year', 'share.periodYear'], ['month', 'share.periodMonth'], ['custom', 'share.periodCustom']],
  'share-pdf-sort': [['category', 'share.sortCategory'], ['chronological', 'share.sortChronological']],
  'share-map-symbols': [['yes', 'share.mapSymbolsYes'], ['no', 'share.mapSymbolsNo']],
  'share-gps': [['none', 'share.gpsNone'], ['exact', 'share.gpsExact']],
};
const DEFAULTS = { 'share-mode': 'owner', 'share-period': 'all', 'share-pdf-sort': 'category', 'share-map-symbols': 'yes', 'share-gps': 'none', 'share-image-count': '2' };

function imageCountChoices() {
  return [...[1, 2, 3, 4].map((count) => [String(count), plural('share.imageCountOption', count)]), ['all', message('share.imageCountAll')]];
}

function fillChoices() {
  for (const [id, choices] of Object.entries(CHOICES)) {
    const select = element(id);
    fillSelect(select, choices.map(([value, key]) => [value, message(key)]), select.value || DEFAULTS[id]);
  }
  const count = element('share-image-count');
  fillSelect(count, imageCountChoices(), count.value || DEFAULTS['share-image-count']);
}

export function fillOwners(owners = appState.owners) {
  const select = element('share-owner');
  const choices = [['', message('share.chooseOwner')], ...sortedOwners(owners).map((owner) => [owner.id, ownerDisplayName(owner)])];
  fillSelect(select, choices, select.value);
}

// Every value of the form, read when the PDF is made.
export function readShareForm() {
  const mode = element('share-mode').value;
  return {
    mode,
    ownerId: element('share-owner').value,
    period: element('share-period').value,
    from: element('share-date-from').value,
    to: element('share-date-to').value,
    sort: element('share-pdf-sort').value,
    ownerDate: element('share-owner-date').checked,
    mapSymbols: mode === 'stats' || element('share-map-symbols').value === 'yes',
    gps: mode === 'stats' ? 'exact' : element('share-gps').value,
    imageCount: element('share-image-count').value,
    images: element('share-images').checked,
    coinSummary: element('share-coin-summary').checked,
    coinImages: mode === 'stats' && element('share-owner-coin-images').checked,
    numista: mode === 'stats' && element('share-numista').checked,
  };
}

function showForMode(mode) {
  for (const control of document.querySelectorAll('#share-form [data-share-only]')) control.hidden = control.dataset.shareOnly !== mode;
  const custom = element('share-period').value === 'custom';
  for (const control of document.querySelectorAll('#share-form [data-share-custom]')) control.hidden = !custom;
}

// The coin data box is offered only while the selection holds a coin find; the note follows the
// boxes that bring Numista data into the PDF.
function updateCoinControls(form, selected) {
  const numista = element('share-numista');
  const anyCoin = selected.some(findHasCoinData);
  numista.disabled = !anyCoin;
  if (!anyCoin) numista.checked = false;
  const carriesNumista = form.mode === 'stats' && (numista.checked || element('share-owner-coin-images').checked);
  element('share-numista-note').hidden = !carriesNumista;
}

export function updateShareSummary() {
  const form = readShareForm();
  showForMode(form.mode);
  const today = new Date();
  const period = { period: form.period, from: form.from, to: form.to, today };
  const selected = shareCandidates({ finds: appState.funds, mode: form.mode, ownerId: form.ownerId, ...period });
  updateCoinControls(form, selected);
  const owner = appState.owners.find((candidate) => candidate.id === form.ownerId) ?? null;
  const lines = shareSummary({
    mode: form.mode, owner, selected, gps: form.gps, images: form.images, imageCount: form.imageCount,
    numista: element('share-numista').checked, uncategorizedCount: owner ? ownerUncategorizedCount(appState.funds, owner.id, period) : 0,
  });
  element('share-summary').replaceChildren(...lines.flatMap((line, index) => (index ? [document.createElement('br'), line] : [line])));
}

export function installShareForm() {
  const view = element('view-share');
  applyLabels(view);
  fillChoices();
  fillOwners();
  // Choosing the own statistics always prints exact positions.
  element('share-mode').addEventListener('change', () => {
    if (element('share-mode').value === 'stats') element('share-gps').value = 'exact';
  });
  element('share-form').addEventListener('change', updateShareSummary);
  element('share-form').addEventListener('input', updateShareSummary);
  updateShareSummary();
}

export function relabelShareForm() {
  applyLabels(element('view-share'));
  fillChoices();
  fillOwners();
  updateShareSummary();
}
