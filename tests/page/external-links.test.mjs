import assert from 'node:assert/strict';
import { test } from 'node:test';
import { externalLinkTarget } from '../../www/js/host/external-links.js';

test('only links to other web origins leave the program', () => {
  const page = 'quarnel://app/index.html';
  const cases = [
    ['https://de.numista.com/catalogue/pieces1.html', 'https://de.numista.com/catalogue/pieces1.html'],
    ['http://example.org/a b', 'http://example.org/a%20b'],
    ['HTTPS://Example.ORG', 'https://example.org/'],
    ['//example.org/x', null], // scheme-relative to quarnel: stays a quarnel link
    ['index.html#karte', null],
    ['/fundgaenge', null],
    ['quarnel://app/hilfe', null],
    ['mailto:fund@example.org', null],
    ['file:///etc/passwd', null],
    ['javascript:alert(1)', null],
    ['http://localhost:8080/x', null],
    ['https://app/', null],
    ['http://[::1', null],
  ];
  for (const [href, expected] of cases) assert.equal(externalLinkTarget(href, page), expected, href);
  assert.equal(externalLinkTarget('/b', 'https://example.org/a'), null, 'same origin');
});
