// Keeps a filtered and sorted list of finds current when a few finds change, without filtering
// and sorting all of them again. Pure: the result equals a fresh filterAndSortFunds of the
// changed list, provided positionOf gives each find's place in that list.
import { compareFunds } from '../records/index.js';

// list: the previous result; ids: the changed finds; findOf(id): the find now, or null when it
// is gone; matches(find): the filter; positionOf(find): its place in the whole list, which
// orders equal sort keys as the stable sort does.
export function updateSortedList(list, ids, { findOf, matches, sort, positionOf }) {
  const changed = new Set(ids.map(String));
  const result = list.filter((find) => !changed.has(String(find.id)));
  const compare = (a, b) => compareFunds(a, b, sort) || positionOf(a) - positionOf(b);
  for (const id of changed) {
    const find = findOf(id);
    if (!find || !matches(find)) continue;
    let low = 0;
    let high = result.length;
    while (low < high) {
      const middle = (low + high) >>> 1;
      if (compare(result[middle], find) <= 0) low = middle + 1;
      else high = middle;
    }
    result.splice(low, 0, find);
  }
  return result;
}
