import assert from 'node:assert/strict';
import { test } from 'node:test';
import { placeMoreMenu } from '../../www/js/shell/more-menu.js';
import { escapeHtml } from '../../www/js/ui/escape.js';

test('the "Mehr" menu sits under its button and stays inside the window', () => {
  const button = { left: 900, right: 980, top: 60, bottom: 110 };
  const cases = [
    // [window width, menu width, menu height, expected]
    [1180, 240, 300, { left: 740, right: null, top: 118, width: null }],
    [1180, 0, 300, { left: 770, right: null, top: 118, width: null }],
    [950, 240, 300, { left: 702, right: null, top: 118, width: null }],
    [800, 900, 300, { left: 8, right: null, top: 118, width: null }],
    [650, 240, 40, { left: 8, right: 8, top: 12, width: null }],
    [600, 240, 300, { left: 8, right: 8, top: 8, width: null }],
  ];
  for (const [windowWidth, menuWidth, menuHeight, expected] of cases) {
    assert.deepEqual(placeMoreMenu(button, windowWidth, menuWidth, menuHeight), expected, `${windowWidth}/${menuWidth}`);
  }
});

test('text from data is escaped', () => {
  const cases = [
    ['<img src=x onerror=alert(1)>', '&lt;img src=x onerror=alert(1)&gt;'],
    [`"Fibel" & 'Ring'`, '&quot;Fibel&quot; &amp; &#39;Ring&#39;'],
    [null, ''],
    [1763, '1763'],
  ];
  for (const [value, expected] of cases) assert.equal(escapeHtml(value), expected);
});
