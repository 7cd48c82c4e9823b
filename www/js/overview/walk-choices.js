// What the Walk picker lists: "Alle Fundgänge", then the newest Walks and day groups of the
// logical walk list that start in the chosen find month and match the search, each with its title
// and "{n} Funde · {Owner}". Pure: no DOM, no store.
import { message, plural } from '../i18n/index.js';
import { isDayGroupId, localDateTime, ownerDisplayName, walkTimeInstant, walkTitle } from '../records/index.js';

export const WALK_CHOICE_LIMIT = 50;

const lower = (text) => String(text).toLocaleLowerCase('de');

// The local month (YYYY-MM) in which a start falls, or null. Stored Walks carry UTC times and day
// groups local ones: the instant is compared, not the text, so that 22:30 UTC on 31 May counts
// as June in Berlin.
export function startMonth(startedAt) {
  const at = walkTimeInstant(startedAt);
  return at === null ? null : localDateTime(at).slice(0, 7);
}

// "1 Fund", "2 Funde" in the interface's language (German without the page's translation engine).
export function findCountText(count) {
  return plural('walks.findCount', count);
}

function ownerName(ownerId, owners) {
  const owner = ownerId === null || ownerId === undefined || ownerId === '' ? null : owners.get(String(ownerId));
  return owner ? ownerDisplayName(owner) : message('walks.noOwner');
}

// The picker's entries for a logical walk list: [{ id, title, detail }], the first one
// "Alle Fundgänge" with the id ''. month: YYYY-MM or ''; search: free text or ''.
export function walkChoices(list, { month = '', search = '', owners = [], locale = 'de', limit = WALK_CHOICE_LIMIT } = {}) {
  const byId = new Map(owners.map((owner) => [String(owner.id), owner]));
  const needle = lower(search.trim());
  const choices = [{ id: '', title: message('overview.allWalks'), detail: '' }];
  for (const entry of list) {
    if (choices.length > limit) break;
    if (month && startMonth(entry.startedAt) !== month) continue;
    const title = walkTitle(entry, { locale });
    const owner = ownerName(entry.ownerId, byId);
    if (needle && !lower(`${title} ${owner}`).includes(needle)) continue;
    choices.push({ id: entry.id, title, detail: `${findCountText(entry.findCount ?? 0)} · ${owner}` });
  }
  return choices;
}

// The title of a chosen Walk for the filter's button, or null when the list does not know it
// (a day group's title needs no more than its id).
export function chosenWalkTitle(id, list, { locale = 'de' } = {}) {
  const entry = list.find((candidate) => candidate.id === id);
  if (entry) return walkTitle(entry, { locale });
  return isDayGroupId(id) ? walkTitle({ id }, { locale }) : null;
}
