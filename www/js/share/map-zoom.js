// The overview map's frame: Web-Mercator pixels with 256-px tiles, the zoom at which all finds
// fit on the canvas, and the tiles that cover it.
const TILE = 256;
const MAX_LATITUDE_SINE = 0.9999;
export const MAP_CANVAS = Object.freeze({ width: 1900, height: 2500 });
const FALLBACK_ZOOM = 17;

// Pixel position in the whole world's image at this zoom (x grows east, y south).
export function projectToPixels(lat, lng, zoom) {
  const scale = TILE * 2 ** zoom;
  const sine = Math.min(MAX_LATITUDE_SINE, Math.max(-MAX_LATITUDE_SINE, Math.sin((lat * Math.PI) / 180)));
  return {
    x: ((lng + 180) / 360) * scale,
    y: (0.5 - Math.log((1 + sine) / (1 - sine)) / (4 * Math.PI)) * scale,
  };
}

// Points are { latitude, longitude } (finds) or { lat, lng }; others are skipped.
function coordinatesOf(point) {
  const lat = point?.latitude ?? point?.lat;
  const lng = point?.longitude ?? point?.lng;
  return typeof lat === 'number' && typeof lng === 'number' && Number.isFinite(lat) && Number.isFinite(lng) ? { lat, lng } : null;
}

function pixelBox(points, zoom) {
  let box = null;
  for (const point of points) {
    const where = coordinatesOf(point);
    if (!where) continue;
    const { x, y } = projectToPixels(where.lat, where.lng, zoom);
    if (!box) box = { minX: x, maxX: x, minY: y, maxY: y };
    else {
      box.minX = Math.min(box.minX, x);
      box.maxX = Math.max(box.maxX, x);
      box.minY = Math.min(box.minY, y);
      box.maxY = Math.max(box.maxY, y);
    }
  }
  return box;
}

// The closest zoom (19 down to 3) at which the points leave a margin on the canvas; the box is
// the plain one of the coordinates, so points on both sides of the antimeridian span the world.
export function chooseZoom(points, { width = MAP_CANVAS.width, height = MAP_CANVAS.height } = {}) {
  for (let zoom = 19; zoom >= 3; zoom -= 1) {
    const box = pixelBox(points ?? [], zoom);
    if (!box) return FALLBACK_ZOOM;
    if (box.maxX - box.minX < width * 0.94 && box.maxY - box.minY < height * 0.92) return zoom;
  }
  return FALLBACK_ZOOM;
}

// The canvas centred on the middle of the points' box (whole pixels, so tiles are drawn sharp),
// and every tile touching it: x wrapped around the world, rows beyond the poles left out.
// left and top are the tile's place on the canvas.
export function canvasTiles({ points, zoom, width = MAP_CANVAS.width, height = MAP_CANVAS.height } = {}) {
  const z = zoom ?? chooseZoom(points, { width, height });
  const box = pixelBox(points ?? [], z);
  if (!box) return null;
  const originX = Math.round((box.minX + box.maxX) / 2 - width / 2);
  const originY = Math.round((box.minY + box.maxY) / 2 - height / 2);
  const count = 2 ** z;
  const tiles = [];
  for (let row = Math.floor(originY / TILE); row * TILE < originY + height; row += 1) {
    if (row < 0 || row >= count) continue;
    for (let column = Math.floor(originX / TILE); column * TILE < originX + width; column += 1) {
      tiles.push({ z, x: ((column % count) + count) % count, y: row, left: column * TILE - originX, top: row * TILE - originY });
    }
  }
  return { zoom: z, originX, originY, width, height, tiles };
}

// A point's place on the canvas of that frame.
export function pointOnCanvas(lat, lng, frame) {
  const { x, y } = projectToPixels(lat, lng, frame.zoom);
  return { x: x - frame.originX, y: y - frame.originY };
}
