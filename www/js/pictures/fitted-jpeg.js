// A picture drawn anew into a box on white as JPEG: what reports embed instead of the stored
// bytes (smaller, and without transparency that a document would show black).
export async function fittedJpeg(blob, { width: boxWidth, height: boxHeight, quality }) {
  const bitmap = await createImageBitmap(blob);
  try {
    const scale = Math.min(1, boxWidth / bitmap.width, boxHeight / bitmap.height);
    const width = Math.max(1, Math.round(bitmap.width * scale));
    const height = Math.max(1, Math.round(bitmap.height * scale));
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext('2d');
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, width, height);
    context.imageSmoothingQuality = 'medium';
    context.drawImage(bitmap, 0, 0, width, height);
    const data = await canvas.convertToBlob({ type: 'image/jpeg', quality });
    canvas.width = 0;
    canvas.height = 0;
    return { data, width, height };
  } finally {
    bitmap.close();
  }
}
