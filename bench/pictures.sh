#!/usr/bin/env bash
# Ten 12-megapixel photos added to one find in the editor; see pictures.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x build/quarnel && -d node_modules/puppeteer-core ]] || scripts/setup.sh --with-tests
node bench/pictures.mjs
