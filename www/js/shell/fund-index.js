// The store's change announcements folded into what the shared data must read again, and the
// shared find list updated in place through an index by id. Pure: no store, no DOM.

// Kinds whose records the cards show without being part of a find (pictures, Coin types).
const CARD_KINDS = new Set(['image', 'coinImage', 'coinType']);

// Many announcements as one: whether everything changed, the finds by id with their last action,
// and which small lists must be read again.
export function mergeChanges(changes) {
  // pictures: the cards of any find may show other pictures; pictureFinds: only these finds' cards.
  const merged = { all: false, finds: new Map(), settings: false, categories: false, owners: false, pictures: false, pictureFinds: new Set() };
  for (const change of changes) {
    const kind = change?.kind;
    if (kind === 'all') merged.all = true;
    else if (kind === 'fund') {
      for (const id of change.ids ?? []) {
        const key = String(id);
        // The last action wins: a find deleted and saved again is read again.
        merged.finds.delete(key);
        merged.finds.set(key, change.action === 'delete' ? 'delete' : 'save');
      }
    } else if (kind === 'settings') merged.settings = true;
    else if (kind === 'category') merged.categories = true;
    else if (kind === 'owner') merged.owners = true;
    else if (kind === 'image' && Array.isArray(change.findIds)) for (const id of change.findIds) merged.pictureFinds.add(String(id));
    else if (CARD_KINDS.has(kind)) merged.pictures = true;
  }
  return merged;
}

// Position of every find in the list, by id as text (the store announces ids as text).
export function indexFunds(funds) {
  const index = new Map();
  funds.forEach((find, position) => index.set(String(find.id), position));
  return index;
}

// Replaces, adds or removes finds in place. updates: id → the stored find, or null when it is
// gone. A new find goes to the end; a removed one closes its gap, so the others keep their
// order (the list's stable sort follows it).
export function applyFundUpdates(funds, index, updates) {
  let firstGap = Infinity;
  for (const [id, find] of updates) {
    const key = String(id);
    const at = index.get(key);
    if (find) {
      if (at === undefined) {
        index.set(key, funds.length);
        funds.push(find);
      } else funds[at] = find;
    } else if (at !== undefined) {
      funds[at] = undefined;
      index.delete(key);
      firstGap = Math.min(firstGap, at);
    }
  }
  if (firstGap === Infinity) return;
  let write = firstGap;
  for (let read = firstGap; read < funds.length; read += 1) {
    const find = funds[read];
    if (find === undefined) continue;
    funds[write] = find;
    index.set(String(find.id), write);
    write += 1;
  }
  funds.length = write;
}
