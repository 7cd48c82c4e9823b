#!/usr/bin/env bash
# Device folder write and refill costs in the real executable; see device-folder.mjs. Ends with a
# non-zero status and the first error met when a workload fails; the program is stopped either way.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x "${QUARNEL_EXECUTABLE:-build/quarnel}" && -d node_modules/puppeteer-core ]] || scripts/setup.sh --with-tests
node bench/device-folder.mjs
