// The `fields` parameter: a partial-response mask such as `nextPageToken,files(id,name)` or
// `sheets.properties(sheetId,title)`. Names are checked against the resource's schema (an unknown
// name is refused, as Google does), and the answer keeps only what was asked for.
//
// Grammar: list := item (',' item)* ; item := path ('(' list ')')? ; path := name (('/'|'.') name)*
// A schema maps each name to true (a value), 'any' (an object with free keys) or a nested schema;
// lists use the schema of their elements.

export class FieldsError extends Error {}

export function parseFields(text) {
  let at = 0;
  const fail = (why) => {
    throw new FieldsError(`Invalid field selection ${text}${why ? ` (${why})` : ''}`);
  };
  const name = () => {
    const match = /^(\*|[A-Za-z_][A-Za-z0-9_]*)/.exec(text.slice(at));
    if (!match) fail(`a name is expected at ${at}`);
    at += match[0].length;
    return match[0];
  };
  const list = (depth) => {
    const tree = {};
    for (;;) {
      const path = [name()];
      while (text[at] === '/' || text[at] === '.') {
        at += 1;
        path.push(name());
      }
      let leaf = true;
      if (text[at] === '(') {
        at += 1;
        leaf = list(depth + 1);
        if (text[at] !== ')') fail('unclosed parenthesis');
        at += 1;
      }
      let node = tree;
      path.forEach((part, index) => {
        if (index === path.length - 1) {
          // A whole selection wins over a partial one of the same name; two partial ones merge.
          const before = node[part];
          if (leaf === true || before === true) node[part] = true;
          else node[part] = before ? { ...before, ...leaf } : leaf;
          return;
        }
        if (node[part] === true) return;
        node[part] ??= {};
        node = node[part];
      });
      if (text[at] === ',') {
        at += 1;
        continue;
      }
      if (depth === 0 && at !== text.length) fail(`unexpected ${JSON.stringify(text[at])}`);
      return tree;
    }
  };
  if (typeof text !== 'string' || text.trim() === '') fail('empty');
  text = text.replace(/\s+/g, '');
  return list(0);
}

// Throws FieldsError for a name the schema does not know.
export function checkFields(tree, schema, prefix = '') {
  for (const [key, sub] of Object.entries(tree)) {
    if (key === '*') continue;
    const known = schema[key];
    if (known === undefined) throw new FieldsError(`Invalid field selection ${prefix}${key}`);
    if (sub === true || known === 'any') continue;
    if (known === true) throw new FieldsError(`Invalid field selection ${prefix}${key}`);
    checkFields(sub, known, `${prefix}${key}.`);
  }
}

export function applyFields(value, tree) {
  if (tree === true || value === null || typeof value !== 'object') return value;
  if (Array.isArray(value)) return value.map((item) => applyFields(item, tree));
  if (tree['*']) return value;
  const out = {};
  for (const [key, sub] of Object.entries(tree)) {
    if (value[key] !== undefined) out[key] = applyFields(value[key], sub);
  }
  return out;
}

// Parses, checks and applies in one step; an absent mask gives the default selection.
export function select(value, fields, schema, defaults) {
  const text = fields ?? defaults;
  if (text === undefined || text === '*') return value;
  const tree = parseFields(text);
  checkFields(tree, schema);
  return applyFields(value, tree);
}
