// Pictures in the page: their addresses, the viewer, the preparation of a photo for storing, and
// the camera's source picture of a find.
export { pictureAddress, QuarnelImageDiagnostics, releaseAddresses } from './picture-address.js';
export { clampZoom, closePictureViewer, showPicture } from './picture-viewer.js';
export { prepareImage, scaledSize } from './prepare-image.js';
export {
  finalizeSourcePicture, isSourceLast, ordersWithSourceLast, rememberedSourcePicture, rememberSourcePicture, SOURCE_IMAGE_KEY,
  sourcePictureOf,
} from './source-picture.js';
