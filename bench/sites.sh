#!/usr/bin/env bash
# The find sites: the parcel check and the Site catalogue's first opening; see sites.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x "${QUARNEL_EXECUTABLE:-build/quarnel}" && -d node_modules/puppeteer-core ]] || scripts/setup.sh --with-tests
node bench/sites.mjs
