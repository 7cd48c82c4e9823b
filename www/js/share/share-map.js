// The report's satellite overview map: imagery tiles drawn on a large canvas with a dot per find
// in its year colour, and the small symbol pictures of the category legend. A tile that cannot be
// loaded leaves its square in the background colour.
import { hostConfig } from '../host/index.js';
import { message } from '../i18n/index.js';
import { coordinateNumber } from '../records/index.js';
import { inParallel } from '../storage/in-parallel.js';
import { canvasTiles, MAP_CANVAS, pointOnCanvas } from './map-zoom.js';
import { shareYearColor } from './share-years.js';

const TILE_PATH = '/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}';
const TILES_AT_ONCE = 8;
const BACKGROUND = '#d9dde0';
const SOURCE_NAME = 'Esri World Imagery';

export function pdfTileUrl(tile, base = hostConfig().tiles?.pdf ?? '') {
  const path = TILE_PATH.replace('{z}', tile.z).replace('{y}', tile.y).replace('{x}', tile.x);
  return `${String(base).replace(/\/+$/, '')}${path}`;
}

// The finds the map can show, with their place and year.
export function mapPoints(finds, years) {
  return finds.map((find, index) => ({ find, lat: coordinateNumber(find.latitude), lng: coordinateNumber(find.longitude), year: years[index] }))
    .filter((point) => Number.isFinite(point.lat) && Number.isFinite(point.lng));
}

function loadTile(url) {
  return new Promise((resolve, reject) => {
    const image = new Image();
    // The imagery service allows any origin; without this the canvas could not be exported.
    image.crossOrigin = 'anonymous';
    image.addEventListener('load', () => resolve(image));
    image.addEventListener('error', () => reject(new Error(`Kachel nicht geladen: ${url}`)));
    image.src = url;
  });
}

async function drawTiles(context, frame) {
  let missing = 0;
  await inParallel(frame.tiles, TILES_AT_ONCE, async (tile) => {
    try {
      context.drawImage(await loadTile(pdfTileUrl(tile)), tile.left, tile.top, 256, 256);
    } catch {
      missing += 1;
    }
  });
  if (missing) console.warn(`[PDF] ${missing} Kartenkacheln fehlen.`);
}

function drawDot(context, { x, y }, color, symbol) {
  context.globalAlpha = 0.96;
  context.beginPath();
  context.arc(x, y, 12, 0, 2 * Math.PI);
  context.fillStyle = color;
  context.fill();
  context.lineWidth = 3;
  context.strokeStyle = '#ffffff';
  context.stroke();
  context.globalAlpha = 1;
  if (symbol) {
    context.font = 'bold 19px sans-serif';
    context.textAlign = 'center';
    context.textBaseline = 'middle';
    context.lineWidth = 3;
    context.strokeStyle = '#1f2933';
    context.strokeText(symbol, x, y);
    context.fillStyle = '#ffffff';
    context.fillText(symbol, x, y);
  }
}

function drawBand(context) {
  context.globalAlpha = 0.62;
  context.fillStyle = '#000000';
  context.fillRect(0, MAP_CANVAS.height - 40, MAP_CANVAS.width, 40);
  context.globalAlpha = 1;
  context.font = '21px sans-serif';
  context.textAlign = 'left';
  context.textBaseline = 'middle';
  context.fillStyle = '#ffffff';
  context.fillText(SOURCE_NAME, 18, MAP_CANVAS.height - 20);
}

const firstTwo = (symbol) => Array.from(String(symbol ?? '')).slice(0, 2).join('');

// The map as a JPEG picture, or null when no find has a position. symbolOf(find) gives the text on
// a dot, or '' for none.
export async function drawOverviewMap(points, { extent, symbolOf }) {
  if (!points.length) return null;
  const frame = canvasTiles({ points, width: MAP_CANVAS.width, height: MAP_CANVAS.height });
  const canvas = document.createElement('canvas');
  canvas.width = MAP_CANVAS.width;
  canvas.height = MAP_CANVAS.height;
  const context = canvas.getContext('2d');
  context.fillStyle = BACKGROUND;
  context.fillRect(0, 0, canvas.width, canvas.height);
  await drawTiles(context, frame);
  for (const point of points) {
    drawDot(context, pointOnCanvas(point.lat, point.lng, frame), shareYearColor(point.year, extent), firstTwo(symbolOf(point.find)));
  }
  drawBand(context);
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.86));
  canvas.width = 0;
  canvas.height = 0;
  if (!blob) throw new Error(message('pdf.mapFailed'));
  return { bytes: new Uint8Array(await blob.arrayBuffer()), width: MAP_CANVAS.width, height: MAP_CANVAS.height, format: 'JPEG' };
}

// A category symbol as a small PNG picture for the legend.
export async function symbolPicture(symbol) {
  const size = 64;
  const canvas = document.createElement('canvas');
  canvas.width = size;
  canvas.height = size;
  const context = canvas.getContext('2d');
  context.beginPath();
  context.arc(size / 2, size / 2, size / 2 - 2, 0, 2 * Math.PI);
  context.fillStyle = '#46525d';
  context.fill();
  context.font = `bold ${Math.round(size * 0.5)}px sans-serif`;
  context.textAlign = 'center';
  context.textBaseline = 'middle';
  context.fillStyle = '#ffffff';
  context.fillText(firstTwo(symbol), size / 2, size / 2 + 1);
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
  return blob ? { bytes: new Uint8Array(await blob.arrayBuffer()), width: size, height: size, format: 'PNG', alias: `symbol:${symbol}` } : null;
}

export const MAP_SOURCE_NAME = SOURCE_NAME;
