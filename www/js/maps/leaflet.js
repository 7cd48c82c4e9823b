// The map library, from the program's own assets.
import * as L from '../../vendor/leaflet/leaflet-src.esm.js';

L.Icon.Default.imagePath = 'vendor/leaflet/images/';

export { L };
