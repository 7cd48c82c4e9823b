// Text for XML documents the page writes (GPX, the report workbook): characters XML 1.0 cannot
// carry are dropped, the rest escaped for element content and attributes. Pure.

// Characters XML 1.0 does not allow at all: control characters, lone surrogates, U+FFFE and U+FFFF.
const NOT_XML = /[^\t\n\r\u0020-\uD7FF\uE000-\uFFFD\u{10000}-\u{10FFFF}]/gu;

const ESCAPES = {
  '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;',
  '\r': '&#13;', '\u0085': '&#133;', '\u2028': '&#8232;',
};

// A text as XML can carry it: characters XML forbids are left out.
export const xmlSafeText = (value) => String(value ?? '').replace(NOT_XML, '');

// Escaped for element content and attributes; a carriage return (and the line ends of XML 1.1,
// which some parsers apply) as references, since a parser would turn them into line feeds.
export const xmlEscaped = (value) => xmlSafeText(value).replace(/[&<>"'\r\u0085\u2028]/g, (character) => ESCAPES[character]);
