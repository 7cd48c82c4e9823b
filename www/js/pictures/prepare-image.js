// A chosen picture file made ready for storing: reduced to the longest edge of the settings and
// re-encoded as JPEG, or kept byte for byte when it is small enough (or no limit is set).

// The size a picture is drawn at: scaled to fit the longest edge, never enlarged.
export function scaledSize(width, height, longestEdge) {
  const scale = Math.min(1, longestEdge / Math.max(width, height));
  return { scale, width: Math.round(width * scale), height: Math.round(height * scale) };
}

// → {blob, width, height, originalSize, storedSize, mimeType}. A file that cannot be decoded
// rejects with the engine's error.
export async function prepareImage(file, longestEdge, quality) {
  const edge = Number(longestEdge);
  if (!(edge > 0)) {
    return { blob: file, width: null, height: null, originalSize: file.size, storedSize: file.size, mimeType: file.type || 'application/octet-stream' };
  }
  const bitmap = await createImageBitmap(file);
  try {
    const size = scaledSize(bitmap.width, bitmap.height, edge);
    if (size.scale >= 1) {
      return { blob: file, width: bitmap.width, height: bitmap.height, originalSize: file.size, storedSize: file.size, mimeType: file.type || 'application/octet-stream' };
    }
    const canvas = new OffscreenCanvas(size.width, size.height);
    const context = canvas.getContext('2d');
    // An opaque surface: transparent parts become white instead of black in the JPEG.
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, size.width, size.height);
    // Medium smoothing filters through mipmaps, so a halved photo does not alias; the engine's
    // high quality costs five times as much for no visible gain at these reductions.
    context.imageSmoothingQuality = 'medium';
    context.drawImage(bitmap, 0, 0, size.width, size.height);
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality });
    // Give the pixel memory back now, not at the next collection: ten large photos in a row
    // would otherwise pile up.
    canvas.width = 0;
    canvas.height = 0;
    return { blob, width: size.width, height: size.height, originalSize: file.size, storedSize: blob.size, mimeType: 'image/jpeg' };
  } finally {
    bitmap.close();
  }
}
