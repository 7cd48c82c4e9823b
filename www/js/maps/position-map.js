// The small maps on which a find's position is set: a click or a dragged marker sets it, and the
// coordinate fields follow (six decimals); typed coordinates move the marker.
import { formatCoordinate } from '../records/index.js';
import { L } from './leaflet.js';

// The position the two fields hold, or null.
export function pointFromFields(fields) {
  const text = [fields.latitude.value.trim(), fields.longitude.value.trim()];
  const point = text.map(Number);
  return text.every(Boolean) && point.every(Number.isFinite) ? point : null;
}

// map: a map with its backgrounds; fields: {latitude, longitude} inputs; start: {center, zoom};
// zoomOnField: the zoom when a position comes from the fields or the device.
export function createPositionMap(map, fields, { start, zoomOnField = 17 }) {
  let marker = null;
  const place = (point) => {
    if (marker) marker.setLatLng(point);
    else {
      marker = L.marker(point, { draggable: true }).addTo(map);
      marker.on('dragend', () => write(marker.getLatLng()));
    }
  };
  const write = (point) => {
    fields.latitude.value = formatCoordinate(point.lat);
    fields.longitude.value = formatCoordinate(point.lng);
  };
  map.on('click', (event) => {
    place(event.latlng);
    write(event.latlng);
  });
  const fromFields = () => {
    const point = pointFromFields(fields);
    if (!point) return;
    place(point);
    map.setView(point, zoomOnField);
  };
  fields.latitude.addEventListener('change', fromFields);
  fields.longitude.addEventListener('change', fromFields);
  map.setView(start.center, start.zoom);
  return {
    map,
    // Shows a position (or none) and centres on it.
    show(point, zoom = zoomOnField) {
      if (point) {
        place(point);
        map.setView(point, zoom);
      } else if (marker) {
        marker.remove();
        marker = null;
      }
    },
    fromFields,
    resize: () => map.invalidateSize(),
  };
}
