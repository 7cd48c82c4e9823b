#!/usr/bin/env bash
# The track lab's recalculation after a moved slider; see track-lab.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x "${QUARNEL_EXECUTABLE:-build/quarnel}" && -d node_modules/puppeteer-core ]] || scripts/setup.sh --with-tests
node bench/track-lab.mjs
