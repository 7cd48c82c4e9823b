// GPX in Node tests: a DOM parser as strict as a browser's (a document that is not well-formed
// fails), and the check of a text against the official GPX 1.1 schema with xmllint.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { DOMParser } from '@xmldom/xmldom';

export const GPX_XSD = fileURLToPath(new URL('../fixtures/gpx/gpx.xsd', import.meta.url));

// Errors of well-formedness end the parse (xmldom only logs some of them by default).
const parser = new DOMParser({
  onError(level, text) {
    if (level !== 'warning') throw new Error(`${level}: ${text}`);
  },
});
export const parseXml = (text) => parser.parseFromString(text, 'application/xml');

// Why schema checks cannot run here, or null when xmllint is there.
export function xmllintMissing() {
  const probe = spawnSync('xmllint', ['--version'], { encoding: 'utf8' });
  return probe.error ? 'xmllint is missing (scripts/setup.sh --with-tests installs libxml2-utils)' : null;
}

// xmllint's verdict on a GPX text: { valid, output }.
export function validateGpx(text) {
  const folder = mkdtempSync(join(tmpdir(), 'quarnel-gpx-'));
  try {
    const file = join(folder, 'track.gpx');
    writeFileSync(file, text, 'utf8');
    const run = spawnSync('xmllint', ['--noout', '--nonet', '--schema', GPX_XSD, file], { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });
    if (run.error) throw run.error;
    return { valid: run.status === 0, output: `${run.stdout}${run.stderr}`.trim() };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
