// Tile addresses of the background services; hosts come from the program's build settings. Pure.

const trim = (base) => String(base ?? '').replace(/\/+$/, '');

export function tileTemplates(tiles = {}) {
  const basemap = trim(tiles.basemap);
  const templates = {
    osm: `${trim(tiles.osm)}/{z}/{x}/{y}.png`,
    ortho: `${basemap}/basemap/bmaporthofoto30cm/normal/google3857/{z}/{y}/{x}.jpeg`,
    overlay: `${basemap}/basemap/bmapoverlay/normal/google3857/{z}/{y}/{x}.png`,
    terrain: `${basemap}/basemap/bmapgelaende/grau/google3857/{z}/{y}/{x}.jpeg`,
    surface: `${basemap}/basemap/bmapoberflaeche/grau/google3857/{z}/{y}/{x}.jpeg`,
    esri: null,
  };
  if (tiles.esriKey && tiles.esri) {
    templates.esri = `${trim(tiles.esri)}/arcgis/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}?token=${encodeURIComponent(tiles.esriKey)}`;
  }
  return templates;
}

export const GERMAN_RELIEF_LAYERS = { terrain: 'de_basemapde_web_raster_hillshade', surface: 'de_basemapde_web_raster_combshade' };
const GERMAN_RELIEF_PATH = '/wmts_basemapde_schummerung/tile/1.0.0';

// The WMTS address of a German relief tile (row before column), or null outside zooms 5–18 and
// for rows or columns that are no whole non-negative numbers.
export function germanReliefUrl(base, layer, zoom, column, row) {
  if (!Object.values(GERMAN_RELIEF_LAYERS).includes(layer)) throw new Error(`Unbekannte Schummerungsebene: ${layer}`);
  if (!Number.isInteger(zoom) || zoom < 5 || zoom > 18) return null;
  if (!Number.isInteger(column) || !Number.isInteger(row) || column < 0 || row < 0) return null;
  const matrix = String(zoom - 5).padStart(2, '0');
  return `${trim(base)}${GERMAN_RELIEF_PATH}/${layer}/default/DE_EPSG_3857_ADV/${matrix}/${row}/${column}.png`;
}
