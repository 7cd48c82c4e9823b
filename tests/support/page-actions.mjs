// Page actions of the end-to-end tests.

// Clicks with the element in the middle of the window: the sticky header covers the top edge.
export async function press(page, selector) {
  await page.$eval(selector, (element) => element.scrollIntoView({ block: 'center' }));
  await page.click(selector);
}
