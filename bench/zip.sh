#!/usr/bin/env bash
# The streaming ZIP writer against cp, fflate and Info-ZIP, its memory, CRC-32 and indexing; see zip.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x "${QUARNEL_EXECUTABLE:-build/quarnel}" && -d node_modules/puppeteer-core ]] && command -v zip >/dev/null && command -v unzip >/dev/null || scripts/setup.sh --with-tests
node bench/zip.mjs
