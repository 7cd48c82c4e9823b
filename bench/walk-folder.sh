#!/usr/bin/env bash
# Walk saves and the walk snapshot's rewrite in the device folder; see walk-folder.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x "${QUARNEL_EXECUTABLE:-build/quarnel}" && -d node_modules/puppeteer-core ]] || scripts/setup.sh --with-tests
node bench/walk-folder.mjs
