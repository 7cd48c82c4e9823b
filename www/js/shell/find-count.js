// The overview's line about the stored finds, until the find list itself is built.
import { onRenderAll } from './app-state.js';

export function installFindCountLine(i18n, doc = document) {
  onRenderAll(({ funds }) => {
    const line = doc.getElementById('overview-empty');
    if (!line) return;
    line.removeAttribute('data-i18n');
    line.textContent = funds.length ? i18n.tn('find.count', funds.length) : i18n.t('overview.empty');
  });
}
