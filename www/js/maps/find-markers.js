// Find markers drawn on the map's canvas: a coloured dot with the category symbol painted on it,
// so 20,000 finds need no element each. Popups are built from escaped text only.
import { message } from '../i18n/message.js';
import { yearDisplay } from '../store/dating.js';
import { isAbsent } from '../store/records.js';
import { escapeHtml } from '../ui/escape.js';
import { L } from './leaflet.js';

// A circle marker that paints a short text (the category symbol) centred on itself.
export const SymbolMarker = L.CircleMarker.extend({
  _updatePath() {
    L.CircleMarker.prototype._updatePath.call(this);
    const symbol = this.options.symbol;
    const context = this._renderer?._ctx;
    if (!symbol || !context || this._empty()) return;
    context.save();
    context.font = `bold ${this.options.symbolSize ?? 11}px sans-serif`;
    context.textAlign = 'center';
    context.textBaseline = 'middle';
    context.lineWidth = 3;
    context.strokeStyle = 'rgba(0, 0, 0, 0.55)';
    context.fillStyle = '#ffffff';
    context.strokeText(symbol, this._point.x, this._point.y + 0.5);
    context.fillText(symbol, this._point.x, this._point.y + 0.5);
    context.restore();
  },
});

export const hasPosition = (find) => typeof find?.latitude === 'number' && Number.isFinite(find.latitude)
  && typeof find?.longitude === 'number' && Number.isFinite(find.longitude);

// The text part of a find's popup: the title in bold and the dating.
export function popupText(find) {
  const title = isAbsent(find.title) ? message('card.untitled') : String(find.title);
  let html = `<strong>${escapeHtml(title)}</strong>`;
  if (!isAbsent(find.yearText)) html += `<br><strong>${escapeHtml(message('card.year'))}</strong> ${escapeHtml(yearDisplay(find.yearText))}`;
  return html;
}
