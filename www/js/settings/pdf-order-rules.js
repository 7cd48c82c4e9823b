// The order of categories in PDFs sorted by category: which list the settings hold, the rows the
// settings show, moves of one row, and the saving of moves once they pause. Pure.

export const UNCATEGORIZED = 'uncategorized';
export const SAVE_DELAY_MS = 300;

const byName = new Intl.Collator('de', { numeric: true, sensitivity: 'base' });
const idList = (value) => (Array.isArray(value) ? value.map(String) : null);

// The saved order of category ids. Older installations hold it as ownerPdfCategoryOrder, which
// counts only while pdfCategoryOrder is absent.
export function storedPdfCategoryOrder(settings) {
  return idList(settings?.pdfCategoryOrder) ?? idList(settings?.ownerPdfCategoryOrder) ?? [];
}

// The settings with the older list copied to pdfCategoryOrder, or null when there is nothing to
// copy. The older field stays, for an older program that still reads it.
export function withCopiedOlderOrder(settings) {
  if (idList(settings?.pdfCategoryOrder) || !idList(settings?.ownerPdfCategoryOrder)) return null;
  return { ...settings, pdfCategoryOrder: idList(settings.ownerPdfCategoryOrder) };
}

// The categories as the settings list them: "uncategorized" left out; first those of the saved
// order in its order (ids of categories that no longer exist dropped, repeats counted once), then
// the others by name (German, numeric, case-insensitive).
export function orderPdfCategories(categories, savedOrder = []) {
  const shown = (categories ?? []).filter((category) => String(category.id) !== UNCATEGORIZED);
  const byId = new Map(shown.map((category) => [String(category.id), category]));
  const listed = [...new Set((savedOrder ?? []).map(String))].filter((id) => byId.has(id)).map((id) => byId.get(id));
  const taken = new Set(listed);
  const rest = shown.filter((category) => !taken.has(category))
    .sort((a, b) => byName.compare(String(a.name ?? ''), String(b.name ?? '')));
  return [...listed, ...rest];
}

// The ids with the one at index moved by step (-1 up, +1 down); the same list when it cannot move.
export function moveInOrder(ids, index, step) {
  const target = index + step;
  if (index < 0 || index >= ids.length || target < 0 || target >= ids.length || step === 0) return ids;
  const moved = [...ids];
  const [id] = moved.splice(index, 1);
  moved.splice(target, 0, id);
  return moved;
}

// Whether the row at index can move up and down.
export function movesOf(index, count) {
  return { up: index > 0, down: index < count - 1 };
}

// Saves the latest order once the moves pause for delay ms; moves made while a save runs are saved
// right after it. save(ids) returns a promise; report(state, detail) hears 'changed', 'saving',
// 'saved' and 'failed' (detail: the error). The timer functions are the page's unless given.
export function createOrderSaver({
  save, report = () => {}, delay = SAVE_DELAY_MS, schedule = (run, ms) => setTimeout(run, ms), cancel = (timer) => clearTimeout(timer),
}) {
  let latest = null;
  let timer = null;
  let running = null;
  let again = false;

  async function flush() {
    timer = null;
    const ids = latest;
    again = false;
    report('saving');
    try {
      await save(ids);
    } catch (error) {
      // The order stays pending, shown as moved, and goes with the next save.
      report('failed', error);
      return;
    }
    if (again) return;
    latest = null;
    report('saved');
  }

  async function run() {
    do await flush(); while (again);
    running = null;
  }

  return {
    // A new order to save.
    changed(ids) {
      latest = [...ids];
      report('changed');
      if (running) {
        again = true;
        return;
      }
      if (timer !== null) cancel(timer);
      timer = schedule(() => {
        running = run();
      }, delay);
    },
    // The order not saved yet (waiting or being saved), or null.
    pending: () => (latest ? [...latest] : null),
    busy: () => timer !== null || running !== null,
    // Resolves once nothing waits or runs.
    async settled() {
      while (running) await running;
    },
  };
}
