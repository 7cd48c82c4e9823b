// The Drive state: key/value rows "state.…" in the workbook's Meta tab that number every committed
// change, shared with the mobile edition. Its token {root}:{generation}:{commitId} tells a device
// whether the data it holds is still the data in Drive. Pure: rows in, rows out.

export const STATE_FORMAT = 'quarnel-sheets-state';
export const STATE_VERSION = 2;
export const STATE_PREFIX = 'state.';
export const COUNT_NAMES = Object.freeze(['funds', 'fundImages', 'coinImages', 'categories', 'owners', 'coinTypes']);
const META_HEADER = ['key', 'value'];

const text = (value) => (value === undefined || value === null ? '' : String(value));
const number = (value) => {
  const parsed = Number(value);
  return Number.isFinite(parsed) ? parsed : 0;
};

// The state the Meta rows hold (generation 0 and no commit when never committed). A missing
// number counts as 0; a count that is not a finite non-negative number is dropped, a fractional
// one truncated.
export function stateFromMeta(values) {
  const rows = new Map();
  for (const row of values ?? []) {
    const key = text(row?.[0]).trim();
    if (key.startsWith(STATE_PREFIX) && !rows.has(key)) rows.set(key, row?.[1]);
  }
  const counts = {};
  for (const [key, value] of rows) {
    if (!key.startsWith(`${STATE_PREFIX}count.`)) continue;
    const count = Number(value);
    if (text(value).trim() !== '' && Number.isFinite(count) && count >= 0) counts[key.slice(`${STATE_PREFIX}count.`.length)] = Math.trunc(count);
  }
  const field = (name) => text(rows.get(`${STATE_PREFIX}${name}`));
  const state = {
    format: STATE_FORMAT,
    version: number(rows.get(`${STATE_PREFIX}version`)) || STATE_VERSION,
    generation: Math.max(0, Math.trunc(number(rows.get(`${STATE_PREFIX}generation`)))),
    commitId: field('commitId'),
    updatedAt: field('updatedAt'),
    rootFolderId: field('rootFolderId'),
    lastClientId: field('lastClientId'),
    lastClientName: field('lastClientName'),
    counts,
    change: { kind: field('change.kind'), action: field('change.action'), id: field('change.id') || null },
  };
  return { ...state, token: stateToken(state) };
}

export function stateToken(state) {
  return `${text(state?.rootFolderId)}:${number(state?.generation)}:${text(state?.commitId) || 'initial'}`;
}

// A commit id: a UUID v4, else a time and random base-36 characters.
export function newCommitId({ randomUUID = globalThis.crypto?.randomUUID?.bind(globalThis.crypto), now = Date.now, random = Math.random } = {}) {
  if (randomUUID) return randomUUID();
  const tail = Array.from({ length: 10 }, () => Math.floor(random() * 36).toString(36)).join('');
  return `drive-${now().toString(36)}-${tail}`;
}

// The state after a commit: one generation on, committed by this client, the counts given laid
// over the current ones.
export function nextState(current, { change = {}, counts = {}, rootFolderId, client, commitId, updatedAt }) {
  const merged = { ...(current?.counts ?? {}) };
  for (const [name, value] of Object.entries(counts ?? {})) {
    const count = Number(value);
    if (Number.isFinite(count) && count >= 0) merged[name] = Math.trunc(count);
  }
  const state = {
    format: STATE_FORMAT,
    version: STATE_VERSION,
    generation: number(current?.generation) + 1,
    commitId,
    updatedAt,
    rootFolderId: text(rootFolderId),
    lastClientId: text(client?.id),
    lastClientName: text(client?.name),
    counts: merged,
    change: { kind: change.kind || 'data', action: change.action || 'save', id: change.id ?? null },
  };
  return { ...state, token: stateToken(state) };
}

function stateRows(state) {
  return [
    ['state.version', state.version],
    ['state.generation', state.generation],
    ['state.commitId', state.commitId],
    ['state.updatedAt', state.updatedAt],
    ['state.rootFolderId', state.rootFolderId],
    ['state.lastClientId', state.lastClientId],
    ['state.lastClientName', state.lastClientName],
    ...Object.entries(state.counts).map(([name, value]) => [`state.count.${name}`, value]),
    ['state.change.kind', state.change.kind],
    ['state.change.action', state.change.action],
    ['state.change.id', text(state.change.id)],
  ];
}

// Meta!A:B rewritten for a state: the header, every other row in its order, then the state rows;
// rows the new content no longer reaches are written empty in the same request, so that no old
// state row outlives a shorter state.
export function metaWithState(values, state) {
  const kept = (values ?? []).slice(1).filter((row) => {
    const key = text(row?.[0]).trim();
    return key !== '' && !key.startsWith(STATE_PREFIX);
  }).map((row) => [row[0], row[1] ?? '']);
  const rows = [META_HEADER, ...kept, ...stateRows(state)];
  while (rows.length < (values ?? []).length) rows.push(['', '']);
  return rows;
}
