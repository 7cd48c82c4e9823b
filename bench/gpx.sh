#!/usr/bin/env bash
# GPX of 50,000 points: the writer against gpx-builder and the reader against the DOM parser alone,
# in Node and in the executable's engine; see gpx.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x build/quarnel && -d node_modules/gpx-builder ]] || scripts/setup.sh --with-tests
node bench/gpx.mjs
