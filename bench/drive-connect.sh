#!/usr/bin/env bash
# The silent Google Drive connect at start in the real executable against the loopback Google
# stand-in, beside as many bare round trips; see drive-connect.mjs. Runs inside a private Secret
# Service, so that the sign-in is kept between the starts; the program is stopped either way.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x "${QUARNEL_EXECUTABLE:-build/quarnel}" && -d node_modules/puppeteer-core ]] || scripts/setup.sh --with-tests
tests/support/with-keyring.sh node bench/drive-connect.mjs
