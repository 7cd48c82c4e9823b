// Which part of the filtered list a page shows, and the lines above it. Pure.
import { message } from '../i18n/index.js';

export const PAGE_SIZE = 20;

// The page clamped into 1…pages, with the 1-based positions of its first and last entry.
export function pageSlice(count, page, size = PAGE_SIZE) {
  const pages = Math.max(1, Math.ceil(count / size));
  const current = Math.min(Math.max(1, Math.floor(Number(page) || 1)), pages);
  const start = (current - 1) * size;
  return { pages, page: current, start, end: Math.min(start + size, count) };
}

export function countLine(count, slice) {
  if (!count) return message('overview.countNone');
  return message('overview.count', { count, first: slice.start + 1, last: slice.end });
}

// The line under the controls when nothing is listed; null when there are entries.
export function emptyLine(count, ownFindCount) {
  if (count) return null;
  return message(ownFindCount ? 'overview.noMatch' : 'overview.empty');
}

export function pageLabel(slice) {
  return message('pagination.page', { page: slice.page, pages: slice.pages });
}
