// The page's frame, drawn from the one list of views: the navigation's buttons, the "more" menu's
// entries, and a section per view in <main> (the feature's own markup, else a placeholder for a
// view still to come). Texts are the German defaults; the page's translation replaces them.
import { germanText } from '../i18n/index.js';
import { escapeHtml } from '../ui/index.js';
import { VIEWS } from './views.js';

function iconSpan(view, className) {
  if (view.iconClass) return `<span class="${[className, 'icon', view.iconClass].filter(Boolean).join(' ')}" aria-hidden="true"></span>`;
  return `<span${className ? ` class="${className}"` : ''} aria-hidden="true">${escapeHtml(view.icon ?? '')}</span>`;
}

const labelSpan = (key) => `<span data-i18n="${key}">${escapeHtml(germanText(key))}</span>`;

export function navigationButton(view) {
  return `<button type="button" class="app-nav__button" data-nav-view="${view.name}">${iconSpan(view, 'app-nav__icon')}${labelSpan(view.label)}</button>`;
}

export function menuEntry(view) {
  return `<button type="button" role="menuitem" data-nav-view="${view.name}">${iconSpan(view, '')}${labelSpan(view.label)}</button>`;
}

export function placeholderView(view) {
  const title = view.title ?? view.label;
  return `<section class="view" id="view-${view.name}" data-view="${view.name}" hidden>`
    + `<h2 class="view__title" data-i18n="${title}">${escapeHtml(germanText(title))}</h2>`
    + `<p class="view__placeholder" data-i18n="shell.placeholder">${escapeHtml(germanText('shell.placeholder'))}</p></section>`;
}

// markups: view name → the section's markup, from the features that draw their views.
export function drawPageFrame(markups, doc = document) {
  const more = doc.getElementById('more-button');
  more.insertAdjacentHTML('beforebegin', VIEWS.filter((view) => view.place === 'nav').map(navigationButton).join(''));
  doc.getElementById('more-menu').insertAdjacentHTML('beforeend', VIEWS.filter((view) => view.place === 'more').map(menuEntry).join(''));
  doc.getElementById('app-main').insertAdjacentHTML('beforeend', VIEWS.map((view) => markups[view.name] ?? placeholderView(view)).join(''));
}
