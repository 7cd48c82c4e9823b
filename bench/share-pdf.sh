#!/usr/bin/env bash
# The PDF export of 1,000 finds with four photos each, its memory and its fonts; see share-pdf.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x "${QUARNEL_EXECUTABLE:-build/quarnel}" && -d node_modules/puppeteer-core ]] && command -v img2pdf >/dev/null || scripts/setup.sh --with-tests
node bench/share-pdf.mjs
