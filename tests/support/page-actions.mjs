// Page actions of the end-to-end tests.
// The functions given to evaluate run in the page:
/* global document */
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

// Clicks with the element in the middle of the window: the sticky header covers the top edge.
export async function press(page, selector) {
  await page.$eval(selector, (element) => element.scrollIntoView({ block: 'center' }));
  await page.click(selector);
}

// A picture of the given size made by the page's canvas, written to a file for the file chooser.
export async function pictureFile(page, dir, name, width, height, type) {
  const base64 = await page.evaluate(async (w, h, mime) => {
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    const context = canvas.getContext('2d');
    const gradient = context.createLinearGradient(0, 0, w, h);
    gradient.addColorStop(0, '#6a4'); gradient.addColorStop(1, '#c93');
    context.fillStyle = gradient;
    context.fillRect(0, 0, w, h);
    const blob = await new Promise((done) => canvas.toBlob(done, mime, 0.9));
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }, width, height, type);
  const path = join(dir, name);
  writeFileSync(path, Buffer.from(base64, 'base64'));
  return path;
}


// Sets form controls by id (check boxes take true or false) and tells the page of each change, as
// a user's choice would.
export async function setControls(page, values) {
  await page.evaluate((entries) => {
    for (const [id, value] of entries) {
      const control = document.getElementById(id);
      if (control.type === 'checkbox') control.checked = value;
      else control.value = value;
      control.dispatchEvent(new Event('change', { bubbles: true }));
    }
  }, Object.entries(values));
}
