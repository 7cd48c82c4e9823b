#!/usr/bin/env bash
# One document written through the engine's file API at once or in pieces; see folder-writes.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x "${QUARNEL_EXECUTABLE:-build/quarnel}" && -d node_modules/puppeteer-core ]] || scripts/setup.sh --with-tests
node bench/folder-writes.mjs
