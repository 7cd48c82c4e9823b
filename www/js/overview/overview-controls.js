// The overview's filter controls: their options, their values as criteria, and their values
// kept in the stored filter state across restarts.
import { message } from '../i18n/index.js';
import { categoryLabel, DEFAULT_SORT, NO_OWNER, ownerDisplayName, sortedOwners } from '../records/index.js';
import { applyLabels, fillSelect } from '../ui/index.js';
import { emptyFilterState, readFilterState, writeFilterState } from './filter-state.js';

const SORT_LABELS = [
  ['date-desc', 'overview.sortDateDesc'],
  ['date-asc', 'overview.sortDateAsc'],
  ['favorite', 'overview.sortFavorite'],
  ['year-asc', 'overview.sortYearAsc'],
  ['year-desc', 'overview.sortYearDesc'],
];
const PRECIOUS_LABELS = [['', 'overview.preciousAll'], ['yes', 'overview.preciousYes'], ['no', 'overview.preciousNo']];
// Form fields by state field; the Walk is a button with a value of its own.
const FIELDS = {
  search: 'overview-search', category: 'overview-category', owner: 'overview-owner', fundMonth: 'overview-month',
  yearFrom: 'overview-year-from', yearTo: 'overview-year-to', precious: 'overview-precious', sort: 'overview-sort',
};
const RESTORE_DELAYS = [0, 50, 250, 1000];

let walk = { id: '', label: '' };
let restoring = false;
// Stored values a choice list could not take yet, since its option was not there.
let waiting = {};
let changed = () => {};
let walkRestored = () => {};

const control = (field) => document.getElementById(FIELDS[field]);

const hasOption = (select, value) => [...select.options].some((option) => option.value === value);

function showWalk() {
  const button = document.getElementById('overview-walk');
  button.textContent = walk.id ? walk.label || message('overview.walkChosen') : message('overview.allWalks');
  button.dataset.value = walk.id;
}

export function filterState() {
  const state = emptyFilterState();
  for (const [field] of Object.entries(FIELDS)) state[field] = control(field)?.value ?? '';
  state.fundgang = walk.id;
  state.sort ||= DEFAULT_SORT;
  return state;
}

// The criteria of the shared filter, and the Owner and precious-metal choices it reads.
export function overviewCriteria() {
  const state = filterState();
  return {
    criteria: {
      search: state.search, category: state.category, fundgang: state.fundgang, fundMonth: state.fundMonth,
      yearFrom: state.yearFrom, yearTo: state.yearTo, sort: state.sort,
    },
    controls: { owner: state.owner, precious: state.precious },
  };
}

function store() {
  if (!restoring) writeFilterState(filterState());
}

// Sets the controls to a state; a choice list takes a value only when it offers it. Returns
// whether anything changed.
function apply(state) {
  restoring = true;
  let any = false;
  try {
    for (const field of Object.keys(FIELDS)) {
      const element = control(field);
      const value = state[field] ?? '';
      if (!element || element.value === value) {
        delete waiting[field];
        continue;
      }
      if (element instanceof HTMLSelectElement && !hasOption(element, value)) {
        waiting[field] = value;
        continue;
      }
      element.value = value;
      delete waiting[field];
      any = true;
    }
    if ((state.fundgang ?? '') !== walk.id) {
      walk = { id: state.fundgang ?? '', label: '' };
      showWalk();
      any = true;
      if (walk.id) walkRestored();
    }
  } finally {
    restoring = false;
  }
  return any;
}

export function restoreFilterState() {
  waiting = {};
  if (apply(readFilterState())) changed({ restored: true });
}

// A choice list got new options: a stored value that waited for one of them is taken now.
function retryWaiting(field) {
  if (!(field in waiting)) return;
  const element = control(field);
  if (!hasOption(element, waiting[field])) return;
  restoring = true;
  element.value = waiting[field];
  restoring = false;
  delete waiting[field];
  changed({ restored: true });
}

export function fillCategoryOptions(categories) {
  // Shared categories of received finds join this list with the sharing feature.
  fillSelect(control('category'), [
    ['', message('overview.allCategories')],
    ...categories.map((category) => [category.id, categoryLabel(category.id, category.name)]),
  ]);
  retryWaiting('category');
}

export function fillOwnerOptions(owners) {
  fillSelect(control('owner'), [
    ['', message('overview.allOwners')],
    [NO_OWNER, message('overview.noOwner')],
    ...sortedOwners(owners).map((owner) => [owner.id, ownerDisplayName(owner)]),
  ]);
  retryWaiting('owner');
}

export function chosenWalk() {
  return { ...walk };
}

// Chooses a Walk (its label shown on the button; '' clears it), stores it and redraws like any
// other filter change. The picker and the Walk list outside the overview both choose through it.
export function chooseWalk(id, label = '') {
  walk = { id: id ? String(id) : '', label: id ? label : '' };
  showWalk();
  store();
  return changed({ restored: false });
}

// The title of a Walk restored by its id alone, once the Walks are read; a Walk chosen meanwhile
// keeps its own label.
export function labelChosenWalk(id, label) {
  if (walk.id !== id || walk.label || !label) return;
  walk = { id, label };
  showWalk();
}

// Empties every filter but the sort, and stores that.
export function resetFilterControls() {
  restoring = true;
  const sort = control('sort').value || DEFAULT_SORT;
  for (const field of Object.keys(FIELDS)) {
    if (field !== 'sort') control(field).value = '';
  }
  walk = { id: '', label: '' };
  showWalk();
  waiting = {};
  restoring = false;
  writeFilterState(emptyFilterState(sort));
}

// Labels in the current language (again after a change of language).
export function labelFilterControls() {
  applyLabels(document.getElementById('overview-filters'));
  fillSelect(control('precious'), PRECIOUS_LABELS.map(([value, key]) => [value, message(key)]));
  fillSelect(control('sort'), SORT_LABELS.map(([value, key]) => [value, message(key)]));
  // A title in the former language is made again when the page's data is read next.
  if (walk.id) walk = { id: walk.id, label: '' };
  showWalk();
}

// onChange({restored}) runs after every change of a filter by the user and after a restore
// that changed something; refreshOwners runs when the Owner list gets the focus;
// onWalkRestored when a Walk was restored by its id and awaits its title (labelChosenWalk).
export function installFilterControls({ onChange, refreshOwners, onWalkRestored = () => {} }) {
  changed = onChange;
  walkRestored = onWalkRestored;
  const form = document.getElementById('overview-filters');
  labelFilterControls();
  fillCategoryOptions([]);
  fillOwnerOptions([]);

  const onInput = (event) => {
    if (restoring) return;
    if (event.target === control('fundMonth') && walk.id) {
      walk = { id: '', label: '' };
      showWalk();
    }
    store();
    changed({ restored: false });
  };
  form.addEventListener('input', onInput);
  form.addEventListener('change', () => store());
  form.addEventListener('submit', (event) => event.preventDefault());
  control('owner').addEventListener('focus', () => refreshOwners());

  for (const delay of RESTORE_DELAYS) setTimeout(restoreFilterState, delay);
  restoreFilterState();
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') writeFilterState(filterState());
    else restoreFilterState();
  });
  globalThis.addEventListener('pageshow', () => restoreFilterState());
}
