// What the site management shows: rebuilt on every load except the selected Site (kept while it
// exists) and the last parcel check (kept until the next one).
import { message } from '../i18n/index.js';
import { normalizeFilters } from './assignment-filters.js';

export const siteState = {
  sites: [], finds: [], categories: [], owners: [], filters: normalizeFilters(null),
  selectedId: null, chosen: new Set(), check: null, wizardStep: null,
};

export const selectedSite = () => siteState.sites.find((site) => site.id === siteState.selectedId) ?? null;
export const assignedFinds = (site) => (site ? siteState.finds.filter((find) => find.siteId === site.id) : []);

// " Fehler: a | b" after a report, or nothing.
export const errorsText = (errors) => (errors.length ? message('sites.errors', { errors: errors.join(' | ') }) : '');
