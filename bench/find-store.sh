#!/usr/bin/env bash
# Find store latency and restore throughput in the real executable; see find-store.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x build/quarnel && -d node_modules/puppeteer-core ]] || scripts/setup.sh --with-tests
node bench/find-store.mjs
