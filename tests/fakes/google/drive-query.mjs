// The part of Drive's search language (`q`) that Quarnel uses: clauses joined by `and`, each one of
// `'<id>' in parents` (with 'root' for the top of My Drive), `name = '<text>'`,
// `mimeType = '<text>'` and `trashed = false`. Inside a quoted value a backslash escapes a single
// quote or a backslash; any other backslash, or anything else in the query, is refused, so that a
// query the page builds wrongly fails here instead of matching by luck.

export class QueryError extends Error {}

function tokenize(text) {
  const tokens = [];
  let at = 0;
  while (at < text.length) {
    const rest = text.slice(at);
    const space = /^\s+/.exec(rest);
    if (space) {
      at += space[0].length;
      continue;
    }
    if (text[at] === "'") {
      let value = '';
      at += 1;
      for (;;) {
        if (at >= text.length) throw new QueryError('unterminated string');
        const char = text[at];
        if (char === '\\') {
          const next = text[at + 1];
          if (next !== '\\' && next !== "'") throw new QueryError(`unknown escape \\${next ?? ''}`);
          value += next;
          at += 2;
          continue;
        }
        if (char === "'") {
          at += 1;
          break;
        }
        value += char;
        at += 1;
      }
      tokens.push({ type: 'string', value });
      continue;
    }
    const word = /^[A-Za-z]+|^!=|^[=<>()]/.exec(rest);
    if (!word) throw new QueryError(`unexpected ${JSON.stringify(text[at])}`);
    tokens.push({ type: 'word', value: word[0] });
    at += word[0].length;
  }
  return tokens;
}

// q text → list of clauses { field: 'parent' | 'name' | 'mimeType' | 'trashed', value }.
export function parseQuery(text) {
  const tokens = tokenize(text);
  if (!tokens.length) throw new QueryError('empty query');
  const clauses = [];
  let at = 0;
  const take = () => tokens[at++];
  const isWord = (token, value) => token?.type === 'word' && token.value === value;
  for (;;) {
    const first = take();
    if (first?.type === 'string') {
      if (!isWord(take(), 'in') || !isWord(take(), 'parents')) throw new QueryError("expected `in parents` after a quoted id");
      clauses.push({ field: 'parent', value: first.value });
    } else if (isWord(first, 'name') || isWord(first, 'mimeType')) {
      if (!isWord(take(), '=')) throw new QueryError(`only \`${first.value} = '…'\` is understood`);
      const value = take();
      if (value?.type !== 'string') throw new QueryError(`\`${first.value} =\` needs a quoted value`);
      clauses.push({ field: first.value, value: value.value });
    } else if (isWord(first, 'trashed')) {
      if (!isWord(take(), '=') || !isWord(take(), 'false')) throw new QueryError('only `trashed = false` is understood');
      clauses.push({ field: 'trashed', value: false });
    } else {
      throw new QueryError(`unsupported clause at ${JSON.stringify(first?.value ?? 'end')}`);
    }
    if (at === tokens.length) return clauses;
    if (!isWord(take(), 'and')) throw new QueryError('clauses are joined by `and` only');
    if (at === tokens.length) throw new QueryError('nothing after `and`');
  }
}

// file: { name, mimeType, parents, trashed } (trashed as seen, including a trashed ancestor);
// rootId answers 'root'.
export function matches(clauses, file, rootId) {
  return clauses.every(({ field, value }) => {
    if (field === 'parent') return file.parents.includes(value === 'root' ? rootId : value);
    if (field === 'trashed') return file.trashed === value;
    return file[field] === value;
  });
}
