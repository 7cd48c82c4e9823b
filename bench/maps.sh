#!/usr/bin/env bash
# The map view over 20,000 finds: first drawn map and frame time while panning; see maps.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x build/quarnel && -d node_modules/puppeteer-core ]] || scripts/setup.sh --with-tests
node bench/maps.mjs
