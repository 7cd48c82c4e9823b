#!/usr/bin/env bash
# Device folder write and refill costs in the real executable; see device-folder.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x build/quarnel && -d node_modules/puppeteer-core ]] || scripts/setup.sh --with-tests
node bench/device-folder.mjs
