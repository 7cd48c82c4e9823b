#!/usr/bin/env bash
# Saving a timeline document of 10,000 events in the device folder; see history.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x "${QUARNEL_EXECUTABLE:-build/quarnel}" && -d node_modules/puppeteer-core ]] || scripts/setup.sh --with-tests
node bench/history.mjs
