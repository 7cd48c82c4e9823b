#!/usr/bin/env bash
# Google Drive as the data store in the real executable against the loopback Google stand-in with
# 100 ms per request: request budgets and times beside floors; see drive-master.mjs. Runs inside a
# private Secret Service, so that the sign-in is kept between the starts.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x "${QUARNEL_EXECUTABLE:-build/quarnel}" && -d node_modules/puppeteer-core ]] || scripts/setup.sh --with-tests
tests/support/with-keyring.sh node --max-old-space-size=8192 bench/drive-master.mjs
