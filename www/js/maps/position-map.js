// The small maps on which a find's position is set: a click or a dragged marker sets it, and the
// coordinate fields follow (six decimals); typed coordinates move the marker.
import { L } from './leaflet.js';

const six = (value) => value.toFixed(6);

// fields: {latitude, longitude} inputs; start: {center, zoom}; zoomOnSet: zoom when a position
// comes from the fields or the device (null keeps the zoom); layers: how the background is set
// up (a function given the map).
export function createPositionMap(element, fields, { start, addLayers, zoomOnField = 17 }) {
  const map = L.map(element, { zoomControl: true });
  addLayers(map);
  let marker = null;
  const place = (point) => {
    if (marker) marker.setLatLng(point);
    else {
      marker = L.marker(point, { draggable: true }).addTo(map);
      marker.on('dragend', () => write(marker.getLatLng()));
    }
  };
  const write = (point) => {
    fields.latitude.value = six(point.lat);
    fields.longitude.value = six(point.lng);
  };
  map.on('click', (event) => {
    place(event.latlng);
    write(event.latlng);
  });
  const fromFields = () => {
    const latitude = Number(fields.latitude.value);
    const longitude = Number(fields.longitude.value);
    if (fields.latitude.value.trim() === '' || fields.longitude.value.trim() === '' || !Number.isFinite(latitude) || !Number.isFinite(longitude)) return;
    place([latitude, longitude]);
    map.setView([latitude, longitude], zoomOnField ?? map.getZoom());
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
