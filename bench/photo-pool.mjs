// Photo-like pictures made by the page's canvas for the benchmarks: a gradient, shapes and grain in
// every pixel, so JPEG cannot make them small the way it makes a flat picture small. They stay in
// the page as globalThis.benchPool; resolves to their sizes in bytes.
export function makePhotoPool(page, { count, width, height }) {
  return page.evaluate(async (poolSize, w, h) => {
    const pool = [];
    // Shapes grow with the picture, so every size looks alike.
    const scale = w / 2000;
    for (let i = 0; i < poolSize; i += 1) {
      const canvas = new OffscreenCanvas(w, h);
      const context = canvas.getContext('2d');
      const gradient = context.createLinearGradient(0, 0, w, h);
      gradient.addColorStop(0, `hsl(${i * 30}, 45%, 35%)`);
      gradient.addColorStop(1, `hsl(${i * 30 + 90}, 30%, 60%)`);
      context.fillStyle = gradient;
      context.fillRect(0, 0, w, h);
      for (let k = 0; k < 60; k += 1) {
        context.fillStyle = `hsla(${(k * 47 + i * 13) % 360}, 40%, ${30 + (k % 5) * 10}%, 0.5)`;
        context.beginPath();
        context.arc((k * 397) % w, (k * 211 + i * 50) % h, (40 + (k % 7) * 25) * scale, 0, 2 * Math.PI);
        context.fill();
      }
      const pixels = context.getImageData(0, 0, w, h);
      for (let p = 0; p < pixels.data.length; p += 4) {
        const grain = (Math.random() - 0.5) * 36;
        pixels.data[p] += grain;
        pixels.data[p + 1] += grain;
        pixels.data[p + 2] += grain;
      }
      context.putImageData(pixels, 0, 0);
      pool.push(await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.9 }));
    }
    globalThis.benchPool = pool;
    return pool.map((blob) => blob.size);
  }, count, width, height);
}
