// The find report's map picture: satellite tiles around the Site, the parcel's outline from the
// state geoportal and the report's finds as numbered discs, on a 1200 × 680 canvas. The frame and
// the geoportal query are pure; drawing needs the page's canvas.
import { coordinateNumber } from '../records/index.js';
import { canvasTiles, pointOnCanvas, projectToPixels } from '../share/map-zoom.js';
import { pdfTileUrl } from '../share/share-map.js';
import { inParallel } from '../storage/index.js';
import { GEOPORTAL_REQUESTS, geoportalUrl } from '../sites/geoportal.js';

export const REPORT_MAP = Object.freeze({ width: 1200, height: 680, margin: 180 });
const ZOOMS = Object.freeze({ highest: 18, lowest: 11 });
// Each tile drawn a pixel larger than its place, so no seam shows between neighbours.
const TILE_DRAWN = 257;
const TILES_AT_ONCE = 8;
const BAND = Object.freeze({ height: 34, text: 'Esri World Imagery · Flurstück: Geoportal Hessen / HVBG' });
// The parcels within 25 m of the Site: the one whose reference is the Site's gives the outline.
const OUTLINE_REQUEST = Object.freeze({ ...GEOPORTAL_REQUESTS.parcels, radius: 25, limit: 20 });

export const parcelQueryUrl = (base, latitude, longitude) => geoportalUrl(base, OUTLINE_REQUEST, latitude, longitude);

// The outline's rings ([[lng, lat], …]) of the feature whose cadastral reference is the Site's
// (else the first feature); [] without a usable polygon. features: the geoportal's answer's.
export function parcelRings(features, parcelReference) {
  const wanted = String(parcelReference ?? '').trim().toLowerCase();
  const match = features.find((feature) => wanted && String(feature?.properties?.nationalCadastralReference ?? '').trim().toLowerCase() === wanted)
    ?? features[0];
  const geometry = match?.geometry;
  const polygons = geometry?.type === 'Polygon' ? [geometry.coordinates] : geometry?.type === 'MultiPolygon' ? geometry.coordinates : [];
  return polygons.flatMap((polygon) => (Array.isArray(polygon) ? polygon : []))
    .map((ring) => (Array.isArray(ring) ? ring.filter((pair) => Number.isFinite(pair?.[0]) && Number.isFinite(pair?.[1])) : []))
    .filter((ring) => ring.length >= 3);
}

// The report's finds with a position, numbered 1, 2, … in the given order.
export function numberedFinds(finds) {
  return finds.map((find) => ({ lat: coordinateNumber(find.latitude), lng: coordinateNumber(find.longitude) }))
    .filter((point) => Number.isFinite(point.lat) && Number.isFinite(point.lng))
    .map((point, index) => ({ ...point, number: index + 1 }));
}

// The highest zoom from 18 down to 11 at which the points span at most the picture less its
// margins; 11 when none does.
export function reportZoom(points, { width = REPORT_MAP.width, height = REPORT_MAP.height, margin = REPORT_MAP.margin } = {}) {
  for (let zoom = ZOOMS.highest; zoom >= ZOOMS.lowest; zoom -= 1) {
    const projected = points.map((point) => projectToPixels(point.lat, point.lng, zoom));
    const span = (axis) => Math.max(...projected.map((p) => p[axis])) - Math.min(...projected.map((p) => p[axis]));
    if (span('x') <= width - margin && span('y') <= height - margin) return zoom;
  }
  return ZOOMS.lowest;
}

// The frame of the picture: finds and outline vertices, else the Site alone; null without any.
export function reportFrame({ finds, rings, site }) {
  const vertices = rings.flat().map(([lng, lat]) => ({ lat, lng }));
  let points = [...finds, ...vertices];
  if (!points.length) {
    const lat = coordinateNumber(site?.latitude);
    const lng = coordinateNumber(site?.longitude);
    if (Number.isFinite(lat) && Number.isFinite(lng)) points = [{ lat, lng }];
  }
  if (!points.length) return null;
  return canvasTiles({ points, zoom: reportZoom(points), width: REPORT_MAP.width, height: REPORT_MAP.height });
}

function loadTile(url) {
  return new Promise((resolve, reject) => {
    const image = new Image();
    // The imagery service allows any origin; without this the canvas could not be encoded.
    image.crossOrigin = 'anonymous';
    image.addEventListener('load', () => resolve(image));
    image.addEventListener('error', () => reject(new Error(url)));
    image.src = url;
  });
}

function drawOutline(context, rings, frame) {
  if (!rings.length) return;
  context.save();
  context.beginPath();
  for (const ring of rings) {
    ring.forEach(([lng, lat], index) => {
      const { x, y } = pointOnCanvas(lat, lng, frame);
      if (index) context.lineTo(x, y);
      else context.moveTo(x, y);
    });
    context.closePath();
  }
  context.shadowColor = 'rgba(0, 0, 0, 0.6)';
  context.shadowBlur = 3;
  context.fillStyle = 'rgba(255, 235, 59, 0.16)';
  context.fill();
  context.lineWidth = 6;
  context.strokeStyle = '#ffeb3b';
  context.stroke();
  context.restore();
}

function drawFind(context, point, frame) {
  const { x, y } = pointOnCanvas(point.lat, point.lng, frame);
  context.beginPath();
  context.arc(x, y, 20, 0, 2 * Math.PI);
  context.fillStyle = '#b91c1c';
  context.fill();
  context.lineWidth = 4;
  context.strokeStyle = '#ffffff';
  context.stroke();
  context.font = 'bold 22px sans-serif';
  context.textAlign = 'center';
  context.textBaseline = 'middle';
  context.fillStyle = '#ffffff';
  context.fillText(String(point.number), x, y + 1);
}

// The map as a JPEG Blob. frame: reportFrame's; finds: numberedFinds; rings: the outline.
// Tiles that cannot be loaded are left out.
export async function drawReportMap({ frame, finds, rings }) {
  const canvas = document.createElement('canvas');
  canvas.width = REPORT_MAP.width;
  canvas.height = REPORT_MAP.height;
  const context = canvas.getContext('2d');
  context.fillStyle = '#eef1f2';
  context.fillRect(0, 0, canvas.width, canvas.height);
  let missing = 0;
  await inParallel(frame.tiles, TILES_AT_ONCE, async (tile) => {
    try {
      context.drawImage(await loadTile(pdfTileUrl(tile)), tile.left, tile.top, TILE_DRAWN, TILE_DRAWN);
    } catch {
      missing += 1;
    }
  });
  if (missing) console.warn(`[Fundmeldung] ${missing} Kartenkacheln fehlen.`);
  drawOutline(context, rings, frame);
  for (const point of finds) drawFind(context, point, frame);
  context.globalAlpha = 0.72;
  context.fillStyle = '#000000';
  context.fillRect(0, canvas.height - BAND.height, canvas.width, BAND.height);
  context.globalAlpha = 1;
  context.font = '18px sans-serif';
  context.textAlign = 'left';
  context.textBaseline = 'middle';
  context.fillStyle = '#ffffff';
  context.fillText(BAND.text, 14, canvas.height - BAND.height / 2);
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.9));
  canvas.width = 0;
  canvas.height = 0;
  return blob;
}
