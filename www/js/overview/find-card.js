// One find as a card of the list, as markup. Every text from data is escaped, and only http and
// https addresses from data become links. Pure: the list module puts the markup in place.
import { message } from '../i18n/index.js';
import {
  ageText, coinRows, coinSourceLink, findTitleLabel, fundDateTime, getCoinData, hasCoinData, isAbsent, isNumistaData,
  isSharedContent, preciousReason, safeWebAddress, yearDisplay,
} from '../records/index.js';
import { escapeHtml } from '../ui/index.js';

const TIME_FORMAT = new Intl.DateTimeFormat('de-AT', { day: '2-digit', month: '2-digit', year: '2-digit', hour: '2-digit', minute: '2-digit' });
const DATE_FORMAT = new Intl.DateTimeFormat('de-AT', { day: '2-digit', month: '2-digit', year: '2-digit' });
const FIND_TIME = /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2}))?)?$/;

// "27.08.26, 14:57"; a find with a date only shows the date; anything else is shown as it is.
export function formatFindTime(value) {
  const raw = isAbsent(value) ? '' : String(value).trim();
  const parts = FIND_TIME.exec(raw);
  if (!parts) return raw;
  const [, year, month, day, hours, minutes, seconds] = parts.map((part) => (part === undefined ? undefined : Number(part)));
  const date = new Date(year, month - 1, day, hours ?? 0, minutes ?? 0, seconds ?? 0);
  date.setFullYear(year);
  const valid = date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day
    && (hours === undefined || (date.getHours() === hours && date.getMinutes() === minutes));
  if (!valid) return raw;
  return (hours === undefined ? DATE_FORMAT : TIME_FORMAT).format(date);
}

function field(label, value) {
  return `<div class="find-card__field"><dt>${escapeHtml(label)}</dt><dd>${escapeHtml(value || '–')}</dd></div>`;
}

function link(href, text, className) {
  return `<a class="${className}" href="${escapeHtml(href)}" target="_blank" rel="noopener noreferrer">${escapeHtml(text)}</a>`;
}

function coinSummary(find) {
  const coin = getCoinData(find);
  const numista = isNumistaData(coin);
  const rows = coinRows(find).map((row) => field(message(row.key), row.value)).join('');
  const source = isAbsent(coin.source) ? (numista ? 'Numista' : '') : String(coin.source).trim();
  const sourceLink = coinSourceLink(coin);
  return `<details class="find-card__coin"><summary>${escapeHtml(message(numista ? 'coin.summaryNumista' : 'coin.summary'))}</summary>`
    + `<dl class="find-card__fields">${rows}${source ? field(message('coin.source'), source) : ''}</dl>`
    + (sourceLink ? link(sourceLink, message('coin.openSource'), 'find-card__link') : '')
    + '</details>';
}

function preciousBadge(find) {
  const reason = preciousReason(find);
  if (!reason) return '';
  const text = message(reason === 'Billon' ? 'card.preciousBillon' : 'card.precious');
  return ` <span class="find-card__badge" title="${escapeHtml(message('card.preciousReason', { reason }))}">${escapeHtml(text)}</span>`;
}

export function favoriteButtonState(favorite) {
  return {
    symbol: favorite ? '♥' : '♡',
    label: message(favorite ? 'card.favoriteRemove' : 'card.favoriteAdd'),
  };
}

// context: labelOf(categoryId), ownerName(ownerId), actions {edit, map} (whether they can be
// offered yet).
export function findCardHtml(find, context) {
  const id = escapeHtml(find.id);
  const shared = isSharedContent(find);
  const title = findTitleLabel(find);
  const favorite = favoriteButtonState(find.favorite === true);
  const favoriteButton = shared ? '' : `<button type="button" class="find-card__favorite" data-action="favorite" aria-pressed="${find.favorite === true}" aria-label="${escapeHtml(favorite.label)}" title="${escapeHtml(favorite.label)}">${favorite.symbol}</button>`;
  const ownerName = isAbsent(find.ownerId) ? '' : context.ownerName(find.ownerId);
  const external = safeWebAddress(find.externalUrl);
  const unavailable = escapeHtml(message('shell.placeholder'));
  const action = (name, key) => {
    const offered = context.actions?.[name] && !(shared && name === 'edit');
    return `<button type="button" class="find-card__action" data-action="${name}"${offered ? '' : ` disabled title="${unavailable}"`}>${escapeHtml(message(key))}</button>`;
  };
  return `<article class="find-card${shared ? ' find-card--shared' : ''}" data-fund-id="${id}">`
    + `<header class="find-card__head"><h3 class="find-card__title">${escapeHtml(title)}${preciousBadge(find)}</h3>${favoriteButton}</header>`
    + (isAbsent(find.description) ? '' : `<p class="find-card__description">${escapeHtml(String(find.description))}</p>`)
    + '<dl class="find-card__fields">'
    + field(message('card.time'), formatFindTime(find.fundDateTime || fundDateTime(find)))
    + field(message('card.year'), yearDisplay(find.yearText))
    + field(message('card.age'), ageText(find.yearText))
    + field(message('card.category'), context.labelOf(find.categoryId))
    + (ownerName ? field(message('card.owner'), ownerName) : '')
    + '</dl>'
    // Custom field values and the selection box come with their own features; the values'
    // block stays hidden until it holds a line.
    + '<div class="find-card__custom" data-custom-fields hidden></div>'
    + (external ? link(external, message('find.openExternal'), 'find-card__link') : '')
    + (hasCoinData(find) ? coinSummary(find) : '')
    + `<div class="find-card__pictures" data-pictures><span class="find-card__loading">${escapeHtml(message('card.picturesLoading'))}</span></div>`
    + `<div class="find-card__actions">${action('edit', 'card.edit')}${action('map', 'card.map')}<span class="find-card__select" data-selection></span></div>`
    + '</article>';
}
