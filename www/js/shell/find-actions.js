// What a find's card offers besides itself (edit it, show it on the map): the feature that does
// it registers here, the card list asks here. Views never import each other.
const actions = new Map();

// name → handler(find).
export function onFindAction(name, handler) {
  actions.set(name, handler);
}

export function hasFindAction(name) {
  return actions.has(name);
}

export function findAction(name) {
  return actions.get(name) ?? null;
}
