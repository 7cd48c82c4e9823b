#!/usr/bin/env bash
# The find report's XLSX workbook against SheetJS in Node, and its whole export with photos in the
# executable; see find-report.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x "${QUARNEL_EXECUTABLE:-build/quarnel}" && -d node_modules/puppeteer-core && -d node_modules/xlsx ]] && command -v unzip >/dev/null \
  && /usr/bin/python3 -c 'import PIL' 2>/dev/null || scripts/setup.sh --with-tests
node bench/find-report.mjs
