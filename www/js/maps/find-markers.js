// Find markers drawn on the map's canvas: a coloured dot with the category symbol painted on it,
// so 20,000 finds need no element each. Popups are built from escaped text only.
import { message } from '../i18n/index.js';
import { isAbsent, yearDisplay } from '../records/index.js';
import { escapeHtml } from '../ui/index.js';
import { L } from './leaflet.js';

// Symbols are painted while at most this many markers are in view; with more, the dots cover each
// other and the symbols could not be read anyway, but would cost most of the drawing time.
export const SYMBOLS_UP_TO = 3000;

// Keeps labels.shown current for a map and its markers (a layer group); registered before the
// markers are drawn, so it runs before each redraw.
export function watchSymbolDensity(map, markers, labels) {
  const update = () => {
    const bounds = map.getBounds();
    let inView = 0;
    for (const marker of markers.getLayers()) {
      if (bounds.contains(marker.getLatLng()) && (inView += 1) > SYMBOLS_UP_TO) break;
    }
    labels.shown = inView <= SYMBOLS_UP_TO;
  };
  map.on('zoomend moveend viewreset', update);
  return update;
}

// A circle marker that paints a short text (the category symbol) centred on itself; options.labels
// ({shown}) switches the symbols of a map's markers off together.
export const SymbolMarker = L.CircleMarker.extend({
  _updatePath() {
    L.CircleMarker.prototype._updatePath.call(this);
    const symbol = this.options.symbol;
    const context = this._renderer?._ctx;
    if (!symbol || !context || this._empty() || this.options.labels?.shown === false) return;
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
