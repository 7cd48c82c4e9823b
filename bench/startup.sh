#!/usr/bin/env bash
# Start of the executable to the store's ready signal and the first painted view; see startup.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x build/quarnel && -d node_modules/puppeteer-core ]] || scripts/setup.sh --with-tests
node bench/startup.mjs
