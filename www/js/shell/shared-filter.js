// The overview's filter as the other views use it (the map shows the finds the list shows): the
// overview provides it, the others ask here. Views never import each other.
let provider = null;

// filteredFunds() → the finds that pass the filter, in the list's order; matches(find) → whether
// one find passes it.
export function provideSharedFilter({ filteredFunds, matches }) {
  provider = { filteredFunds, matches };
}

// All finds while no view provides a filter.
export function filteredFunds(all = []) {
  return provider ? provider.filteredFunds() : all.slice();
}

export function matchesCurrentFilter(find) {
  return provider ? provider.matches(find) : true;
}
